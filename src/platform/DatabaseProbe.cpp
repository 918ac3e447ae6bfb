#include "platform/DatabaseProbe.h"

#include <errno.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"
#include "platform/EngineFiles.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"

namespace {

WriteAccessCheck g_writeAccess = nullptr;
OwnerCheck g_ownerCheck = nullptr;

bool isOwn(const QString& path) {
    if (g_ownerCheck) return g_ownerCheck(path);
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

int collateRu(void*, int lenA, const void* a, int lenB, const void* b) {
    return CompareRussian(QString::fromUtf8(static_cast<const char*>(a), lenA),
                          QString::fromUtf8(static_cast<const char*>(b), lenB));
}

// The 100-byte header every SQLite database file starts with.
constexpr int kHeaderSize = 100;
const char kMagic[] = "SQLite format 3";  // and a zero byte: 16 bytes

quint32 bigEndian32(const QByteArray& b, int at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

// What the header alone tells: not a database, cut short, or worth a closer look.
DbFileProbe readHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {DbFileState::Unreadable, file.errorString()};
    const qint64 size = file.size();
    if (size == 0) return {DbFileState::Empty, {}};
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < 16 || !header.startsWith(QByteArray(kMagic, 16)))
        return {DbFileState::NotDatabase, {}};
    if (header.size() < kHeaderSize) return {DbFileState::Damaged, QStringLiteral("short header")};
    // Page size: two bytes at 16, the value 1 meaning 65536.
    int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return {DbFileState::Damaged, QStringLiteral("page size %1").arg(pageSize)};
    if (size % pageSize != 0)
        return {DbFileState::Damaged, QStringLiteral("size %1 is not whole pages").arg(size)};
    // The page count at 28 is valid when the change counter at 24 equals the one at 92;
    // a file shorter than its own count was cut short.
    const quint32 pages = bigEndian32(header, 28);
    if (pages > 0 && bigEndian32(header, 24) == bigEndian32(header, 92) &&
        qint64(pages) * pageSize > size)
        return {DbFileState::Damaged, QStringLiteral("%1 pages expected").arg(pages)};
    return {};
}

DbFileProbe fromResult(sqlite3* db, int rc) {
    const QString words = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // A journal to play back, on a connection that may not write.
    if (rc == SQLITE_READONLY_ROLLBACK) return {DbFileState::NoWriteRights, words};
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {DbFileState::InUse, words};
        case SQLITE_NOTADB:
            return {DbFileState::NotDatabase, words};
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN:
            return {DbFileState::Unreadable, words};
        default:
            return {DbFileState::Damaged, words};
    }
}

bool isDamage(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
        case SQLITE_FORMAT:
        case SQLITE_RANGE:
            return true;
        default:
            return false;
    }
}

QString quoted(const QByteArray& name) {
    return QLatin1Char('"') +
           QString::fromUtf8(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Runs sql to its end; the rows it gives are collected as text when rows is given.
int runAll(sqlite3* db, const QString& sql, QStringList* rows = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    Database::countProbeStatement();
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (rows)
                *rows << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

// Every page: SQLite's quick integrity check.
DbFileProbe checkEveryPage(sqlite3* db) {
    QStringList findings;
    const int rc = runAll(db, QStringLiteral("PRAGMA quick_check"), &findings);
    if (rc != SQLITE_OK) return fromResult(db, rc);
    if (findings != QStringList{QStringLiteral("ok")})
        return {DbFileState::Damaged, findings.mid(0, 3).join(QLatin1Char(' '))};
    return {};
}

// The schema, and the way down from each table's and index's first page to its first
// row: a page overwritten where a tree starts is found without reading the rest.
DbFileProbe checkFirstPages(sqlite3* db) {
    QList<QPair<QByteArray, QByteArray>> trees;  // (table, index or empty)
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(
            db,
            "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table', 'index') "
            "AND rootpage > 0",
            -1, &st, nullptr);
        Database::countProbeStatement();
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const auto text = [st](int i) {
                    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                };
                if (text(0) == "table")
                    trees.append({text(1), QByteArray()});
                else
                    trees.append({text(2), text(1)});
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) return fromResult(db, rc);
    }
    for (const auto& [table, index] : trees) {
        const QString how = index.isEmpty() ? QStringLiteral(" NOT INDEXED")
                                            : QStringLiteral(" INDEXED BY ") + quoted(index);
        const int rc = runAll(db, QStringLiteral("SELECT 1 FROM ") + quoted(table) + how +
                                      QStringLiteral(" LIMIT 1"));
        // A tree the query cannot walk this way (a partial index, another program's
        // kind of table) is left to the structure check; only damage counts here.
        if (rc != SQLITE_OK && isDamage(rc)) return fromResult(db, rc);
    }
    return {};
}

// A bare connection of the engine's to the file at path (flags: read-only or not), which
// never waits on a lock and tells the engine's progress; with the program's collation,
// so that its indexes can be read. *rc: how the opening went.
sqlite3* openBare(const QString& path, int flags, int* rc) {
    sqlite3* db = nullptr;
    WatchEngineFiles();
    *rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (*rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 0);
        FollowEngineProgress(db);
        *rc = sqlite3_create_collation(db, "RU", SQLITE_UTF8, nullptr, collateRu);
    }
    return db;
}

