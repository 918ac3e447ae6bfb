#pragma once
// A look at a database file before the program takes it: whether it is there, is an
// SQLite database, is whole, is free and may be written. The look reads only, with one
// exception: a journal that an interrupted write left beside a file this user owns and
// may write is rolled back first (when the file is looked at for writing), as any
// writing connection would, so that the file is judged as it stands once recovered.
// A path that is a symbolic link is looked at as its target: the engine keeps the
// journal beside the target, and recovers and locks the target.

#include <QString>

enum class DbFileState {
    Sound,
    Missing,         // nothing at the path
    Folder,          // the path names a folder
    Unreadable,      // no right to read the file
    Empty,           // a file of zero bytes
    NotDatabase,     // not an SQLite database at all
    Damaged,         // an SQLite database that fails its integrity check
    InUse,           // another copy of the program (or another program) holds it
    ReadOnlyFile,    // the file may not be written
    ReadOnlyFolder,  // its folder may not be written (the engine keeps its journal there)
    // Its name leaves no room in its folder for the engine's journal, named after it with
    // "-journal" added: every change would fail.
    NameTooLong,
    // An interrupted write left its journal beside the file, and this user may not
    // write the file or its folder to play it back: the file is left as it is.
    NoWriteRights,
    // The same, in a file of another user's: his run left it, his run recovers it.
    ForeignJournal,
    // Something other than a file stands under one of the names the engine keeps beside
    // the file (EngineNameTaken): the engine would wait on it, play it into the file or
    // remove it. The file is not opened, and what stands there is left as it is.
    EngineFileTaken,
    // A journal of an unfinished write beside the file that does not fit it (another
    // database's, left beside a file copied over the one it was written for): played back
    // on a copy of the pair, it leaves no whole database. Nothing is played into the file;
    // the file and the journal are left as they are.
    JournalNotFitting,
    // A journal of an unfinished write beside a file that is read, not opened for work (a
    // source to import from): it cannot be read without the journal played into it first.
    // Nothing is touched.
    UnfinishedWrite,
    // A write-ahead log beside a file whose header says it keeps none (another copy's,
    // which the engine would take into the file in place of its rows), where it is not
    // set aside: the file is not opened.
    StrayWriteAheadLog,
};

struct DbFileProbe {
    DbFileProbe() = default;
    DbFileProbe(DbFileState s, QString words) : state(s), detail(std::move(words)) {}
    DbFileState state = DbFileState::Sound;
    QString detail;  // the engine's own words, for the record
    // A write-ahead log that stood beside a file keeping none (another copy's), set aside
    // before the file was opened: its name then, and the name it has now.
    QString logFound;
    QString logSetAside;
    bool ok() const { return state == DbFileState::Sound; }
};

// What stands beside a database file (its real path, no link) that the engine, when it
// next opens the file, takes for the file's own unfinished write and plays into it.
struct EngineLeftovers {
    QString journal;        // a journal still to be played back ("-journal"), or empty
    QString writeAheadLog;  // a write-ahead log ("-wal", a file, empty or not), or empty
    bool walMode = false;   // the file's header says it keeps a write-ahead log
    // A write-ahead log beside a file that keeps none: not the file's own.
    bool strayLog() const { return !writeAheadLog.isEmpty() && !walMode; }
    // What the engine would play into the file as its own.
    bool toPlayBack() const { return !journal.isEmpty() || (walMode && !writeAheadLog.isEmpty()); }
};
EngineLeftovers EngineLeftoversBeside(const QString& file);

// Reads the database file at source as the engine reads it, into the empty file copy (a
// temporary of this process, which nothing else opens): the file with what the engine
// takes beside it as its own (its journal; its write-ahead log, when its header says it
// keeps one) copied beside the copy and played into it there, the copy left in the
// rollback-journal mode of the program's own files with nothing beside it, and its every
// page read. The source and what stands beside it are only read. Sound; JournalNotFitting
// when what was played back leaves no whole database; StrayWriteAheadLog for a log
// beside a file that keeps none (nothing copied); Unreadable (*unreadable: the file that
// could not be read) or the system's error of writing the copy in *writeError; or what
// the copy's pages show.
DbFileProbe ReadAsEngineInto(const QString& source, const QString& copy,
                             QString* unreadable = nullptr, int* writeError = nullptr);

// How closely the pages are read.
enum class DbProbeDepth {
    // Every page (SQLite's quick integrity check): for a copy the program made or is
    // about to take in place of the working file.
    Whole,
    // The file the program opens to work in. Every page only when the last run left its
    // journal beside the file (it did not close the file: a crash, a kill, a power
    // cut); after a clean close, the schema and the first page of every table and
    // index, which takes milliseconds whatever the file's size.
    Opening,
};

// Looks at the file at path: a journal left beside it rolled back (forWriting), the
// header, then its pages (depth) on a read-only connection, then (forWriting) the right to write
// the file and its folder, and the room for its journal's name.
DbFileProbe ProbeDatabaseFile(const QString& path, bool forWriting = true,
                              DbProbeDepth depth = DbProbeDepth::Whole);

// Plays back into the file at path (its real path, no link) what a run stopped in the
// middle of a write left beside it (the engine's journal, or its write-ahead log), as
// the engine's next opening of the file would do: Sound once that is done, InUse when a
// connection holds the file, ForeignJournal or NoWriteRights when this user may not
// write it (the file and what is beside it are then left as they are).
DbFileState PlayBackUnfinishedWrite(const QString& path);

// Whether this user may write the file or folder at path (the system's access check,
// unless a test replaced it).
bool MayWrite(const QString& path);

// Tests only: replaces the question "may this path be written?" (the system's access
// check). nullptr goes back to the system's answer.
using WriteAccessCheck = bool (*)(const QString& path);
void SetWriteAccessCheck(WriteAccessCheck check);

// Tests only: replaces the question "is the file at path this user's own?" (its owner
// against the user the program runs as). nullptr goes back to the system's answer.
using OwnerCheck = bool (*)(const QString& path);
void SetOwnerCheck(OwnerCheck check);
