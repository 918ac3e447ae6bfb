#pragma once
// Reads the first table of a word-processor document (.docx, .odt) into cell texts.
// A merged cell (spanning columns or rows) is marked unreadable, as are the places it
// covers. A legacy .doc is first converted by LibreOffice when it is installed.

#include <QString>

#include "import/TableGrid.h"

class QIODevice;

enum class WordTableOutcome { Read, NoTable, Failed };

WordTableOutcome ReadWordTableFile(const QString& path, TableGrid* grid, ReadError* err);
WordTableOutcome ReadDocxTable(QIODevice* device, TableGrid* grid, ReadError* err);
WordTableOutcome ReadOdtTable(QIODevice* device, TableGrid* grid, ReadError* err);

// Whether data starts like a legacy binary document (an OLE compound file).
bool LooksLikeOleFile(const QByteArray& head);

// Converts a legacy .doc to .docx with LibreOffice ("soffice" on PATH, run without a
// shell, with a private profile, for at most timeoutMs). Returns the new file's path,
// or an empty text with err filled: kReadErrNoConverter when LibreOffice is missing.
inline constexpr int kReadErrNoConverter = 32010;
inline constexpr int kReadErrConversion = 32011;
QString ConvertLegacyDocument(const QString& docPath, const QString& workFolder, int timeoutMs,
                              ReadError* err);
