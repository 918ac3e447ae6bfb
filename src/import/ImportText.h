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

// Whether a field is a note (a MEMO field), whose text keeps the lines a source gives it.
bool IsNoteField(const QString& field);

// A text of a source (a file's cell, another database's field) as the import stores,
// checks and compares it: a note keeps its line breaks; every other text is one line,
// each of its line breaks and tabs one blank, as a one-line box takes a text in. Then
// trimmed at its ends (TrimmedText).
QString SourceText(const QString& text, bool note);

// Whether a text so taken holds a character no stored text may hold (HasUnsafeCharacter);
// in a note its line breaks (a carriage return, a line feed) are its own.
bool HasUnsafeSourceCharacter(const QString& text, bool note);

// Splits a CSV line into its fields: "," and ";" both separate them. A field that
// begins with a double quote (after blanks) is quoted: separators inside it belong to
// it, its quotes are removed and "" stands for one quote. Nothing else is trimmed.
// Only the first 21 fields are kept (words[0..20]); the result is the index of the
// last field of the line, counting the fields that were not kept.
inline constexpr int kCsvMaxWords = 21;
int Translation_line_in_words(const QString& line, QStringList* words);
