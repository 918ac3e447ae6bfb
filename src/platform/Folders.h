#pragma once
// Where the program keeps its files.

#include <QList>
#include <QString>

// The writable folder: database files, the change log, "Архив", "Документы".
// $TESSORA_HOME when set, else the per-user data folder. Created on first use.
QString ProgramFolder();

// What the program itself keeps or reads under a name of its own in the data folder, and
// beside it. A crash, another program or the user may leave anything under any of these
// names (a folder, a FIFO, a socket, a link to any of them or to nothing): the program
// looks at what stands there before it opens it, never waits on it, and leaves what it
// cannot use as it found it.
enum class ProgramPlace {
    StartLock,          // ".tessora-start.lock": the lock of a start (FileLocks.h)
    TemporaryList,      // ".tessora-temporary": the files commands are writing (FileLocks.h)
    TemporaryListLock,  // ".tessora-temporary.lock": the lock of that list
    Icon,               // "1.gif": the main window's icon, for pages and letters
    ChangeLog,          // "logger" (db/ChangeLog.h)
    ChangeLogBackup,    // "logger_backup"
    Archive,            // the folder "Архив": the archive copies
    Documents,          // the folder "Документы": where documents are saved
    Manual,  // "Руководство пользователя.pdf": the user's own copy, read first
    RemoteAccess,    // the folder of a downloaded remote-access tool, after the product
    SettingsFolder,  // beside the data folder: the folder of the settings file
    // The lock every write of the settings file takes: the file's name with ".lock"
    // added, beside it. Whoever takes it removes what he takes for a lock left behind.
    SettingsLock,
    SettingsFile,  // the settings file (Settings.h); the last
};
// The place's full path.
QString ProgramPlacePath(ProgramPlace place);
// Its name, as the data folder (or the settings folder) holds it.
QString ProgramPlaceName(ProgramPlace place);
// Every one of them.
QList<ProgramPlace> ProgramPlaces();
// Whether the program keeps a folder there (else a file).
bool IsFolderPlace(ProgramPlace place);

// What stands at path when it is neither nothing nor what the program keeps there — a
// file, or (folder) a folder, a link to one counting as one — in Russian, as a message
// names it: "папка", "именованный канал", "сокет", "устройство", "ссылка на папку",
// "ссылка, которая никуда не ведет"...; the empty text where the program may use the
// name. Looked at without opening anything, so nothing there is waited on.
QString UnexpectedThingAt(const QString& path, bool folder);
// What stands at path when it is anything but nothing or a file itself (a link, even to a
// file, counting as a link): for a name whose user opens, waits on or removes whatever
// stands there as his own (a lock file). In the same words; looked at without opening.
QString NotAFileAt(const QString& path);
// Whether the program writes the file at place itself (a lock, a list, the log, the
// icon): a link there, even to a file, is not followed out of the folder.
bool IsOwnFilePlace(ProgramPlace place);
// The same at a place of the program's own: NotAFileAt for a file the program writes
// itself, else UnexpectedThingAt.
QString ProgramPlaceProblem(ProgramPlace place);
// Opens the file at place with the flags of open(2) (O_CREAT makes it open to its owner
// only) after that look, never waiting on what took the name meanwhile and never through
// a link to a file the program writes itself: the descriptor, or -1 with errno set
// (EEXIST and what stands there in *thing when it is no file).
int OpenProgramPlaceFile(ProgramPlace place, int flags, QString* thing = nullptr);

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
