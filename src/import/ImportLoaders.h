#pragma once
// The loaders of the directory import: each reads one kind of source into rows of
// column texts, one text per configured column, in source order. Which source column
// feeds which configured column is found by the configured captions in the source.

#include <QList>
#include <QString>
#include <QStringList>

#include "import/ImportConfig.h"
#include "import/TableGrid.h"

class SourceDatabase;

// File types of the file choice, numbered as the stored setting keeps them. Type 2
// (the "Ордалис" database) has no loader and is not offered.
enum ImportFileType : int {
    kFileSpreadsheet = 1,
    kFileText = 3,
    kFileCsv = 4,
    kFileWord = 5,
    kFileDatabase = 6,
};
// The offered types in their order, and the number of each.
QStringList ImportFileTypeCaptions();
QList<int> ImportFileTypeNumbers();

struct ImportLoadResult {
    QList<QStringList> rows;
    // A message to show after loading (empty: none), with its message-box style.
    QString message;
    int style = 0;
    // The dialog closes instead of showing the rows (the spreadsheet's failures).
    bool closeDialog = false;
};

// Cuts a text to the size of its column's text field, as every loader but the
// text loader does; a character is never cut in half.
QString CutToField(const ImportKindConfig& config, int column, const QString& text);

// Header matching over a grid: the 0-based index of the header row (-1 when no row
// holds a caption) and the mapped 1-based source column of each configured column
// (0 unmapped). Cells marked unreadable count as empty.
int MatchHeader(const ImportKindConfig& config, const TableGrid& grid, QList<int>* columnMap);

// The loaders over data already read.
ImportLoadResult LoadTextLines(const ImportKindConfig& config, const QByteArray& bytes);
ImportLoadResult LoadCsvLines(const ImportKindConfig& config, const QByteArray& bytes);
ImportLoadResult LoadSpreadsheetGrid(const ImportKindConfig& config, const TableGrid& grid,
                                     const QString& groupName);
ImportLoadResult LoadWordGrid(const ImportKindConfig& config, const TableGrid& grid);
ImportLoadResult LoadSourceDatabase(const ImportKindConfig& config, SourceDatabase& source);

// Reads a file by the chosen type. groupName is the students window's group, which
// the spreadsheet loader puts into every row.
ImportLoadResult LoadImportFile(const ImportKindConfig& config, int fileType, const QString& path,
                                const QString& groupName);

inline const QString kWordNoTable = QStringLiteral(
    "Таблица в документе Microsoft Word не была найдена. Преобразуйте текст в таблицу и "
    "повторите операцию.");
inline const QString kDatabaseNoTable =
    QStringLiteral("Необходимая таблица в базе данных Access не найдена.");
inline const QString kLoaderStopped =
    QStringLiteral("Непредвиденная ошибка, продолжение импорта невозможно. Ошибка: ");
inline const QString kUnexpectedError = QStringLiteral("Произошла непредвиденная ошибка: ");
