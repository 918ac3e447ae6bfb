#pragma once
// Saving a file so that nothing is lost on the way: the new content goes into a
// temporary file beside the target, open to its owner only, and takes the target's name
// in one rename once it is complete and on disk. A failure or a kill at any moment then
// leaves the earlier file whole or the new one whole, never a mix and never nothing.
// A save writes only where a regular file is or none is, never over a database file this
// process works in, and a file it replaces keeps its permission bits and its group. And
// why a write failed, in Russian, for the messages.
//
// Qt Core and the system only: the workbook writer, a program of its own, shares it.

#include <QString>
#include <functional>

// The file a save under path writes: path itself, or, when path is a symbolic link,
// the file the link leads to (through every link on the way, also one that leads to no
// file yet), found as the system finds it: a link's own text, ".." and all, is read from
// the real folder the link stands in, whatever links led to that folder. Saving replaces
// that file and leaves the link as it was.
QString SaveTargetOf(const QString& path);

// What stands where a save would write when it is no regular file. The codes go where a
// system error number goes (they are past every one), and FileWriteErrorText names them.
enum SaveTargetRefusal : int {
    kTargetIsFolder = 100001,
    kTargetIsDevice,
    kTargetIsFifo,
    kTargetIsSocket,
    kTargetIsSpecial,       // any other kind of file the system may have
    kTargetIsLinkLoop,      // links that lead round in a circle, to no file at all
    kTargetIsOpenDatabase,  // a database file this process works in (DatabaseKeptFromSaves)
    kTargetIsOpenJournal,   // the engine's journal beside such a file
};

// Whether a save may write at path: 0 where a regular file is or none is, at path or at
// the end of the links it leads through, in a folder this user may write; else what
// stands there (a SaveTargetRefusal) or why the folder cannot be written (the system's
// error number: a read-only disk, a folder of another user). A save's temporary is made
// (CreateTemporaryBeside) only where no other kind of file stands, and renamed into
// place (ReplaceFileWith) only where no other kind of file stands and no database file
// kept from saves nor its journal is, so every save keeps to that; a command asks this
// first, to tell the user before it asks whether to replace the file and before any work.
int SaveTargetRefusalAt(const QString& path);

// While one lives, no save writes over the database file it was made for, nor over the
// engine's journal beside it ("-journal" added to its name, there or not yet), by
// whatever name the save is given: a link, another spelling of the path, a hard link
// (the same device and file number). The engine layer makes one for each database it
// holds exclusively.
class DatabaseKeptFromSaves {
public:
    explicit DatabaseKeptFromSaves(const QString& databaseFile);
    ~DatabaseKeptFromSaves();
    DatabaseKeptFromSaves(const DatabaseKeptFromSaves&) = delete;
    DatabaseKeptFromSaves& operator=(const DatabaseKeptFromSaves&) = delete;
};

// The longest beginning of name, cut between whole characters, whose UTF-8 (the
// encoding of file names) takes at most `bytes` bytes.
QString NameWithinBytes(const QString& name, int bytes);

// The name of the n-th temporary this process makes beside a file in folder:
// "tessora-<process>-<n>.part". It is short, whatever the length of the file's own
// name, and no other running writer takes it; a killed writer's is told by its process.
QString TemporaryNameIn(const QString& folder, long long pid, int n);
// The process that made the temporary at path, or 0 for a file of any other name.
long long TemporaryWriterOf(const QString& path);

// Makes a new, empty temporary beside the file a save under target writes
// (SaveTargetOf), open to its owner only, under the first name of TemporaryNameIn that is
// free together with the names the engine gives beside it ("-journal", "-wal", "-shm"
// added: whatever stands there is left as it is);
// noted(path) runs before each try to create a name (and forgotten(path) after a failed
// one), so that a writer killed between the two never leaves a file no one knows of.
// Returns the path, or the empty text with errno set: a system error number, or the
// SaveTargetRefusal of a target where no save may write.
QString CreateTemporaryBeside(const QString& target,
                              const std::function<void(const QString&)>& noted = {},
                              const std::function<void(const QString&)>& forgotten = {});

// Removes the temporaries in folder whose writers no longer run; returns how many.
int RemoveDeadTemporariesIn(const QString& folder);

// Whether the PDF file at path is whole: a PDF ends with the offset of its
// cross-reference table; a part lost in the writing (the printer engine goes on past a
// failed write) moves the table away from that offset, and a file cut short has no end.
bool PdfFileWhole(const QString& path);

// Makes path a new, empty file open to its owner only (0600); a link or any other file
// already there is refused, never followed. Returns the open descriptor (write only),
// or -1 with errno set.
int CreatePrivateFileAt(const QString& path);

// Moves the complete file at temporary over the file a save under target writes
// (SaveTargetOf) in one step once its content is on disk: the target is then the new
// file, or (on a failure) still the earlier one. The new file takes the permission bits
// of the file it replaces, and its group where this user may give it that group; where
// none was, it stays its owner's only. Returns 0, or the
// errno of the step that failed, or the SaveTargetRefusal of a target where no save may
// write; the temporary is left to the caller.
int ReplaceFileWith(const QString& temporary, const QString& target);

// Gives the complete file at temporary the name target in one step once its content is
// on disk, only where no file has that name: a file there is never replaced (EEXIST).
// A file system that can neither rename without replacing nor give a file a second name
// (network and FUSE shares) leaves one way: to look the name up and rename the file only
// when nothing has it, which holds only while no other writer names a file in that
// folder. That way is taken when keepNamersOut is given and says, asked then, that the
// caller keeps the other writers out (a lock they all take); otherwise the error of the
// second name is returned. Returns 0, or the errno of the step that failed; the
// temporary is left to the caller.
int MoveFileToFreeName(const QString& temporary, const QString& target,
                       const std::function<bool()>& keepNamersOut = {});

// The longest name, in bytes, a database file may have in folder: the engine keeps its
// journal beside it under the name with "-journal" added, which must fit too.
int LongestDatabaseNameIn(const QString& folder);

// Why a database may not work under the name path (of the file its link leads to, beside
// which the engine keeps the journal): "Имя выбранного файла занимает N байт, а имя файла
// базы данных в папке … может занимать не более M байт: …". The name itself, one word a
// message box cannot wrap, is left out: its length says it. The empty text where the
// name leaves room for the journal.
QString DatabaseNameTooLongText(const QString& path);

// Why the file a save under path writes (path as the user named it, or the file its
// link leads to) could not be written, from the system's error number or the
// SaveTargetRefusal, in Russian and in lower case: "нет прав на запись в папку …", "на
// диске нет свободного места", "на месте файла находится именованный канал", "ссылка
// ведет на устройство …", "это файл открытой рабочей базы данных"...
QString FileWriteErrorText(int error, const QString& path);

// The message of a save that failed: "Не удалось сохранить файл <path>: <reason>."
QString SaveFailureText(const QString& path, const QString& reason);
