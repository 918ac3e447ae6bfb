#include "platform/DatabaseProbe.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"

namespace {

WriteAccessCheck g_writeAccess = nullptr;

bool mayWrite(const QString& path) {
    if (g_writeAccess) return g_writeAccess(path);
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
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

// SQLite's quick integrity check on a read-only connection.
DbFileProbe quickCheck(const QString& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    DbFileProbe result;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 0);
        rc = sqlite3_create_collation(db, "RU", SQLITE_UTF8, nullptr, collateRu);
    }
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        QStringList findings;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            findings << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
            if (findings != QStringList{QStringLiteral("ok")})
                result = {DbFileState::Damaged, findings.mid(0, 3).join(QLatin1Char(' '))};
        }
    }
    if (rc != SQLITE_OK) result = fromResult(db, rc);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return result;
}

// A journal left by a run that stopped in the middle of a write: the engine rolls it
// back on the first read of a connection that may write; a read-only one refuses.
bool rollBackHotJournal(const QString& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 0);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

}  // namespace

void SetWriteAccessCheck(WriteAccessCheck check) { g_writeAccess = check; }

DbFileProbe ProbeDatabaseFile(const QString& path, bool forWriting) {
    if (path.isEmpty()) return {DbFileState::Missing, {}};
    const QFileInfo info(path);
    if (!info.exists()) return {DbFileState::Missing, {}};
    if (info.isDir()) return {DbFileState::Folder, {}};
    if (!info.isFile()) return {DbFileState::NotDatabase, {}};

    DbFileProbe probe = readHeader(path);
    if (!probe.ok()) return probe;
    probe = quickCheck(path);
    if ((probe.state == DbFileState::Damaged || probe.state == DbFileState::Unreadable) &&
        forWriting && mayWrite(path) && mayWrite(info.absolutePath()) &&
        QFileInfo::exists(path + QStringLiteral("-journal"))) {
        if (rollBackHotJournal(path)) probe = quickCheck(path);
    }
    if (!probe.ok()) return probe;

    if (forWriting) {
        if (!mayWrite(path)) return {DbFileState::ReadOnlyFile, {}};
        if (!mayWrite(info.absolutePath())) return {DbFileState::ReadOnlyFolder, {}};
    }
    return {};
}
