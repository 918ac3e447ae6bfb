/*
 * Runs each importer on one fuzz input and turns what it made of the bytes into a single printable
 * text, so that runs over a saved corpus can be compared. The zip-based and Word readers each get
 * their own in-memory buffer over the same bytes, while the FreeXL and program-database readers
 * open files by name, so those inputs are first written to a temporary file. A reader's result
 * becomes either its refusal, as "отказ", the error number and its description, or its rows as
 * text. The two database readers go on to list every table, and a refusal on one table does not
 * stop the rest.
 */
#include "FuzzEntries.h"

#include <QBuffer>
#include <QStringList>
#include <QTemporaryFile>

#include "import/ImportText.h"
#include "import/SourceDatabase.h"
#include "import/SpreadsheetReader.h"
#include "import/WordTableReader.h"

namespace {

// Control characters as "<0a>", so that an outcome is one printable text.
QString visible(const QString& text) {
    QString out;
    for (const QChar c : text) {
        // Codes below 0x20 and DEL are shown as two hex digits, so a newline becomes "<0a>" and
        // DEL "<7f>"; anything from 0x80 up, Cyrillic included, passes unchanged.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString refusal(int number, const QString& description) {
    return QStringLiteral("отказ ") + QString::number(number) + QLatin1Char(' ') + description;
}

QString gridText(const TableGrid& grid) {
    QStringList rows;
    for (const QList<GridCell>& row : grid.rows) {
        QStringList cells;
        for (const GridCell& c : row)
            cells << QString::number(c.column) + QLatin1Char('=') +
                         visible(c.unreadable ? QLatin1Char('!') + c.errorText : c.text);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QStringLiteral(" / "));
}

QString outcome(const char* reader, bool read, const TableGrid& grid, const ReadError& err) {
    return QString::fromLatin1(reader) + QStringLiteral(": ") +
           (read && !err.failed() ? gridText(grid) : refusal(err.number, err.description));
}

QString wordOutcome(const char* reader, WordTableOutcome r, const TableGrid& grid,
                    const ReadError& err) {
    // No table at all is reported apart from a refusal, because it has no error number.
    if (r == WordTableOutcome::NoTable)
        return QString::fromLatin1(reader) + QStringLiteral(": нет таблицы");
    return outcome(reader, r == WordTableOutcome::Read, grid, err);
}

}  // namespace

QString FuzzSpreadsheetZip(const QByteArray& data) {
    TableGrid xlsx;
    ReadError xlsxErr;
    // Each reader gets its own buffer, so it starts at position 0 and nothing the first read did
    // to its device reaches the second.
    QBuffer a;
    a.setData(data);
    a.open(QIODevice::ReadOnly);
    const bool xlsxRead = ReadXlsx(&a, &xlsx, &xlsxErr);
    TableGrid ods;
    ReadError odsErr;
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    const bool odsRead = ReadOds(&b, &ods, &odsErr);
    return outcome("xlsx", xlsxRead, xlsx, xlsxErr) + QLatin1Char('\n') +
           outcome("ods", odsRead, ods, odsErr);
}

QString FuzzXls(const QByteArray& data) {
    QTemporaryFile file;
    if (!file.open()) return QStringLiteral("xls: нет временного файла");
    file.write(data);
    // The bytes must reach the disk before the reader opens the file by name, or it could see a
    // short or empty file; the temporary file lives until the function returns, after the read.
    file.flush();
    TableGrid grid;
    ReadError err;
    const bool read = ReadXls(file.fileName(), &grid, &err);
    return outcome("xls", read, grid, err);
}

QString FuzzWordTable(const QByteArray& data) {
    TableGrid docx;
    ReadError docxErr;
    QBuffer a;
    a.setData(data);
    a.open(QIODevice::ReadOnly);
    const WordTableOutcome docxRead = ReadDocxTable(&a, &docx, &docxErr);
    TableGrid odt;
    ReadError odtErr;
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    const WordTableOutcome odtRead = ReadOdtTable(&b, &odt, &odtErr);
    return wordOutcome("docx", docxRead, docx, docxErr) + QLatin1Char('\n') +
           wordOutcome("odt", odtRead, odt, odtErr);
}

namespace {

// Each table of a source database: its refusal, or its columns and rows.
QString tablesOutcome(const char* reader, SourceDatabase& source) {
    QStringList out;
    for (const QString& table : source.tableNames()) {
        SourceTable rows;
        DbError tableErr;
        // A table that cannot be read adds its refusal line and the loop goes on to the next
        // table.
        if (!source.readTable(table, &rows, &tableErr)) {
            out << table + QStringLiteral(": ") + refusal(tableErr.number, tableErr.description);
            continue;
        }
        QStringList lines;
        for (const QVariantList& row : rows.rows) {
            QStringList cells;
            // Every value goes through toString(), so a value with no text form shows as an empty
            // cell.
            for (const QVariant& v : row) cells << visible(v.toString());
            lines << cells.join(QLatin1Char('|'));
        }
        out << table + QStringLiteral(" (") + rows.columns.join(QLatin1Char(',')) +
                   QStringLiteral("): ") + lines.join(QStringLiteral(" / "));
    }
    // Each table takes its own line, so a database's outcome spans as many lines as it has tables.
    return QLatin1String(reader) + QStringLiteral(": ") + out.join(QLatin1Char('\n'));
}

}  // namespace

QString FuzzJet(const QByteArray& data) {
    DbError err;
    auto source = SourceDatabase::openJetBuffer(data, &err);
    // When the database cannot be opened at all, the whole outcome is one refusal.
    if (!source) return QStringLiteral("jet: ") + refusal(err.number, err.description);
    return tablesOutcome("jet", *source);
}

QString FuzzProgramDb(const QByteArray& data) {
    // The reader opens files by name: the input goes to a file of its own.
    QTemporaryFile file;
    if (!file.open()) return QStringLiteral("programdb: no temporary file");
    file.write(data);
    file.flush();
    DbError err;
    auto source = SourceDatabase::open(file.fileName(), &err);
    if (!source) return QStringLiteral("programdb: ") + refusal(err.number, err.description);
    return tablesOutcome("programdb", *source);
}

QString FuzzCsv(const QByteArray& data) {
    QStringList out;
    // The whole input is decoded first, then split into lines; each line's words are joined by "|"
    // and the lines by " / ".
    for (const QString& line : SplitImportLines(DecodeImportText(data))) {
        QStringList words;
        Translation_line_in_words(line, &words);
        out << visible(words.join(QLatin1Char('|')));
    }
    return QStringLiteral("csv: ") + out.join(QStringLiteral(" / "));
}
