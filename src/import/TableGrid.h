#pragma once
// The cells of a sheet or a document table as texts, as the import loaders read them:
// rows in source order (row 1 first, empty rows kept), cells by 1-based column.

#include <QList>
#include <QString>

struct GridCell {
    int column = 0;  // 1-based
    QString text;
    // The cell holds an error value (a failed formula) or cannot be read as one cell
    // (a merged cell of a document table).
    bool unreadable = false;
    QString errorText;  // the error value as the file writes it ("#DIV/0!")
};

struct TableGrid {
    QList<QList<GridCell>> rows;  // cells of a row in column order
    int lastColumn = 0;
    // The cell of a row at a column; nullptr when the row has nothing there.
    const GridCell* cell(int row, int column) const;
};

// Why a reader gave up, in the numbering and words the import shows.
struct ReadError {
    int number = 0;
    QString description;
    bool failed() const { return number != 0; }
};

// Limits every reader keeps, whatever a file claims.
inline constexpr qint64 kMaxEntryBytes = 64LL * 1024 * 1024;  // one unpacked part of a file
inline constexpr int kMaxGridRows = 100000;
inline constexpr int kMaxGridColumns = 1024;  // cells further right are not read
// What the cells of one sheet or table may come to once a file's repeats are expanded:
// far more than any list a college keeps, far less than memory.
inline constexpr qint64 kMaxGridCells = 2000000;
inline constexpr int kMaxCellChars = 100000;                 // characters of one cell
inline constexpr qint64 kMaxGridChars = 32LL * 1024 * 1024;  // characters of every cell

// The texts the readers give numbers, dates and flags: as a Russian user writes them.
QString NumberText(double value);
QString SerialDateText(double serial, bool date1904, bool timeOnly);
QString FlagText(bool value);

// Error numbers of the readers.
enum : int {
    kReadErrOpen = 53,         // the file cannot be read
    kReadErrFormat = 32000,    // not a file of the expected kind, or damaged
    kReadErrTooLarge = 32001,  // over one of the limits above
    kReadErrCellError = 13,    // a cell holds an error value
};
