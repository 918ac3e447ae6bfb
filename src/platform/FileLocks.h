#pragma once
// Locks between copies of the program, and the files a command writes under a
// temporary name before they take their final one.

#include <QString>
#include <functional>

// A lock on a file in a folder, held by one process at a time and released by the
// system when the process ends, however it ends. Within the process that holds it, a
// second FolderLock of the same file takes it at once (the start, which holds the start
// lock, makes a new database, which takes it too); it is released when the last of them
// lets go.
class FolderLock {
public:
    // The lock file `name` in folder; nothing is locked yet.
    FolderLock(const QString& folder, const QString& name);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits up to timeoutMs for the lock; false when another process kept it so long
    // or the lock file cannot be made.
    bool acquire(int timeoutMs);
    void release();
    bool held() const { return held_; }
    // The last acquire failed because this user may not make or open the lock file (a
    // folder or lock file he may not write), not because another process held it.
    bool refused() const { return refused_; }
    // Why, as the system says it (EROFS: a read-only disk; EACCES: no right to write).
    int refusal() const { return refusal_; }
    // The refusal came from the lock file itself, there but not to be opened by this
    // user (a file of mode 000 another account left), not from its folder; and that, as
    // the reason of a message: "нет прав на чтение и запись служебного файла программы …".
    bool fileRefused() const { return fileRefused_; }
    QString fileRefusedText() const;
    // The last acquire failed because something other than a file stands under the lock
    // file's name (UnexpectedThingAt): what stands there, left as it is; else empty.
    const QString& blockedBy() const { return blockedBy_; }
    // That, as the reason of a message: "на месте служебного файла программы … находится
    // папка".
    QString blockedText() const;
    const QString& path() const { return path_; }

private:
    bool open();

    QString path_;
    int fd_ = -1;  // the lock file while it is being waited for
    bool held_ = false;
    bool refused_ = false;
    bool fileRefused_ = false;
    int refusal_ = 0;
    QString blockedBy_;
};

// The start of a copy of the program: deciding which database it works in, creating
// it on a first start and opening it exclusively happen under this lock in the
// program folder, so that of two copies started at once exactly one gets the file.
constexpr int kStartLockWaitMs = 30000;
QString StartLockName();

// Holds a database file the way the engine's writer holds it, so that no connection of
// the engine, of this process or another, opens it while the hold lasts; nothing is
// held yet.
class DatabaseFileHold {
public:
    explicit DatabaseFileHold(QString path);
    ~DatabaseFileHold();
    DatabaseFileHold(const DatabaseFileHold&) = delete;
    DatabaseFileHold& operator=(const DatabaseFileHold&) = delete;
    // False when a connection holds the file now (busy()), or it cannot be opened.
    bool acquire();
    bool busy() const { return busy_; }

private:
    QString path_;
    int fd_ = -1;
    bool busy_ = false;
};

// The names the engine gives, beside a database file, to what it keeps of the file's
// writes: the file's name with "-journal" added (its journal), "-wal" and "-shm" (the
// write-ahead log and its index, of an engine in that mode). Whatever stands there, the
// engine's next opening of a file of that name takes it for the file's own.
QStringList EngineFilesBeside(const QString& file);
// The first of those names where anything but nothing or a file itself stands (a link,
// even to a file, counting as a link: the engine would follow it), with what stands there
// in *thing as a message names it (NotAFileAt); empty where there is none. Looked at
// without opening anything.
QString EngineNameTaken(const QString& file, QString* thing = nullptr);
// Whether the file at path holds what the engine would play back into the database beside
// it: a journal whose header is not zeroed (a spent one is), a write-ahead log
// (writeAheadLog) with anything in it. Only a file counts; nothing is waited on.
bool HoldsWriteToPlayBack(const QString& path, bool writeAheadLog);
// That, as the reason of a message: "на месте журнала базы данных … находится папка".
QString EngineNameTakenText(const QString& name, const QString& thing);

