/*
 * Builds, beside a closed test database file, the files SQLite leaves after a crash or a copy made
 * by hand, and reads what the file then holds. LeaveBeside makes each leftover either on the file
 * itself or on a copy beside it, whose leftover is renamed to the file's names. It returns the
 * student count a correct reading gives. studentsIn counts SPSTUD straight through sqlite3;
 * StudentsAsTheEngineReads does so on a private copy, and FilesAt hashes the real files, so a test
 * can show they stayed as they were. The Expected functions build the message texts the tests
 * compare with.
 */
#include "support/EngineLeftovers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Database.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// The endings SQLite gives its rollback journal, write-ahead log and shared-memory index beside a
// database file.
const QStringList kEngineEndings{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                 QStringLiteral("-shm")};

// Counts the SPSTUD rows matching `where` (default "1", every row), pasted into the SQL as given;
// -1 when open, prepare or step fails. The file is opened read-write so that SQLite can roll back
// a hot journal or read a log it finds beside it.
qint64 studentsIn(const QString& path, const char* where = "1") {
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*) FROM SPSTUD WHERE ") + where;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        // Finalize and close both accept a null handle, so they run even after a failed prepare or
        // open.
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return n;
}

// A copy of the file at path beside it under another name, with nothing beside it.
QString copyBeside(const QString& path, const QString& name) {
    const QString copy = QFileInfo(path).absoluteDir().filePath(name);
    // QFile::copy does not overwrite, so a copy left from an earlier call is removed first.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(path, copy));
    // The copy gets owner read and write, so the engine can write to it whatever rights the source
    // had.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

}  // namespace

// A fixed order for parameterised tests; AnotherCopysLog is listed under the name
// "AnotherCopysWriteAheadLog".
const std::vector<LeftoverRow>& Leftovers() {
    static const std::vector<LeftoverRow> rows{
        {Leftover::OwnJournal, "OwnJournal"},
        {Leftover::AnotherDatabasesJournal, "AnotherDatabasesJournal"},
        {Leftover::OwnWriteAheadLog, "OwnWriteAheadLog"},
        {Leftover::AnotherCopysLog, "AnotherCopysWriteAheadLog"},
    };
    return rows;
}

bool LeftoverIsOwn(Leftover leftover) {
    return leftover == Leftover::OwnJournal || leftover == Leftover::OwnWriteAheadLog;
}

QString LeftoverFile(Leftover leftover, const QString& path) {
    // Both journal kinds end in "-journal", and both log kinds in "-wal".
    const bool journal =
        leftover == Leftover::OwnJournal || leftover == Leftover::AnotherDatabasesJournal;
    return path + (journal ? QStringLiteral("-journal") : QStringLiteral("-wal"));
}

qint64 LeaveBeside(Leftover leftover, const QString& path) {
    // Counted before any change: this is what the file holds when a journal is rolled back or a
    // foreign leftover is ignored.
    const qint64 all = studentsIn(path);
    switch (leftover) {
        case Leftover::OwnJournal:
            // Rolled back when played: every student is there.
            LeaveInterruptedWrite(path, QStringLiteral("DELETE FROM SPSTUD WHERE ID % 2 = 0"));
            return all;
        case Leftover::AnotherDatabasesJournal: {
            // The same college's database after a term's work (many more students), whose
            // write a kill cut short; the file is a backup of it from before that work.
            const QString later = copyBeside(path, QStringLiteral("later.mdb"));
            {
                DbError err;
                std::unique_ptr<Database> db = Database::open(later, false, &err);
                EXPECT_TRUE(db) << err.description.toStdString();
                if (db) {
                    // Adds 500 students in one statement, counting 1 to 500 with a recursive
                    // query, so that later.mdb no longer matches the backup at path.
                    EXPECT_TRUE(db->execute(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < 500) INSERT INTO SPSTUD (FAM, IM, IDG) SELECT 'Новый ' || i, "
                        "'Студент', 1 FROM n")));
                }
            }
            // This cut write's journal belongs to later.mdb; renamed to path's name, it stands
            // beside a file it was not written for.
            LeaveInterruptedWrite(later, QStringLiteral("DELETE FROM SPSTUD WHERE ID % 3 = 0"));
            EXPECT_TRUE(QFile::rename(later + QStringLiteral("-journal"),
                                      path + QStringLiteral("-journal")));
            QFile::remove(later);
            // The foreign journal must not be played in, so the count from before is the right
            // one.
            return all;
        }
        case Leftover::OwnWriteAheadLog: {
            // With the log played in, only students with ID up to 50 remain, so that count is
            // taken before the log is written.
            const qint64 kept = studentsIn(path, "ID <= 50");
            LeaveWriteAheadLog(path, QStringLiteral("DELETE FROM SPSTUD WHERE ID > 50"));
            return kept;
        }
        case Leftover::AnotherCopysLog: {
            // Another copy of the file whose students were cut to ten and renamed.
            const QString other = copyBeside(path, QStringLiteral("other copy.mdb"));
            // Both statements go into the copy's log; its -wal and -shm are then renamed to path's
            // names.
            LeaveWriteAheadLog(other, QStringLiteral("DELETE FROM SPSTUD WHERE ID > 10; UPDATE "
                                                     "SPSTUD SET FAM = 'Чужой ' || ID"));
            for (const QString& ending : {QStringLiteral("-wal"), QStringLiteral("-shm")})
                EXPECT_TRUE(QFile::rename(other + ending, path + ending));
            QFile::remove(other);
            return all;
        }
    }
    // Reached only for a value outside the four enumerators, since every case returns.
    return all;
}

