/*
 * Builds files that sit where a test database should be, each broken in one way, plus POSIX
 * helpers for sockets, permission bits, groups and running code as another user. Several makers
 * start from the bytes of a sound database and alter them, or edit a copy through the sqlite3 API,
 * then pass the result to WriteTestFile, which returns the path. The page-damaging makers locate a
 * page by its number and the page size and overwrite it with seeded noise, so every run damages it
 * the same way. The interrupted-write and write-ahead-log helpers capture the file and its side
 * files while the engine holds them open, then write those captures back once it has closed.
 */
#include "support/BadFiles.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/Database.h"
#include "support/TestSupport.h"

namespace {

// The same seed gives the same bytes on every run, so a damaged file comes out identical each
// time; each byte is drawn from 0..255.
QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = char(gen.bounded(256));
    return bytes;
}

// A missing or unreadable file yields an empty array rather than an error.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QString MakeZeroByteFile(const QString& name) { return WriteTestFile(name, QByteArray()); }

QString MakeRandomBytesFile(const QString& name) {
    // 64 KiB from a fixed seed, so the file is identical in every run.
    return WriteTestFile(name, randomBytes(64 * 1024, 7));
}

QString MakeTextFile(const QString& name) {
    // A short multi-line UTF-8 text repeated 300 times gives a large file that holds nothing but
    // text.
    return WriteTestFile(
        name,
        QStringLiteral("Список группы П-21\nИванов Иван\nПетров Петр\n").toUtf8().repeated(300));
}

QString MakeTruncatedCopy(const QString& sound, const QString& name) {
    const QByteArray bytes = readAll(sound);
    // The cut assumes 4096-byte pages instead of reading the header. A file of 10 pages keeps
    // 5*4096 bytes, and one of fewer than 4 pages keeps one page.
    const int pages = int(bytes.size() / 4096);
    return WriteTestFile(name, bytes.left(qMax(1, pages / 2) * 4096));
}

QString MakeCopyWithDamagedPage(const QString& sound, const QString& name, const QString& table) {
    // These defaults stay when the lookup fails, and rootPage 0 then marks the failure.
    int rootPage = 0;
    int pageSize = 4096;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(sound).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql =
            "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
            "WHERE name = '" +
            table.toUtf8() + "'";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            rootPage = sqlite3_column_int(st, 0);
            pageSize = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
    }
    // Page 1 is the schema's own page, so a root of 1 or less counts as not found. The error
    // message is read before the close so that it still describes this connection.
    if (rootPage <= 1)
        ADD_FAILURE() << "no root page of " << table.toStdString() << " in " << sound.toStdString()
                      << ": " << sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    QByteArray bytes = readAll(sound);
    // Pages are numbered from 1, so page N starts at (N-1)*pageSize. For example, root page 3 with
    // 4096-byte pages overwrites bytes 8192..12287.
    if (rootPage > 1) bytes.replace((rootPage - 1) * pageSize, pageSize, randomBytes(pageSize, 11));
    return WriteTestFile(name, bytes);
}

QString MakeCopyWithDamagedLastPage(const QString& sound, const QString& name) {
    QByteArray bytes = readAll(sound);
    // The page size is the big-endian 16-bit value at offset 16 of the SQLite header. For example,
    // bytes 0x10 0x00 give 4096.
    const int pageSize = (quint8(bytes.at(16)) << 8) | quint8(bytes.at(17));
    // The last pageSize bytes are replaced with noise from seed 13, and the file length stays the
    // same.
    bytes.replace(bytes.size() - pageSize, pageSize, randomBytes(pageSize, 13));
    return WriteTestFile(name, bytes);
}

QString MakeCopyWithIndexMissingRows(const QString& sound, const QString& name,
                                     const QString& index, int rows) {
    // The copy is written first and then edited in place, so the sound database is never touched.
    const QString path = WriteTestFile(name, readAll(sound));
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Runs a query and collects the first column of every row as text. A failed prepare gives an
    // empty list, which the check further down reports.
    const auto text = [db](const QByteArray& sql) {
        sqlite3_stmt* st = nullptr;
        QByteArrayList values;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                values << reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return values;
    };
    const QByteArray quoted = "'" + index.toUtf8() + "'";
    // The index's CREATE statement, or empty when no index of that name exists.
    const QByteArray definition =
        text("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = " + quoted).value(0);
    const QByteArray table =
        text("SELECT tbl_name FROM sqlite_master WHERE name = " + quoted).value(0);
    // The rowids of the first `rows` rows of the index's table, lowest first; these are the rows
    // the rebuilt index leaves out.
    const QByteArrayList left = text("SELECT rowid FROM \"" + table + "\" ORDER BY rowid LIMIT " +
                                     QByteArray::number(rows));
    // The index is made again without those rows, and its definition then claims them.
    const QByteArray sql = "DROP INDEX \"" + index.toUtf8() + "\";" + definition +
                           " WHERE rowid NOT IN (" + left.join(',') +
                           ");"
                           "PRAGMA writable_schema = ON;"
                           "UPDATE sqlite_master SET sql = '" +
                           QByteArray(definition).replace('\'', "''") + "' WHERE name = " + quoted +
                           ";";
    char* error = nullptr;
    // A failure is reported when the index is missing, when the table has fewer than `rows` rows,
    // or when any statement in the batch fails. The message from exec is preferred because it
    // names the statement that failed.
    if (definition.isEmpty() || left.size() != rows ||
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << "no index " << index.toStdString() << " with " << rows
                      << " rows to leave out: " << (error ? error : sqlite3_errmsg(db));
    // sqlite3_free accepts null, so this call is harmless when exec set no error.
    sqlite3_free(error);
    sqlite3_close_v2(db);
    return path;
}

QString MakeSoundDatabase(const QString& name) {
    const QString path = TestFile(name);
    // The parent folder is made first so that the new database has somewhere to go.
    QDir().mkpath(QFileInfo(path).path());
    DbError err;
    auto db = Database::create(path, &err);
    EXPECT_TRUE(db) << err.description.toStdString();
    // On failure the path is still returned, so the EXPECT above reports the problem instead of a
    // crash here.
    if (!db) return path;
    db->execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAIM TEXT(50))"));
    db->execute(QStringLiteral("CREATE INDEX T__NAIM ON T (NAIM)"));
    // A single transaction wraps all 2000 inserts. The index is filled as the rows go in, which
    // spreads both the table and the index over many pages.
    db->begin();
    for (int i = 0; i < 2000; ++i)
        db->execute(QStringLiteral("INSERT INTO T (NAIM) VALUES (?)"),
                    {QStringLiteral("Студент номер %1").arg(i)});
    db->commit();
    return path;
}

