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

// A folder for the program's own files (databases, the log, archives, documents):
// made with every missing level, each level it makes open to its owner only (0700).
bool MakePrivateFolder(const QString& path);
// A new, empty file open to its owner only (0600); false when something is already
// there or it cannot be made.
bool CreatePrivateFile(const QString& path);
// Files the program writes from here on are open to their owner only (the process's
// file-creation mask); for the program's start.
void MakeNewFilesPrivate();

// Tests set the program folder directly; empty goes back to the default.
void SetProgramFolder(const QString& path);

// The installed resources: <executable's folder>/../share/tessora, unless set by
// SetInstalledResourceFolder (tests); empty goes back to the default.
QString InstalledResourceFolder();
void SetInstalledResourceFolder(const QString& path);

// A program of our own that is not for the user's PATH (the workbook writer): installed
// in <prefix>/lib/tessora beside <prefix>/bin, in a build tree beside the program.
QString PrivateProgramPath(const QString& name);

// The running program's own file; tests set another (empty goes back to the real one)
// to stand for an installed copy.
QString ExecutablePath();
void SetExecutablePath(const QString& path);