// The pages at depth, on a read-only connection.
DbFileProbe checkPages(const QString& path, bool everyPage) {
    int rc = SQLITE_OK;
    sqlite3* db = openBare(path, SQLITE_OPEN_READONLY, &rc);
    DbFileProbe result;
    if (rc != SQLITE_OK)
        result = fromResult(db, rc);
    else
        result = everyPage ? checkEveryPage(db) : checkFirstPages(db);
    sqlite3_close_v2(db);
    return result;
}

// A journal left by a run that stopped in the middle of a write: until it is rolled
// back the file itself may be half written (a commit that grew the file has its new
// page count in the header before every new page is there). The engine rolls it back
// on the first read of a connection that may write; a read-only one refuses. Here it
// happens under the exclusive lock, so a copy of the program that holds the file is
// found busy instead.
DbFileProbe rollBackHotJournal(const QString& path) {
    int rc = SQLITE_OK;
    sqlite3* db = openBare(path, SQLITE_OPEN_READWRITE, &rc);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        Database::countProbeStatement();
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            Database::countProbeStatement();
        }
    }
    DbFileProbe result;
    if (rc != SQLITE_OK) result = fromResult(db, rc);
    sqlite3_close_v2(db);
    return result;
}

// Plays into the database file at copy (a private copy: nothing else opens it) what
// stands beside it as its unfinished write, turns it to the rollback journal of the
// program's own files (the engine then removes its write-ahead log and that log's index)
// and reads its every page. played: something stood beside it to be played back, so that
// a copy that is not whole afterwards is told as a journal that does not fit.
DbFileProbe settleCopy(const QString& copy, bool played) {
    int rc = SQLITE_OK;
    sqlite3* db = openBare(copy, SQLITE_OPEN_READWRITE, &rc);
    // The first read plays back a journal; leaving the write-ahead log's mode moves the
    // log into the file.
    QStringList mode;
    if (rc == SQLITE_OK) rc = runAll(db, QStringLiteral("PRAGMA journal_mode=DELETE"), &mode);
    DbFileProbe result;
    if (rc != SQLITE_OK)
        result = fromResult(db, rc);
    else if (mode != QStringList{QStringLiteral("delete")})
        result = {DbFileState::Damaged, mode.join(QLatin1Char(' '))};
    else
        result = checkEveryPage(db);
    sqlite3_close_v2(db);
    if (played &&
        (result.state == DbFileState::Damaged || result.state == DbFileState::NotDatabase))
        result.state = DbFileState::JournalNotFitting;
    return result;
}

// The name a write-ahead log (or its index) found beside a file that keeps none is set
// aside under: its own with ".old" added, a number before that from the second on.
QString setAsideName(const QString& name, int n) {
    return name + (n > 1 ? QString::number(n) : QString()) + QStringLiteral(".old");
}

