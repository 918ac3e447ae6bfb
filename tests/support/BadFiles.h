#pragma once
// Files that stand where a database should be, each unusable in its own way, and a way
// to run a check as an unprivileged user when the tests run as root.

#include <QString>
#include <functional>
#include <optional>

// Each writes into the current test folder (a relative name) and returns the full path.
// A sound database of many pages (2000 rows of a table T, with an index T__NAIM), closed.
QString MakeSoundDatabase(const QString& name);
QString MakeZeroByteFile(const QString& name);
QString MakeRandomBytesFile(const QString& name);
QString MakeTextFile(const QString& name);
// A copy of a sound database cut to half its pages.
QString MakeTruncatedCopy(const QString& sound, const QString& name);
// A copy of a sound database with the root page of one table overwritten by random
// bytes.
QString MakeCopyWithDamagedPage(const QString& sound, const QString& name, const QString& table);
// A copy of a sound database with its last page (deep in a table or an index, where
// only a reading of every page finds it) overwritten by random bytes.
QString MakeCopyWithDamagedLastPage(const QString& sound, const QString& name);
// A copy of a sound database whose index misses the first `rows` rows of its table:
// every page whole, but the index and its table disagree (only the engine's full
// integrity check compares them).
QString MakeCopyWithIndexMissingRows(const QString& sound, const QString& name,
                                     const QString& index, int rows = 3);
// A sound SQLite file that holds another program's tables.
QString MakeForeignSqliteFile(const QString& name);
// Leaves the database at path as a run killed in the middle of a write leaves it: the
// statement `sql` half written into the file, the old pages in the journal beside it.
void LeaveInterruptedWrite(const QString& path, const QString& sql);
// Leaves the database at path as a run of an engine in write-ahead-log mode killed after
// its write leaves it: the statement `sql` committed into the log beside the file (with
// the log's index), not yet into the file.
void LeaveWriteAheadLog(const QString& path, const QString& sql);

// A socket bound at path (and closed: nobody listens on it); false where it cannot be.
bool MakeSocketAt(const QString& path);

// The permission bits of a file or folder (0600, 0700, ...); -1 when it is missing.
int PermissionBits(const QString& path);

// Whether the tests run as root (the system's access checks then always allow).
bool RunningAsRoot();
// A group of this user's other than the one his files get: any group where he may give
// a file any (root), else one he belongs to besides his own; none where there is none.
std::optional<unsigned> AnotherGroupOfTheUser();
// The unprivileged user a forked child becomes.
constexpr unsigned kNobodyId = 65534;
// Runs fn in a forked child that became the unprivileged user; its result (0..99) is
// the child's exit code. Empty when the child could not change user or died.
std::optional<int> RunAsNobody(const std::function<int()>& fn);
