#include "FuzzEntries.h"

#include <QBuffer>
#include <QStringList>
#include <QTemporaryFile>

#include "import/ImportText.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"

void FuzzSpreadsheetZip(const QByteArray& data) {
    TableGrid grid;
    ReadError err;
    QBuffer a;
    a.setData(data);
    a.open(QIODevice::ReadOnly);
    ReadXlsx(&a, &grid, &err);
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    ReadOds(&b, &grid, &err);
}

void FuzzXls(const QByteArray& data) {
    QTemporaryFile file;
    if (!file.open()) return;
    file.write(data);
    file.flush();
    TableGrid grid;
    ReadError err;
    ReadXls(file.fileName(), &grid, &err);
}

void FuzzWordTable(const QByteArray& data) {
    TableGrid grid;
    ReadError err;
    QBuffer a;
    a.setData(data);
    a.open(QIODevice::ReadOnly);
    ReadDocxTable(&a, &grid, &err);
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    ReadOdtTable(&b, &grid, &err);
}

void FuzzJet(const QByteArray& data) {
    DbError err;
    auto source = SourceDatabase::openJetBuffer(data, &err);
    if (!source) return;
    for (const QString& table : source->tableNames()) {
        SourceTable rows;
        source->readTable(table, &rows, &err);
    }
}

void FuzzProgramDb(const QByteArray& data) {
    // The reader opens files by name: the input goes to a file of its own.
    QTemporaryFile file;
    if (!file.open()) return;
    file.write(data);
    file.flush();
    DbError err;
    auto source = SourceDatabase::open(file.fileName(), &err);
    if (!source) return;
    for (const QString& table : source->tableNames()) {
        SourceTable rows;
        source->readTable(table, &rows, &err);
    }
}

void FuzzCsv(const QByteArray& data) {
    QStringList words;
    for (const QString& line : SplitImportLines(DecodeImportText(data)))
        Translation_line_in_words(line, &words);
}