// Sets a write-ahead log that is not the file's own (and its index) aside under the
// first free name of setAsideName, while no connection holds the file: the name it took,
// or the reason it could not (InUse, StrayWriteAheadLog).
DbFileProbe setLogAside(const QString& file, const QString& log) {
    DatabaseFileHold hold(file);
    if (!hold.acquire())
        return {hold.busy() ? DbFileState::InUse : DbFileState::StrayWriteAheadLog, {}};
    const QString index = file + QStringLiteral("-shm");
    struct stat info;
    const bool indexFile =
        ::lstat(QFile::encodeName(index).constData(), &info) == 0 && S_ISREG(info.st_mode);
    for (int n = 1; n < 100; ++n) {
        const QString logAside = setAsideName(log, n);
        const QString indexAside = setAsideName(index, n);
        if (::lstat(QFile::encodeName(indexAside).constData(), &info) == 0) continue;
        const int moved = MoveFileToFreeName(log, logAside);
        if (moved == EEXIST) continue;
        if (moved != 0) return {DbFileState::StrayWriteAheadLog, FileWriteErrorText(moved, log)};
        // The index goes with its log; without it, no engine opening the file reads it.
        if (indexFile) MoveFileToFreeName(index, indexAside);
        DbFileProbe done;
        done.logFound = log;
        done.logSetAside = logAside;
        return done;
    }
    return {DbFileState::StrayWriteAheadLog, FileWriteErrorText(EEXIST, log)};
}

// Plays the journal beside the file (its real path, no link) on a copy of the pair made
// beside it, while no connection holds the file: JournalNotFitting when the copy is not
// whole afterwards, InUse when a connection holds the file; Sound otherwise (also when no
// copy can be made: the engine's own play-back then goes on as it always did).
DbFileProbe tryJournalOnCopy(const QString& file) {
    DatabaseFileHold hold(file);
    if (!hold.acquire() && hold.busy()) return {DbFileState::InUse, {}};
    TemporaryFile trial(file);
    if (!trial.create()) return {};
    const DbFileProbe played = ReadAsEngineInto(file, trial.path());
    if (played.state == DbFileState::JournalNotFitting) return played;
    return {};
}

// Why the journal beside the file (its real path, no link) may not be played back
// here; Sound when it may. A journal is never played into a file that another user
// keeps: his own run recovers it.
DbFileState whyNotRecoverable(const QString& file) {
    if (!isOwn(file)) return DbFileState::ForeignJournal;
    if (!MayWrite(file) || !MayWrite(QFileInfo(file).absolutePath()))
        return DbFileState::NoWriteRights;
    return DbFileState::Sound;
}

}  // namespace

bool MayWrite(const QString& path) {
    if (g_writeAccess) return g_writeAccess(path);
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

DbFileState PlayBackUnfinishedWrite(const QString& path) {
    if (const DbFileState refusal = whyNotRecoverable(path); refusal != DbFileState::Sound)
        return refusal;
    // Whatever else the engine finds in the file (no database at all, damage) is judged
    // by whoever opens it next: here only what stood beside it counts.
    return rollBackHotJournal(path).state == DbFileState::InUse ? DbFileState::InUse
                                                                : DbFileState::Sound;
}

EngineLeftovers EngineLeftoversBeside(const QString& file) {
    EngineLeftovers left;
    const QString journal = file + QStringLiteral("-journal");
    const QString log = file + QStringLiteral("-wal");
    if (HoldsWriteToPlayBack(journal, false)) left.journal = journal;
    // Even an empty log turns the engine to the log's mode, and to making its index.
    struct stat info;
    if (::lstat(QFile::encodeName(log).constData(), &info) == 0 && S_ISREG(info.st_mode))
        left.writeAheadLog = log;
    // The file format's write and read versions, 2 in the write-ahead log's mode.
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray header = f.read(20);
        left.walMode = header.size() == 20 && header[18] == 2 && header[19] == 2;
    }
    return left;
}

DbFileProbe ReadAsEngineInto(const QString& source, const QString& copy, QString* unreadable,
                             int* writeError) {
    const QString canonical = QFileInfo(source).canonicalFilePath();
    const QString file = canonical.isEmpty() ? source : canonical;
    const EngineLeftovers left = EngineLeftoversBeside(file);
    if (left.strayLog()) return {DbFileState::StrayWriteAheadLog, left.writeAheadLog};
    QList<QPair<QString, QString>> copies{{file, copy}};
    if (!left.journal.isEmpty()) copies.append({left.journal, copy + QStringLiteral("-journal")});
    if (left.walMode && !left.writeAheadLog.isEmpty())
        copies.append({left.writeAheadLog, copy + QStringLiteral("-wal")});
    for (const auto& [from, into] : copies) {
        const FileCopyFailure failure = CopyFileInto(from, into);
        if (failure.reading) {
            if (unreadable) *unreadable = from == file ? source : from;
            return {DbFileState::Unreadable, {}};
        }
        if (failure.error != 0) {
            if (writeError) *writeError = failure.error;
            return {DbFileState::Unreadable, FileWriteErrorText(failure.error, into)};
        }
    }
    const DbFileProbe header = readHeader(copy);
    const bool played = copies.size() > 1;
    // A file half written by the run that left its journal is judged once it is played.
    if (!header.ok() && !(played && header.state == DbFileState::Damaged)) return header;
    return settleCopy(copy, played);
}