QString MakeForeignSqliteFile(const QString& name) {
    const QString path = TestFile(name);
    // Removing the file first means sqlite creates a new one instead of adding the table to a file
    // left by an earlier run.
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                 "INSERT INTO notes (body) VALUES ('купить мел'), ('позвонить в деканат');",
                 nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return path;
}

void LeaveInterruptedWrite(const QString& path, const QString& sql) {
    QByteArray file;
    QByteArray journal;
    {
        DbError err;
        auto db = Database::open(path, false, &err);
        ASSERT_TRUE(db) << err.description.toStdString();
        // A cache of one page writes the changed pages into the file as they come.
        ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA cache_size=1")));
        ASSERT_TRUE(db->begin());
        ASSERT_TRUE(db->execute(sql)) << db->lastError().description.toStdString();
        // Read while the transaction is still open, so the file already holds the changed pages
        // and the journal holds the old ones.
        file = readAll(path);
        journal = readAll(path + QStringLiteral("-journal"));
        // The rollback and the end of this block close the engine; only after that are the
        // captures written over what it left behind.
        db->rollback();
    }
    // Synced before the first page went into the file: a journal the engine plays back.
    ASSERT_EQ(journal.left(8).toHex(), QByteArray("d9d505f920a163d7"))
        << "the write did not reach the file";
    // ASSERT_* returns early from this void function, so a failed check leaves the files exactly
    // as the rollback left them.
    WriteTestFile(path, file);
    WriteTestFile(path + QStringLiteral("-journal"), journal);
}

void LeaveWriteAheadLog(const QString& path, const QString& sql) {
    QByteArray file;
    QByteArray log;
    QByteArray index;
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    // Written into the log and left there: nothing moves it into the file until the close.
    const QByteArray statements =
        "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + sql.toUtf8() + ';';
    // The journal mode and the autocheckpoint setting apply only to this raw connection.
    const int rc = sqlite3_exec(db, statements.constData(), nullptr, nullptr, nullptr);
    // EXPECT rather than ASSERT, so the files are still captured; the empty-log assertion below
    // then decides the outcome.
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db);
    file = readAll(path);
    log = readAll(path + QStringLiteral("-wal"));
    index = readAll(path + QStringLiteral("-shm"));
    sqlite3_close_v2(db);
    ASSERT_FALSE(log.isEmpty()) << "nothing in the write-ahead log";
    // Writing the captures back restores the log and its index as they were before the close.
    WriteTestFile(path, file);
    WriteTestFile(path + QStringLiteral("-wal"), log);
    WriteTestFile(path + QStringLiteral("-shm"), index);
}

bool MakeSocketAt(const QString& path) {
    // SOCK_CLOEXEC keeps the descriptor out of any child process a test forks.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    bool bound = false;
    // sun_path must keep a terminating zero, which the {} initialisation provides, so the name
    // must be strictly shorter than the field. Longer paths return false without binding.
    if (size_t(name.size()) < sizeof address.sun_path) {
        std::copy(name.begin(), name.end(), address.sun_path);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ::close(fd);
    return bound;
}

int PermissionBits(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // Masks off the file type and keeps the permission, setuid, setgid and sticky bits. For
    // example, a 0640 file gives 416.
    return int(st.st_mode & 07777);
}

bool RunningAsRoot() { return ::geteuid() == 0; }

std::optional<unsigned> AnotherGroupOfTheUser() {
    if (RunningAsRoot()) {
        const struct group* users = ::getgrnam("users");
        // Root may give a file any group, so "users" is used when it differs from root's effective
        // group; otherwise the fixed fallback 4242 is used.
        return users && users->gr_gid != ::getegid() ? users->gr_gid : 4242u;
    }
    gid_t groups[256];
    // getgroups returns -1 on error, which skips the loop. Otherwise the first group that differs
    // from the effective group is returned.
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid()) return groups[i];
    return std::nullopt;
}

std::optional<int> RunAsNobody(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // The supplementary groups and the gid are dropped before the uid, because after setuid
        // the child could no longer change them. Exit code 100 marks that failure.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0)
            ::_exit(100);
        ::_exit(fn());
    }
    int status = 0;
    // Any code of 100 or above, including the 100 set above, counts as failure; that is why fn
    // must return 0..99.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) >= 100)
        return std::nullopt;
    return WEXITSTATUS(status);
}
