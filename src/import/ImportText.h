#pragma once
// Text and CSV files for the import: decoding, lines and the splitting of a CSV line.

#include <QByteArray>
#include <QString>
#include <QStringList>

// UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped), otherwise
// Windows-1251, the code page such files come in from Russian office programs.
QString DecodeImportText(const QByteArray& bytes);

// The lines of a text: CR LF, LF and CR end a line; a final line break ends the last
// line and starts none (so a text ending in two line breaks ends with one empty line).
QStringList SplitImportLines(const QString& text);

// Splits a CSV line into its fields: "," and ";" both separate them. A field that
// begins with a double quote (after blanks) is quoted: separators inside it belong to
// it, its quotes are removed and "" stands for one quote. Nothing else is trimmed.
// Only the first 21 fields are kept (words[0..20]); the result is the index of the
// last field of the line, counting the fields that were not kept.
inline constexpr int kCsvMaxWords = 21;
int Translation_line_in_words(const QString& line, QStringList* words);