// Why a database file cannot be put in place under a name (DatabaseNameClearing).
enum class NameClearing {
    Clear,
    InUse,          // a connection holds the earlier file of that name
    NoAccess,       // the earlier file cannot be opened to be held
    NotPlayedBack,  // what the earlier file's unfinished write left may not be played back
    NotAFile,       // something other than a file has one of the engine's names beside it
    NotRemoved,     // what the engine left there could not be removed
};

// Makes the name file (the file itself: a link already followed) ready for a complete
// database file to be put there in one rename — a save, a copy to a disk, a restore, a
// new database — so that the engine, when it next opens the file put there, finds
// nothing beside it to play into it. What the engine keeps beside a name belongs to the
// file of that name: an unfinished write of an earlier file there is played back into it
// first, as the engine's next opening of it would, so that a kill before the rename
// still leaves it whole; then the earlier file is held until this is destroyed (no
// connection opens it meanwhile) and what the engine left beside it, spent, or beside no
// file at all, is removed. Nothing else is touched: a name the caller will take only
// while it is free (replacing false) gets no play-back into a file that took it
// meanwhile, a name where no regular file stands (the rename refuses it) nothing at all,
// and anything but a file under the engine's names is left as it is, as is everything
// when clear() is not Clear.
class DatabaseNameClearing {
public:
    DatabaseNameClearing(QString file, bool replacing);
    NameClearing clear();
    // Why, in Russian and in lower case, naming the file as the user named it (target):
    // "файл … открыт другой копией программы или другой программой", "на месте журнала
    // базы данных … находится папка"...
    QString reasonText(NameClearing state, const QString& target) const;

private:
    QString file_;
    bool replacing_;
    DatabaseFileHold hold_;
    QString blocker_;       // the engine's name where something stood in the way
    QString blockerThing_;  // what stands there
    int blockerError_ = 0;  // why it could not be removed
};

// A file noted here exists only while a command writes it (a copy before it is checked
// and renamed, an archive before it is complete). The note lives in the program folder
// with the number of the process that writes, so that the next start removes what a
// killed run left and never what a running copy is still writing.
void NoteTemporaryFile(const QString& path);
// The file took its final name or was removed.
void ForgetTemporaryFile(const QString& path);
// Removes the noted files (and their engine journals) of processes that no longer run;
// returns how many files were removed. A note is dropped only once its file is gone from
// the folder it was written in: one on a removable disk that is not plugged in (or an
// empty folder in its place) stays noted until a start finds the disk again.
int RemoveLeftoverTemporaryFiles();

// A file written under a temporary name beside its target: a short name of its own in
// the target's folder (CreateTemporaryBeside), so that any name the target may have fits
// and two writers of one target never meet; noted while it exists (a killed run's is
// removed at the next start), removed with what the engine kept beside it (files only:
// anything else under those names stays) unless it took its final name. Whoever writes it (this
// process, the engine, another program) writes it whole before renameTo.
class TemporaryFile {
public:
    // The temporary of a file to be written at target; nothing is made yet.
    explicit TemporaryFile(QString target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Empty until create() made the file.
    const QString& path() const { return path_; }
    // Makes the file, new, empty and open to its owner only; false with the reason in
    // error().
    bool create();
    // Moves the file over target in one step once its content is on disk; false leaves
    // it to be removed, with the reason in error().
    bool renameTo(const QString& target);
    // The same, only where no file has the name target: a file there stays, and the
    // error is EEXIST. keepNamersOut as for MoveFileToFreeName.
    bool moveToFreeName(const QString& target, const std::function<bool()>& keepNamersOut = {});
    // The system's error number of the step that failed.
    int error() const { return error_; }

private:
    QString target_;
    QString path_;
    bool kept_ = false;
    int error_ = 0;
};

// Why a copy of a file failed: its source could not be read, or the copy could not be
// written (the system's error).
struct FileCopyFailure {
    bool reading = false;
    int error = 0;
    bool failed() const { return reading || error != 0; }
};

// Copies the file at source into the file at into: an empty file this process made, or
// a new one it makes there, open to its owner only (nothing else of that name is
// written: a link, a FIFO).
FileCopyFailure CopyFileInto(const QString& source, const QString& into);
