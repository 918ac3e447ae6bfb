#pragma once
// Reads the active sheet of a workbook (.xlsx, .ods, or the older binary .xls) into
// cell texts. The file's content, not its name, tells the format. Numbers, dates and
// flags come out as a Russian user writes them ("1,5", "01.09.2005", "Да").

#include <QByteArray>
#include <QString>

#include "import/TableGrid.h"

class QIODevice;

bool ReadSpreadsheetFile(const QString& path, TableGrid* grid, ReadError* err);

// The single formats, for the readers' own tests and the fuzz targets.
bool ReadXlsx(QIODevice* device, TableGrid* grid, ReadError* err);
bool ReadOds(QIODevice* device, TableGrid* grid, ReadError* err);
bool ReadXls(const QString& path, TableGrid* grid, ReadError* err);
// Whether the names in a compound file's first directory sector keep within the
// format's 64 bytes (FreeXL reads past its buffer when they do not); true for any
// other file.
bool XlsDirectoryNamesFit(QIODevice* device);

// A workbook text as written: "_xHHHH_" (four hexadecimal digits) in the text of a
// shared or inline string, or of a formula's text result, stands for the UTF-16 unit
// HHHH, so "_x005F_" for an underscore; any other underscore stands for itself.
QString DecodeXlsxEscapes(QStringView text);
