#pragma once
// What a crash and a copy made by hand leave beside a database file of the program, under
// the names the engine gives there: its own journal of a write a kill cut short, another
// database's such journal (the file was copied over the one it was written for), its own
// write-ahead log (a tool in that mode killed after a commit, before the log was moved
// into the file), and another copy's write-ahead log beside a file whose header says it
// keeps none. Each is left beside a closed database file of the program's; what the
// engine should read from the file afterwards is given with it.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <vector>

enum class Leftover { OwnJournal, AnotherDatabasesJournal, OwnWriteAheadLog, AnotherCopysLog };

struct LeftoverRow {
    Leftover leftover;
    const char* name;  // for the test's trace and name
};
const std::vector<LeftoverRow>& Leftovers();

// Whether the leftover is the file's own: the engine's reading plays it in.
bool LeftoverIsOwn(Leftover leftover);

// Leaves it beside the database file at path (closed). Returns how many students
// (SPSTUD) the file holds as it should be read: with its own leftover played in, without
// another's.
qint64 LeaveBeside(Leftover leftover, const QString& path);

// The engine's file of the leftover beside path: "<path>-journal" or "<path>-wal".
QString LeftoverFile(Leftover leftover, const QString& path);

// The file at path and every file under the engine's names beside it, each with its
// bytes' hash (missing ones left out): to show they were left as they were.
QMap<QString, QByteArray> FilesAt(const QString& path);

// The students of the database file at path as the engine reads it, on a private copy of
// the file and of what stands beside it (nothing at path is changed); -1 when it cannot.
qint64 StudentsAsTheEngineReads(const QString& path);

// Whether the header of the file at path says it keeps a write-ahead log.
bool HeaderSaysWriteAheadLog(const QString& path);

// The messages that name what stands beside the database file at path, as the user
// reads them: another database's journal beside a file opened or restored; another
// copy's write-ahead log set aside beside a file opened for work, or stopping a file
// only read; a journal of an unfinished write beside a source an import reads.
QString ExpectedJournalNotFitting(const QString& path);
QString ExpectedLogSetAside(const QString& path);
QString ExpectedStrayLog(const QString& path);
QString ExpectedUnfinishedWrite(const QString& path);
