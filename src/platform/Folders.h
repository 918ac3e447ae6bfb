#pragma once
// Where the program keeps its files.

#include <QString>

// The writable folder: database files, the change log, "Архив", "Документы".
// $TESSORA_HOME when set, else the per-user data folder. Created on first use.
QString ProgramFolder();

// A read-only resource (assistant pages, the manual) by relative path: looked up in
// the program folder first, then in the installed share/tessora. Returns the full path
// of the first existing file, or the path in the program folder when none exists.
QString ResourcePath(const QString& relativePath);

// Joins a folder and a file name with the native separator handling of QDir.
QString JoinPath(const QString& folder, const QString& name);

// Tests set the program folder directly; empty goes back to the default.
void SetProgramFolder(const QString& path);

// The installed resources: <executable's folder>/../share/tessora, unless set by
// SetInstalledResourceFolder (tests); empty goes back to the default.
QString InstalledResourceFolder();
void SetInstalledResourceFolder(const QString& path);
