#pragma once
// The checks that stand between a legacy .xls file and FreeXL. FreeXL trusts the
// lengths and skip counts it finds in a file, and a damaged or crafted one makes it
// read past its buffers. So the import never hands it the file as it came: the
// workbook stream is taken out of the compound file here, its records and its shared
// strings are walked the way FreeXL will walk them, and only a stream that passes goes
// to FreeXL, in a plain compound file written anew.

#include <QByteArray>

enum class XlsStreamResult { Ok, Damaged, TooLarge };

// The "Workbook" (or older "Book") stream of a compound file.
XlsStreamResult ReadXlsWorkbookStream(const QByteArray& file, QByteArray* stream);

// Whether every record of a workbook stream lies inside the stream, FreeXL's reading
// of the shared-string table (the SST record and its CONTINUE records: each string's
// character count, flags, rich-text run count and extended data size) stays inside
// the records it reads, and the cells FreeXL sets aside for the sheets (the rows and
// columns a sheet's DIMENSION record claims or its cells reach) fit the limits:
// Damaged or TooLarge otherwise.
XlsStreamResult CheckXlsRecords(const QByteArray& stream);

// A compound file holding only the given workbook stream.
QByteArray XlsCompoundFile(const QByteArray& stream);
