#pragma once
// The commands on database files (create, open, save under another name, copy to and
// restore from a removable disk, compact, archive) and the one routine through which
// every one of them changes the working database. The commands whose work grows with
// the file (all but create and open) show a wait while they work, and do the work on the
// file aside of the windows (BusyWait.h): CopyWorkingDatabase, CompactWorkingDatabase,
// ArchiveWorkingDatabase and the full check's read ask nothing and touch no window.

#include <QString>
#include <functional>
#include <optional>

#include "platform/DatabaseProbe.h"

// Opens an existing file as the working database: the structure check and upgrade,
// then the exclusive open as gDatabase. Reports
// its own failures; false leaves no database open. state, when given, tells what the
// look at the file found (DatabaseFile.h).
bool OpenWorkingDatabase(const QString& path, DbFileState* state = nullptr);

// The file types the database choosers offer.
QString DatabaseFileFilter();

// How a switch makes the new database the working one.
struct DatabaseSwitch {
    // Opens the new database as gDatabase and may change path (a new
    // file gets its name here); empty: OpenWorkingDatabase(path).
    std::function<bool(QString& path)> open;
    // Runs once the old file is closed, before the new one opens (a restore puts the
    // restored file in place here); false stops the switch.
    std::function<bool()> afterClose;
    // Runs after a failed open, before the previous file is opened again.
    std::function<void()> undo;
    // open asks for the sign-in itself (a restore, while the file is still its copy).
    bool opensSignedIn = false;
};

// Keeps the full path of the working database in "User"/"BD" for the next start; where
// the settings will not take it, tells the user so and which database the next start
// opens (WorkingPathNotKeptText), and returns false.
bool KeepWorkingPath(const QString& path);
QString WorkingPathNotKeptText(const QString& path);

// Switches the working database: closes every child window (a window that will not
// close stops the switch), closes the old file, opens the new one, asks for sign-in
// when its users have passwords, keeps its full path (KeepWorkingPath) and brings the
// main window up to date (settings record, options, selector, panel 2, caption,
// commands). When the new one does not open, the previous one is opened again.
// Returns whether the new database is the working one now.
bool SwitchWorkingDatabase(QString path, const DatabaseSwitch& how = {});

// A copy of the working database in a new file, through SQLite's VACUUM INTO; a file
// at target is replaced only once the copy is complete, and what the engine kept beside
// that name is dealt with first (DatabaseNameClearing). The working file itself is
// refused. False with the reason in error.
bool CopyWorkingDatabase(const QString& target, QString* error);
// Rebuilds the working file without its free space (VACUUM).
bool CompactWorkingDatabase(QString* error);
// The folder of the archive copies: "Архив" in the program folder.
QString ArchiveFolder();
// An archive copy: a .zip in the archive folder holding a copy of the working
// database under its own file name. Returns the archive's path; empty with the reason
// in error.
QString ArchiveWorkingDatabase(QString* error);

// Tests only: called at named points of the file commands ("copy written": a copy is
// complete under its temporary name, before its check; "archive half written": the
// archive's first part is written; "restore copy checked": the disk's copy passed its
// check, nothing is closed yet); a test ends or holds the process there.
using FileCommandPointHook = void (*)(const char* point);
void SetFileCommandPointHook(FileCommandPointHook hook);

// ---- the commands, with their questions and messages ----

// "Заполнить новую базу данных примерами записей?": true for "Да", false for "Нет",
// nothing when the user cancelled ("Отмена", Esc or the close box): then no database
// is to be created.
std::optional<bool> AskSampleRecords();

// "&Создать...": a new file in the program folder, filled with sample records only
// when the user says so.
void CreateDatabaseCommand();
// "&Открыть...".
void OpenDatabaseCommand();
// "Сохранить &как...": a copy under the chosen name becomes the working database.
void SaveDatabaseAsCommand();
// "С&копировать на съемный диск".
void CopyDatabaseToDiskCommand();
// "&Восстановить со съемного диска": a database file from a removable disk is copied
// into the program folder and becomes the working database. The copy is checked,
// brought up to date and signed in to under a temporary name of this process, then takes
// the file's place in one rename under the start lock, never over a file another
// connection holds: a kill at any moment leaves the earlier file or the restored one.
void RestoreDatabaseFromDiskCommand();
// "&Сжать базу данных".
void CompactDatabaseCommand();
// "&Архивировать базу данных": returns the archive's path, empty when none was made.
QString ArchiveDatabaseCommand();
// "Про&верить базу данных полностью": reads every page of the working database,
// compares every index with its table and says what it found.
void CheckDatabaseCommand();