void SetWriteAccessCheck(WriteAccessCheck check) { g_writeAccess = check; }

void SetOwnerCheck(OwnerCheck check) { g_ownerCheck = check; }

DbFileProbe ProbeDatabaseFile(const QString& path, bool forWriting, DbProbeDepth depth) {
    if (path.isEmpty()) return {DbFileState::Missing, {}};
    const QFileInfo info(path);
    if (!info.exists()) return {DbFileState::Missing, {}};
    if (info.isDir()) return {DbFileState::Folder, {}};
    if (!info.isFile()) return {DbFileState::NotDatabase, {}};
    // Through a link, the file is its target: the engine keeps the journal beside the
    // target, and the target is what is recovered, read and written.
    const QString canonical = info.canonicalFilePath();
    const QString file = canonical.isEmpty() ? path : canonical;
    // Before the engine looks beside the file.
    QString thing;
    const QString taken = EngineNameTaken(file, &thing);
    if (!taken.isEmpty()) return {DbFileState::EngineFileTaken, EngineNameTakenText(taken, thing)};

    // A journal beside the file means the run that wrote it last never closed it.
    const QString journalPath = file + QStringLiteral("-journal");
    const bool journal = QFileInfo::exists(journalPath);
    DbFileProbe probe = readHeader(file);
    const EngineLeftovers left = EngineLeftoversBeside(file);
    // A write-ahead log beside a file that keeps none is another copy's: the engine would
    // take its rows in place of the file's. Before any connection opens the file, it is
    // set aside (the user is told its new name), or the file is not opened.
    QString logFound;
    QString logSetAside;
    if (left.strayLog() && (probe.ok() || probe.state == DbFileState::Damaged)) {
        if (!forWriting || whyNotRecoverable(file) != DbFileState::Sound)
            return {DbFileState::StrayWriteAheadLog, left.writeAheadLog};
        const DbFileProbe aside = setLogAside(file, left.writeAheadLog);
        if (!aside.ok()) return aside;
        logFound = aside.logFound;
        logSetAside = aside.logSetAside;
    }
    const auto told = [&logFound, &logSetAside](DbFileProbe result) {
        result.logFound = logFound;
        result.logSetAside = logSetAside;
        return result;
    };
    // What the journal holds goes back into the file before the file is judged.
    const bool header = probe.ok() || probe.state == DbFileState::Damaged;
    if (journal && header && forWriting && QFileInfo(journalPath).size() > 0) {
        const DbFileState refusal = whyNotRecoverable(file);
        if (refusal == DbFileState::Sound) {
            // The engine cannot tell a journal of this file's own from another database's
            // left beside it (a copy put over the file after a crash): it is played back on
            // a copy of the pair first, and into the file only when that leaves it whole.
            if (!left.journal.isEmpty()) {
                const DbFileProbe trial = tryJournalOnCopy(file);
                if (trial.state == DbFileState::JournalNotFitting ||
                    trial.state == DbFileState::InUse)
                    return told(trial);
            }
            const DbFileProbe rolledBack = rollBackHotJournal(file);
            if (rolledBack.state == DbFileState::InUse) return told(rolledBack);
            probe = readHeader(file);
        } else {
            // Left as it is. The engine tells a journal still to be played back from
            // one a running writer keeps (the file is in use) or one already spent.
            const DbFileProbe pages = checkPages(file, false);
            if (pages.state == DbFileState::InUse) return told(pages);
            if (pages.state == DbFileState::NoWriteRights) return told({refusal, pages.detail});
        }
    }
    if (!probe.ok()) return told(probe);
    const bool everyPage = depth == DbProbeDepth::Whole || journal;
    probe = checkPages(file, everyPage);
    if (!probe.ok()) return told(probe);

    if (forWriting) {
        if (!MayWrite(file)) return told({DbFileState::ReadOnlyFile, {}});
        if (!MayWrite(QFileInfo(file).absolutePath()))
            return told({DbFileState::ReadOnlyFolder, {}});
        if (!DatabaseNameTooLongText(file).isEmpty()) return told({DbFileState::NameTooLong, {}});
    }
    return told({});
}
