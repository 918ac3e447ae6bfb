#pragma once
// The working database: a new file with the schema and, unless told otherwise,
// sample records, opened exclusively as gDatabase.

#include <QString>

// path empty: the first free "tess<N>.mdb" in the program folder; on return path holds
// the full path. Returns true when the file was created, checked and opened and its
// settings table can be read; false after the failure message.
bool CreateNewDatabase(QString& path, bool noSampleData);

// Tests only: gets each sample table's name and built-in text and returns the text to
// write instead. nullptr writes the built-in texts.
using SampleTextHook = QString (*)(const QString& table, const QString& builtIn);
void SetSampleTextHook(SampleTextHook hook);
