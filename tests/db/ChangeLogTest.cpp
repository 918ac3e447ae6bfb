/*
 * Checks WriteLog, which appends one dated entry per call to the logger file in the program
 * folder. Once the file grows past the size limit it moves to logger_backup, and the next entry
 * starts a new log. The fixture calls SetLogSizeLimit(0) after each test so a limit set in one
 * test does not carry into the next. Entries are checked byte by byte through the kEntry pattern
 * and entrySize, and sparse files let the real threshold be reached without writing megabytes.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>

#include "db/ChangeLog.h"
#include "platform/Folders.h"
#include "support/BadFiles.h"
#include "support/TestSupport.h"

namespace {

class ChangeLogTest : public testing::Test {
protected:
    void TearDown() override { SetLogSizeLimit(0); }

    static QString logPath() { return TestFile(QStringLiteral("logger")); }
    static QString backupPath() { return TestFile(QStringLiteral("logger_backup")); }

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Bytes one entry takes: "dd.MM.yyyy (HH:mm:ss): " + text + "\n\r\n".
    static qint64 entrySize(const QString& text) { return 23 + text.toUtf8().size() + 3; }

    // A log of the given size, without writing its bytes.
    static void makeSparseLog(qint64 size) {
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
};

// Captures the date and the text of one entry; the tests also require each match to begin where
// the previous one ended, so any stray or torn byte breaks the chain.
const QRegularExpression kEntry(
    QStringLiteral("(\\d\\d\\.\\d\\d\\.\\d{4}) \\(\\d\\d:\\d\\d:\\d\\d\\): ([^\\n]*)\\n\\r\\n"));

}  // namespace

TEST_F(ChangeLogTest, FirstEntryCreatesTheLogInTheExactFormat) {
    // The dates are read on both sides of the writes because midnight may pass between them;
    // either day is accepted.
    const QDate before = QDate::currentDate();
    WriteLog(QStringLiteral("Открытие руководства"));
    WriteLog(QString());
    const QDate after = QDate::currentDate();

    const QString text = QString::fromUtf8(read(logPath()));
    QRegularExpressionMatchIterator it = kEntry.globalMatch(text);
    QStringList texts;
    qsizetype covered = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A gap between matches would mean bytes that are not part of any well-formed entry.
        EXPECT_EQ(m.capturedStart(), covered);
        covered = m.capturedEnd();
        const QDate day = QDate::fromString(m.captured(1), QStringLiteral("dd.MM.yyyy"));
        EXPECT_TRUE(day == before || day == after) << m.captured(1).toStdString();
        texts << m.captured(2);
    }
    // Nothing may trail the last entry, not even a partial one.
    EXPECT_EQ(covered, text.size()) << text.toStdString();
    EXPECT_EQ(texts, (QStringList{"Открытие руководства", ""}));
    EXPECT_EQ(QFileInfo(logPath()).size(),
              entrySize(QStringLiteral("Открытие руководства")) + entrySize(QString()));
    EXPECT_FALSE(QFile::exists(backupPath()));
    // What the users did is for the owner's eyes only.
    EXPECT_EQ(PermissionBits(logPath()), 0600);
}

TEST_F(ChangeLogTest, RotatesPastTheLimitAndStartsAnew) {
    WriteTestFile(backupPath(), "старая копия");
    // entrySize counts UTF-8 bytes: запись is six Cyrillic letters of two bytes each, so the entry
    // is 23 + 12 + 3 = 38 bytes and the limit is 76.
    const qint64 entry = entrySize(QStringLiteral("запись"));
    SetLogSizeLimit(2 * entry);  // two entries stay, the third goes over

    WriteLog(QStringLiteral("запись"));
    WriteLog(QStringLiteral("запись"));
    EXPECT_EQ(QFileInfo(logPath()).size(), 2 * entry);
    EXPECT_EQ(read(backupPath()), QByteArray("старая копия"));

    // The third entry takes the log to 114 bytes, past 76, so the whole log, that entry included,
    // replaces the old backup and no log file is left.
    WriteLog(QStringLiteral("запись"));
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(QFileInfo(backupPath()).size(), 3 * entry);

    // The next entry starts a fresh log holding only itself, and the backup stays as it was.
    WriteLog(QStringLiteral("новая"));
    EXPECT_EQ(QFileInfo(logPath()).size(), entrySize(QStringLiteral("новая")));
    EXPECT_TRUE(read(logPath()).endsWith("): новая\n\r\n"));
    EXPECT_EQ(QFileInfo(backupPath()).size(), 3 * entry);
}

TEST_F(ChangeLogTest, ReadOnlyBackupLeavesTheLogGrowing) {
    const QString backup = WriteTestFile(backupPath(), "не трогать");
    QFile::setPermissions(backup, QFile::ReadOwner);
    // With a limit of one byte every entry goes over, so only the read-only backup keeps rotation
    // from happening.
    SetLogSizeLimit(1);

    WriteLog(QStringLiteral("первая"));
    WriteLog(QStringLiteral("вторая"));

    EXPECT_EQ(QFileInfo(logPath()).size(),
              entrySize(QStringLiteral("первая")) + entrySize(QStringLiteral("вторая")));
    EXPECT_EQ(read(backupPath()), QByteArray("не трогать"));
    // Write permission is restored so the test files can be removed afterwards.
    QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
}

// The real threshold: 15 MB to two decimals, i.e. 15,733,882 bytes stay.
TEST_F(ChangeLogTest, FifteenMegabytesThreshold) {
    const QString text = QStringLiteral("Обновление программы");
    const struct {
        qint64 sizeAfter;
        bool rotated;
    } cases[] = {{15728640, false}, {15733882, false}, {15733883, true}};
    for (const auto& c : cases) {
        // Each case starts with neither file, so a backup from an earlier case cannot affect the
        // check.
        QFile::remove(logPath());
        QFile::remove(backupPath());
        // The log is sized so that adding this one entry brings it exactly to sizeAfter; 15728640
        // is 15 × 1024 × 1024 and stays, as does one byte short of the two-decimal threshold.
        makeSparseLog(c.sizeAfter - entrySize(text));
        WriteLog(text);
        EXPECT_EQ(QFile::exists(logPath()), !c.rotated) << c.sizeAfter;
        EXPECT_EQ(QFile::exists(backupPath()), c.rotated) << c.sizeAfter;
        const QString kept = c.rotated ? backupPath() : logPath();
        // When rotation happens, the backup keeps every byte, the new entry included.
        EXPECT_EQ(QFileInfo(kept).size(), c.sizeAfter);
    }
}

TEST_F(ChangeLogTest, EntriesWrittenAtOnceStayWhole) {
    constexpr int kPerThread = 200;
    auto writer = [](const QString& text) {
        for (int i = 0; i < kPerThread; ++i) WriteLog(text);
    };
    std::thread a(writer, QStringLiteral("первый поток"));
    std::thread b(writer, QStringLiteral("второй поток"));
    a.join();
    b.join();

    const QString text = QString::fromUtf8(read(logPath()));
    int first = 0;
    int second = 0;
    qsizetype covered = 0;
    QRegularExpressionMatchIterator it = kEntry.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // An interleaved write from the other thread would break the chain of matches, so the scan
        // stops at the first break.
        ASSERT_EQ(m.capturedStart(), covered);
        covered = m.capturedEnd();
        if (m.captured(2) == QStringLiteral("первый поток")) ++first;
        if (m.captured(2) == QStringLiteral("второй поток")) ++second;
    }
    EXPECT_EQ(covered, text.size());
    EXPECT_EQ(first, kPerThread);
    EXPECT_EQ(second, kPerThread);
}

TEST_F(ChangeLogTest, UnwritableFolderIsPassedOverSilently) {
    const QString notAFolder = WriteTestFile(QStringLiteral("файл"), "x");
    // The program folder is set to an ordinary file, so the log cannot be created inside it.
    SetProgramFolder(notAFolder);
    WriteLog(QStringLiteral("никуда"));
    // The folder is set back before the checks so that a failed assertion cannot leave later tests
    // writing to the file.
    SetProgramFolder(TestFolder());
    EXPECT_FALSE(QFile::exists(logPath()));
    // The file standing in for the folder must be left untouched.
    EXPECT_EQ(read(notAFolder), QByteArray("x"));
}