// The empty ending puts the database file itself first. Missing files are left out, so a file that
// appears or disappears changes the map.
QMap<QString, QByteArray> FilesAt(const QString& path) {
    QMap<QString, QByteArray> files;
    for (const QString& ending : QStringList{QString()} + kEngineEndings)
        if (QFileInfo(path + ending).isFile()) files[path + ending] = FileHash(path + ending);
    return files;
}

qint64 StudentsAsTheEngineReads(const QString& path) {
    // A fresh folder each call, removed again afterwards, so nothing from an earlier reading
    // remains and nothing at path is touched.
    const QString folder = TestFile(QStringLiteral("engine's reading"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QStringLiteral("copy.mdb"));
    for (const QString& ending : QStringList{QString()} + kEngineEndings)
        if (QFileInfo(path + ending).isFile()) QFile::copy(path + ending, copy + ending);
    const qint64 n = studentsIn(copy);
    QDir(folder).removeRecursively();
    return n;
}

bool HeaderSaysWriteAheadLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = f.read(20);
    // In the SQLite file header, bytes 18 and 19 are the write and read format versions, and 2 in
    // both marks WAL mode; a file shorter than 20 bytes gives false.
    return header.size() == 20 && header[18] == 2 && header[19] == 2;
}

// The refusal of a file beside which another database's journal stands.
QString ExpectedJournalNotFitting(const QString& path) {
    // The path appears twice: once as the file and once, with "-journal" appended, as the
    // journal's name.
    return QStringLiteral("Файл базы данных ") + path +
           QStringLiteral(" открыть нельзя: рядом с ним находится журнал незавершенной записи ") +
           path +
           QStringLiteral(
               "-journal, который не подходит к этому файлу (примененный к копии файла, журнал "
               "повреждает базу данных). Файл и журнал оставлены без изменений. Если файл был "
               "заменен другой копией базы данных, перенесите журнал в другую папку.");
}

// What the user is told of another copy's write-ahead log set aside beside the file.
QString ExpectedLogSetAside(const QString& path) {
    // The text names path with "-wal.old" as the name the foreign log was kept under.
    return QStringLiteral("Рядом с файлом базы данных ") + path +
           QStringLiteral(" находился журнал упреждающей записи ") + path +
           QStringLiteral(
               "-wal, который не относится к этому файлу. Журнал не применен к базе данных и "
               "сохранен под именем ") +
           path + QStringLiteral("-wal.old.");
}

// The refusal of a file beside which another copy's write-ahead log stands, where it is
// only read.
QString ExpectedStrayLog(const QString& path) {
    return QStringLiteral("Файл базы данных ") + path +
           QStringLiteral(" открыть нельзя: рядом с ним находится журнал упреждающей записи ") +
           path +
           QStringLiteral(
               "-wal, который не относится к этому файлу. Файл и журнал оставлены без "
               "изменений. Перенесите журнал в другую папку.");
}

// What stops the reading of a source beside which a journal of an unfinished write
// stands.
QString ExpectedUnfinishedWrite(const QString& path) {
    return QStringLiteral("Файл базы данных ") + path +
           QStringLiteral(" прочитать нельзя: рядом с ним находится журнал незавершенной записи ") +
           path +
           QStringLiteral(
               "-journal (запись в файл была прервана). Файл и журнал оставлены без "
               "изменений.");
}
