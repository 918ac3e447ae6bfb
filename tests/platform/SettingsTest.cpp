#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "platform/Folders.h"
#include "platform/Settings.h"
#include "support/BadFiles.h"
#include "support/FifoWatchdog.h"
#include "support/TestSupport.h"

namespace {

QString settingsFile() { return TestFile(QStringLiteral("tessora.ini")); }

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every test must start with an empty store in a folder no other test has used.
void expectFreshStore() {
    static QSet<QString> seenFolders;
    EXPECT_FALSE(seenFolders.contains(TestFolder())) << TestFolder().toStdString();
    seenFolders.insert(TestFolder());

    EXPECT_EQ(GetSetting(QStringLiteral("Проверка"), QStringLiteral("Ключ"), QStringLiteral("нет")),
              QStringLiteral("нет"));
    QSettings raw(settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(raw.allKeys().isEmpty());
}

}  // namespace

// ---- settings store ----

// The two tests below write the same key; whichever runs second sees it only if the
// stores are shared between tests.
TEST(SettingsIsolationTest, FirstTestStartsEmpty) {
    expectFreshStore();
    SaveSetting(QStringLiteral("Проверка"), QStringLiteral("Ключ"), QStringLiteral("первый"));
}

TEST(SettingsIsolationTest, SecondTestStartsEmpty) {
    expectFreshStore();
    SaveSetting(QStringLiteral("Проверка"), QStringLiteral("Ключ"), QStringLiteral("второй"));
}

TEST(SettingsTest, RoundTripsAndIsWrittenAtOnce) {
    expectFreshStore();
    const struct {
        QString section, key, value;
    } cases[] = {
        {QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("Иванова М.П.")},
        {QStringLiteral("Настройки"), QStringLiteral("Последняя база"),
         QStringLiteral("/home/уч/Базы/колледж №1.db")},
        {QStringLiteral("User"), QStringLiteral("Список"),
         QStringLiteral("Иванов, Петров, Сидоров")},
        {QStringLiteral("mail"), QStringLiteral("server"), QStringLiteral("smtp.example.ru:465")},
        {QStringLiteral("Разное"), QStringLiteral("Знаки"),
         QStringLiteral("a=b; #не комментарий \"кавычки\" \\ обратная")},
        {QStringLiteral("Разное"), QStringLiteral("Пробелы"), QStringLiteral("  с краёв  ")},
        {QStringLiteral("Разное"), QStringLiteral("Строки"), QStringLiteral("первая\nвторая")},
        {QStringLiteral("Разное"), QStringLiteral("Пусто"), QString()},
        {QStringLiteral("Разное"), QStringLiteral("Число"), QStringLiteral("007")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.section + "/" + c.key).toStdString());
        SaveSetting(c.section, c.key, c.value);
        EXPECT_EQ(GetSetting(c.section, c.key, QStringLiteral("по умолчанию")), c.value);
    }
    // Read back from the file itself, as the next run of the program would.
    QSettings raw(settingsFile(), QSettings::IniFormat);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.section + "/" + c.key).toStdString());
        EXPECT_EQ(raw.value(c.section + "/" + c.key).toString(), c.value);
    }
    EXPECT_TRUE(raw.childGroups().contains(QStringLiteral("Настройки")));
}

TEST(SettingsTest, TheFileIsPrivateAndAFailedWriteIsToldAndNotKept) {
    ASSERT_TRUE(SaveSetting(QStringLiteral("Settings"), QStringLiteral("Пароль"),
                            QStringLiteral("зашифровано")));
    EXPECT_EQ(PermissionBits(settingsFile()), 0600);
    // Written again, it stays private.
    ASSERT_TRUE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("a")));
    EXPECT_EQ(PermissionBits(settingsFile()), 0600);

    // A new folder for the store is made private too.
    SetSettingsFile(TestFile(QStringLiteral("config/tessora/tessora.ini")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("b")));
    EXPECT_EQ(PermissionBits(TestFile(QStringLiteral("config/tessora"))), 0700);
    EXPECT_EQ(PermissionBits(TestFile(QStringLiteral("config/tessora/tessora.ini"))), 0600);

    // A store whose folder is a plain file cannot be written, not even by root.
    WriteTestFile(QStringLiteral("blocked"), "x");
    SetSettingsFile(TestFile(QStringLiteral("blocked/tessora.ini")));
    EXPECT_FALSE(SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("c")));
    EXPECT_FALSE(SaveSettings(QStringLiteral("Settings"),
                              {{QStringLiteral("Логин"), QStringLiteral("d")},
                               {QStringLiteral("Пароль"), QStringLiteral("e")}}));
    // What was not stored is not read back in this run either.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("нет")),
              QStringLiteral("нет"));
    EXPECT_EQ(
        GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("нет")),
        QStringLiteral("нет"));
    EXPECT_TRUE(
        SettingsWriteFailureText().contains(TestFile(QStringLiteral("blocked/tessora.ini"))));
    SetSettingsFile(settingsFile());
}

TEST(SettingsTest, DefaultWhenMissingAndSectionsAreSeparate) {
    expectFreshStore();
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин")), QString());
    EXPECT_EQ(
        GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("гость")),
        QStringLiteral("гость"));

    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("admin"));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("Логин"), QStringLiteral("гость")),
              QStringLiteral("гость"));
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("Пароль"), QStringLiteral("-")),
              QStringLiteral("-"));

    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("учитель"));
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин")),
              QStringLiteral("учитель"));
}

TEST(SettingsTest, DeleteSetting) {
    expectFreshStore();
    const QString s1 = QStringLiteral("Настройки");
    const QString s2 = QStringLiteral("Окно");
    SaveSetting(s1, QStringLiteral("Логин"), QStringLiteral("a"));
    SaveSetting(s1, QStringLiteral("Месяц"), QStringLiteral("9"));
    SaveSetting(s2, QStringLiteral("Логин"), QStringLiteral("b"));

    DeleteSetting(s1, QStringLiteral("Логин"));
    DeleteSetting(s1, QStringLiteral("Нет такого"));  // harmless
    EXPECT_EQ(GetSetting(s1, QStringLiteral("Логин"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(GetSetting(s1, QStringLiteral("Месяц")), QStringLiteral("9"));
    EXPECT_EQ(GetSetting(s2, QStringLiteral("Логин")), QStringLiteral("b"));
    EXPECT_FALSE(QSettings(settingsFile(), QSettings::IniFormat).contains(s1 + "/Логин"));

    // An empty key takes the whole section; an empty section takes nothing.
    DeleteSetting(s1, QString());
    EXPECT_EQ(GetSetting(s1, QStringLiteral("Месяц"), QStringLiteral("x")), QStringLiteral("x"));
    DeleteSetting(QString(), QString());
    EXPECT_EQ(GetSetting(s2, QStringLiteral("Логин")), QStringLiteral("b"));
}

TEST(SettingsTest, FollowsTheChosenFile) {
    expectFreshStore();
    const QString other = TestFile(QStringLiteral("другой/настройки.ini"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("основной"));
    SetSettingsFile(other);
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("-")),
              QStringLiteral("-"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Логин"), QStringLiteral("другой"));
    EXPECT_TRUE(QFileInfo::exists(other));
    SetSettingsFile(settingsFile());
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("Логин")),
              QStringLiteral("основной"));
}

// Where the store lives is known without opening it (which reads the file): the file the
// store itself names, for a file of the test's own and for the user's store.
TEST(SettingsTest, ItsPlaceIsKnownWithoutReadingIt) {
    expectFreshStore();
    EXPECT_EQ(SettingsFileLocation(), SettingsFilePath());
    SetSettingsFile(QString());
    EXPECT_EQ(SettingsFileLocation(), SettingsFilePath());
    EXPECT_TRUE(SettingsFileLocation().endsWith(QStringLiteral("/tessora/tessora.conf")))
        << SettingsFileLocation().toStdString();
    SetSettingsFile(settingsFile());
}

// What the start finds of the settings file: a file it cannot read is told apart from
// one of an earlier run (every run writes its section "User" first) and from none.
TEST(SettingsTest, AFileThatCannotBeReadIsToldApartFromASoundOneAndFromNone) {
    expectFreshStore();
    const struct {
        const char* name;
        std::optional<QByteArray> content;  // nothing: no file
        SettingsFileState expected;
    } cases[] = {
        {"no file", std::nullopt, SettingsFileState::Missing},
        {"an earlier run's",
         QByteArray("[Settings]\nMainLeft=1200\n\n[User]\nAppClose=0\nBD=/x/"
                    "tess0.mdb\nPassw=$pbkdf2$abc\n"),
         SettingsFileState::Sound},
        {"its section User only", QByteArray("[User]\nBD=/x/tess0.mdb\n"),
         SettingsFileState::Sound},
        {"empty", QByteArray(), SettingsFileState::Unreadable},
        {"blank lines", QByteArray("\n\n  \n"), SettingsFileState::Unreadable},
        {"cut in its first section", QByteArray("[Settings]\nMainLeft=1200\nTool0=tr"),
         SettingsFileState::Unreadable},
        {"cut after the heading of User", QByteArray("[Settings]\nMainLeft=1200\n\n[User]\n"),
         SettingsFileState::Unreadable},
        {"cut in the middle of a line", QByteArray("[Settings]\nMainLeft=1200\n\n[User]\nAppCl"),
         SettingsFileState::Unreadable},
        {"random bytes", contentOf(MakeRandomBytesFile(QStringLiteral("random.bin"))),
         SettingsFileState::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsFile());
        if (c.content) WriteTestFile(settingsFile(), *c.content);
        EXPECT_EQ(int(LookAtSettingsFile()), int(c.expected));
    }
}

// A file this program wrote is told from one cut short after any of its lines: it opens
// and ends with lines of the program's own, which the store reads past. What an editor
// may do to a whole file (a byte-order mark, Windows line ends, comments and blank
// lines) leaves it sound, and so does writing it again.
TEST(SettingsTest, AFileCutAfterAnyOfItsLinesIsToldFromAWholeOne) {
    expectFreshStore();
    ASSERT_TRUE(SaveSettings(QStringLiteral("Settings"),
                             {{QStringLiteral("MainLeft"), QStringLiteral("1200")}}));
    ASSERT_TRUE(SaveSettings(QStringLiteral("User"),
                             {{QStringLiteral("AppClose"), QStringLiteral("0")},
                              {QStringLiteral("BD"), QStringLiteral("/x/tess0.mdb")},
                              {QStringLiteral("Passw"), QStringLiteral("x")}}));
    const QByteArray whole = contentOf(settingsFile());
    EXPECT_EQ(LookAtSettingsFile(), SettingsFileState::Sound);
    const QList<QByteArray> lines = whole.split('\n');
    ASSERT_GE(lines.size(), 4);
    QByteArray withCrLf = whole;
    withCrLf.replace("\n", "\r\n");
    QByteArray commented = whole;
    commented.insert(whole.indexOf("[User]"), "; mine\n\n; also mine\n");
    const struct {
        const char* name;
        QByteArray content;
        SettingsFileState expected;
    } edited[] = {
        {"with a byte-order mark", "\xEF\xBB\xBF" + whole, SettingsFileState::Sound},
        {"with Windows line ends", withCrLf, SettingsFileState::Sound},
        {"with comments and blank lines", commented, SettingsFileState::Sound},
        {"with blank lines after its end", whole + "\n  \n", SettingsFileState::Sound},
        {"without its last line end", whole.chopped(1), SettingsFileState::Sound},
        {"its last line cut", whole.chopped(3), SettingsFileState::CutShort},
        {"its closing line zeroed",
         whole.left(whole.indexOf("; Тессора: конец")) + QByteArray(64, '\0'),
         SettingsFileState::CutShort},
    };
    for (const auto& c : edited) {
        SCOPED_TRACE(c.name);
        WriteTestFile(settingsFile(), c.content);
        EXPECT_EQ(int(LookAtSettingsFile()), int(c.expected));
    }
    // Cut after each whole line that leaves its section "User": every one but the last.
    for (qsizetype end = whole.indexOf("[User]"); end >= 0 && end < whole.size() - 1;
         end = whole.indexOf('\n', end + 1)) {
        const QByteArray cut = whole.left(end + 1);
        SCOPED_TRACE(cut.toStdString());
        WriteTestFile(settingsFile(), cut);
        const SettingsFileState state = LookAtSettingsFile();
        EXPECT_TRUE(state == SettingsFileState::CutShort || state == SettingsFileState::Unreadable)
            << int(state);
    }
    // Written again, an edited file is whole again.
    WriteTestFile(settingsFile(), commented);
    ASSERT_TRUE(
        SaveSetting(QStringLiteral("User"), QStringLiteral("AppClose"), QStringLiteral("1")));
    EXPECT_EQ(LookAtSettingsFile(), SettingsFileState::Sound);
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("BD")),
              QStringLiteral("/x/tess0.mdb"));
    EXPECT_EQ(PermissionBits(settingsFile()), 0600);
    EXPECT_TRUE(contentOf(settingsFile()).startsWith(lines.first() + '\n'));
}

// What the user or another program appends after the closing line leaves the file whole:
// the store reads it as any line (a key goes to the last section), and what the file held
// before is all there.
TEST(SettingsTest, WhateverFollowsTheClosingLineIsReadAsAnyLine) {
    expectFreshStore();
    ASSERT_TRUE(SaveSettings(QStringLiteral("Settings"),
                             {{QStringLiteral("MainLeft"), QStringLiteral("1200")}}));
    ASSERT_TRUE(SaveSettings(QStringLiteral("User"),
                             {{QStringLiteral("BD"), QStringLiteral("/x/tess0.mdb")},
                              {QStringLiteral("Passw"), QStringLiteral("x")}}));
    const QByteArray whole = contentOf(settingsFile());
    ASSERT_TRUE(whole.endsWith("; Тессора: конец настроек\n"));
    const struct {
        const char* name;
        QByteArray appended;
        const char* section;  // where the store reads the key appended
        const char* key;
        const char* value;
    } cases[] = {
        {"a key", "IsOurHelp=0\n", "User", "IsOurHelp", "0"},
        {"a key without a line end", "IsOurHelp=0", "User", "IsOurHelp", "0"},
        {"a comment", "; mine\n", nullptr, nullptr, nullptr},
        {"a section", "[Mine]\nX=1\n", "Mine", "X", "1"},
        {"a no-break space", "\xC2\xA0\n", nullptr, nullptr, nullptr},
        {"a no-break space without a line end", "\xC2\xA0", nullptr, nullptr, nullptr},
        {"Windows line ends", "\r\nIsOurHelp=0\r\n", "User", "IsOurHelp", "0"},
        {"a long line", QByteArray(5000, 'x') + "=1\n", nullptr, nullptr, nullptr},
        {"the closing line again", "; Тессора: конец настроек\nIsOurHelp=0\n", "User", "IsOurHelp",
         "0"},
        {"zero bytes", QByteArray(64, '\0'), nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile(settingsFile(), whole + c.appended);
        EXPECT_EQ(int(LookAtSettingsFile()), int(SettingsFileState::Sound));
        EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("BD")),
                  QStringLiteral("/x/tess0.mdb"));
        EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("Passw")), QStringLiteral("x"));
        if (c.key) {
            EXPECT_EQ(GetSetting(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                      QString::fromUtf8(c.value));
        }
    }
    // Without its closing line, what follows the last whole line is no end of the file.
    WriteTestFile(settingsFile(), whole.left(whole.indexOf("; Тессора: конец")) + "IsOurHelp=0\n");
    EXPECT_EQ(int(LookAtSettingsFile()), int(SettingsFileState::CutShort));
}

// A settings file that cannot be read is kept under a name of its own, whole, and never
// over a file of that name.
TEST(SettingsTest, ADamagedFileIsSetAsideWholeAndNeverOverAnotherFile) {
    expectFreshStore();
    const QByteArray garbage("\x01\x02 not settings \xff");
    WriteTestFile(settingsFile(), garbage);
    const QString aside = DamagedSettingsFileName();
    EXPECT_TRUE(aside.startsWith(settingsFile() + QStringLiteral(".damaged-")))
        << aside.toStdString();
    const QString taken = TestFile(QStringLiteral("taken"));
    WriteTestFile(taken, "another file");
    EXPECT_EQ(SetSettingsFileAside(taken), EEXIST);
    EXPECT_EQ(contentOf(taken), QByteArray("another file"));
    EXPECT_EQ(contentOf(settingsFile()), garbage);

    EXPECT_EQ(SetSettingsFileAside(aside), 0);
    EXPECT_EQ(contentOf(aside), garbage);
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
    EXPECT_EQ(LookAtSettingsFile(), SettingsFileState::Missing);
    // The store starts anew, with nothing of the damaged file.
    EXPECT_TRUE(
        SaveSetting(QStringLiteral("User"), QStringLiteral("AppClose"), QStringLiteral("1")));
    EXPECT_EQ(LookAtSettingsFile(), SettingsFileState::Sound);
}

// Every write of the store takes a lock beside its file, a file of the lock's own. Anything
// else under that name (a link even to a file) the lock would wait on for ever, or remove
// as a lock left behind: no write is made, none waits, the values stay as the file holds
// them, and what stands there is left as it was.
TEST(SettingsTest, AnythingButAFileUnderTheLocksNameStopsEveryWriteAtOnce) {
    expectFreshStore();
    const QString lock = SettingsLockLocation();
    EXPECT_EQ(lock, settingsFile() + QStringLiteral(".lock"));
    const QString elsewhere = TestFile(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const auto fifoAt = [](const QString& at) {
        return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    };
    const auto linkTo = [&elsewhere](const char* name, const std::function<bool(QString)>& make) {
        return [&elsewhere, name, make](const QString& at) {
            const QString led = JoinPath(elsewhere, QString::fromUtf8(name));
            return make(led) && QFile::link(led, at);
        };
    };
    const auto folderAt = [](const QString& at) { return QDir().mkpath(at); };
    const auto fileAt = [](const QString& at) { return !WriteTestFile(at, "a file").isEmpty(); };
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        bool fifo;  // a FIFO is there, or where the link leads
    } kinds[] = {
        {"a FIFO", fifoAt, true},
        {"a folder", folderAt, false},
        {"a socket", [](const QString& at) { return MakeSocketAt(at); }, false},
        {"a link to a FIFO", linkTo("fifo", fifoAt), true},
        {"a link to a folder", linkTo("folder", folderAt), false},
        {"a link to a file", linkTo("file", fileAt), false},
        {"a link to nothing",
         [&](const QString& at) {
             return QFile::link(JoinPath(elsewhere, QStringLiteral("nothing")), at);
         },
         false},
    };
    const QString section = QStringLiteral("User");
    const struct {
        const char* name;
        std::function<bool()> write;
    } writes[] = {
        {"a value",
         [&] { return SaveSetting(section, QStringLiteral("BD"), QStringLiteral("x")); }},
        {"values together",
         [&] {
             return SaveSettings(section, {{QStringLiteral("BD"), QStringLiteral("y")},
                                           {QStringLiteral("Новый"), QStringLiteral("z")}});
         }},
        {"a value deleted", [&] { return DeleteSetting(section, QStringLiteral("BD")); }},
        {"a section deleted", [&] { return DeleteSetting(section, QString()); }},
    };
    ASSERT_TRUE(SaveSetting(section, QStringLiteral("BD"), QStringLiteral("/data/college.mdb")));
    const QByteArray written = contentOf(settingsFile());
    constexpr std::chrono::seconds kBound(3);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.make(lock));
        struct stat before;
        ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &before), 0);
        for (const auto& write : writes) {
            SCOPED_TRACE(write.name);
            const QString fifo = kind.fifo ? QFileInfo(lock).canonicalFilePath() : QString();
            std::optional<FifoWatchdog> watchdog;
            if (kind.fifo) watchdog.emplace(fifo, kBound);
            auto done = std::async(std::launch::async, write.write);
            if (done.wait_for(kBound) != std::future_status::ready) {
                ADD_FAILURE() << "the write waited on what stands under the lock's name";
                // Whatever it waits on goes (a FIFO opened from both ends where it is now),
                // so that the test ends.
                const QString moved = lock + QStringLiteral(".moved");
                QFile::rename(lock, moved);
                if (kind.fifo && fifo == lock) watchdog.emplace(moved, std::chrono::seconds(0));
            }
            EXPECT_FALSE(done.get());
            if (watchdog) watchdog->stop();
            EXPECT_EQ(GetSetting(section, QStringLiteral("BD")),
                      QStringLiteral("/data/college.mdb"));
            EXPECT_EQ(GetSetting(section, QStringLiteral("Новый"), QStringLiteral("нет")),
                      QStringLiteral("нет"));
            EXPECT_EQ(contentOf(settingsFile()), written);
            struct stat after;
            ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        if (QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink())
            QDir(lock).removeRecursively();
        else
            QFile::remove(lock);
    }
    // The name free again, the store is written.
    EXPECT_TRUE(SaveSetting(section, QStringLiteral("BD"), QStringLiteral("/data/other.mdb")));
    EXPECT_EQ(GetSetting(section, QStringLiteral("BD")), QStringLiteral("/data/other.mdb"));
}

// What a run killed inside a write of the store leaves beside it: its lock (empty, when
// killed between its making and its first write; naming its process, which no longer
// runs) and the store's temporary ("<file>.XXXXXX", a whole copy of the settings). The
// next write waits on none of them, and none stays after it; the start's sweep removes
// the temporaries, and nothing else beside the file.
TEST(SettingsTest, WhatAKilledWriteLeftIsClearedWithoutWaiting) {
    expectFreshStore();
    const QString section = QStringLiteral("User");
    ASSERT_TRUE(SaveSetting(section, QStringLiteral("BD"), QStringLiteral("/data/college.mdb")));
    const QString lock = SettingsLockLocation();
    // A process number that no longer runs: a child's that ended.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const struct {
        const char* name;
        QByteArray text;
    } locks[] = {
        {"an empty lock", QByteArray()},
        {"a lock of a process that ended",
         QByteArray::number(gone) + "\ntessora\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
        {"a lock of no readable text", QByteArray("\x01\x02\x03")},
    };
    constexpr std::chrono::seconds kBound(3);
    int n = 0;
    for (const auto& l : locks) {
        SCOPED_TRACE(l.name);
        WriteTestFile(lock, l.text);
        const QString temporary = settingsFile() + QStringLiteral(".aB3xY9");
        WriteTestFile(temporary, contentOf(settingsFile()));
        const QString kept = WriteTestFile(settingsFile() + QStringLiteral(".mine"), "mine");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(SettingsLockProblem(), QString());
        EXPECT_EQ(RemoveLeftoverSettingsTemporaries(), 1);
        EXPECT_TRUE(SaveSetting(section, QStringLiteral("N"), QString::number(++n)));
        EXPECT_LT(std::chrono::steady_clock::now() - started, kBound);
        EXPECT_EQ(GetSetting(section, QStringLiteral("N")), QString::number(n));
        EXPECT_FALSE(QFileInfo::exists(lock));
        EXPECT_FALSE(QFileInfo::exists(temporary));
        EXPECT_TRUE(QFileInfo::exists(kept));
        QFile::remove(kept);
    }
    // A lock of a process that runs (this one's parent, standing for another copy) is
    // no leftover: the temporaries stay while it may be writing.
    WriteTestFile(lock, QByteArray::number(::getppid()) + "\ntessora\n" +
                            QSysInfo::machineHostName().toUtf8() + "\n");
    const QString temporary = WriteTestFile(settingsFile() + QStringLiteral(".Zz0000"), "x");
    EXPECT_EQ(SettingsLockProblem(), QString());
    EXPECT_TRUE(QFileInfo::exists(lock));
    QFile::remove(lock);
    QFile::remove(temporary);
}

// A lock file this user may not open (mode 000, left by a run of another account) is
// named as what refuses, by every write of the store and by the look the start takes,
// at once; it stays as it is. As an unprivileged user: the system lets root open it.
TEST(SettingsTest, ALockFileThatCannotBeOpenedIsNamedAndNeverWaitedOn) {
    expectFreshStore();
    const QString folder = TestFile(QStringLiteral("shared config"));
    QDir().mkpath(folder);
    const QString store = JoinPath(folder, QStringLiteral("tessora.conf"));
    SetSettingsFile(store);
    const QString lock = SettingsLockLocation();
    ASSERT_TRUE(
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("/a.mdb")));
    WriteTestFile(lock, QByteArray());
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0), 0);
    if (RunningAsRoot()) {
        // The folder and the store the unprivileged user's; the lock another account's.
        ASSERT_EQ(::chmod(QFile::encodeName(TestFolder()).constData(), 0711), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobodyId, kNobodyId), 0);
        ASSERT_EQ(::chown(QFile::encodeName(store).constData(), kNobodyId, kNobodyId), 0);
    }
    const QString reason =
        QStringLiteral("нет прав на чтение и запись служебного файла настроек ") + lock +
        QStringLiteral(", оставленного другим пользователем или программой");
    const auto attempt = [&] {
        const auto started = std::chrono::steady_clock::now();
        if (SettingsLockProblem() != reason) return 1;
        if (SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("/b.mdb")))
            return 2;
        if (SettingsWriteFailureText() !=
            QStringLiteral("Не удалось сохранить настройки программы в файл ") + store +
                QStringLiteral(": ") + reason + QLatin1Char('.'))
            return 3;
        if (GetSetting(QStringLiteral("User"), QStringLiteral("BD")) != QStringLiteral("/a.mdb"))
            return 4;
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(3)) return 5;
        return 0;
    };
    EXPECT_EQ(RunningAsRoot() ? RunAsNobody(attempt) : std::optional<int>(attempt()), 0);
    EXPECT_EQ(PermissionBits(lock), 0);
    EXPECT_TRUE(QFileInfo::exists(lock));
    ::chmod(QFile::encodeName(TestFolder()).constData(), 0700);
    QFile::remove(lock);
    SetSettingsFile(settingsFile());
}

// A settings file its owner made read-only stays as it is, also for a user (root) whom
// the system would let write it, and the refusal says so.
TEST(SettingsTest, AReadOnlyFileIsNotWrittenAndTheRefusalSaysSo) {
    expectFreshStore();
    ASSERT_TRUE(
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("/a.mdb")));
    const QByteArray before = contentOf(settingsFile());
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile()).constData(), 0400), 0);
    EXPECT_FALSE(
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QStringLiteral("/b.mdb")));
    EXPECT_EQ(SettingsWriteFailureText(),
              QStringLiteral("Не удалось сохранить настройки программы в файл ") + settingsFile() +
                  QStringLiteral(": файл доступен только для чтения."));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("BD")), QStringLiteral("/a.mdb"));
    EXPECT_EQ(contentOf(settingsFile()), before);
    EXPECT_EQ(PermissionBits(settingsFile()), 0400);
    ::chmod(QFile::encodeName(settingsFile()).constData(), 0600);
}

// ---- folders ----

TEST(FoldersTest, TheTestFolderIsTheProgramFolder) {
    EXPECT_EQ(ProgramFolder(), QDir::cleanPath(TestFolder()));
    EXPECT_TRUE(QFileInfo(TestFolder()).isDir());
}

TEST(FoldersTest, OverrideThenTessoraHomeThenDataFolder) {
    const QString home = TestFile(QStringLiteral("дом/тессора"));
    const QString override = TestFile(QStringLiteral("своя"));
    ScopedEnv xdg("XDG_DATA_HOME", TestFile(QStringLiteral("xdg")));

    {
        ScopedEnv env("TESSORA_HOME", home);
        SetProgramFolder(override);
        EXPECT_EQ(ProgramFolder(), override);
        EXPECT_TRUE(QFileInfo(override).isDir());

        SetProgramFolder(QString());
        EXPECT_FALSE(QFileInfo::exists(home));
        EXPECT_EQ(ProgramFolder(), home);
        EXPECT_TRUE(QFileInfo(home).isDir());
    }
    {
        ScopedEnv env("TESSORA_HOME", std::nullopt);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        ASSERT_TRUE(data.startsWith(TestFile(QStringLiteral("xdg")))) << data.toStdString();
        EXPECT_EQ(ProgramFolder(), QDir::cleanPath(data));
        EXPECT_TRUE(QFileInfo(data).isDir());
    }
    SetProgramFolder(TestFolder());
}

TEST(FoldersTest, ResourcePathLooksInTheProgramFolderThenTheInstalledOne) {
    // In the build tree the resources sit beside the program.
    EXPECT_EQ(InstalledResourceFolder(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/share/tessora"));

    const QString own = TestFile(QStringLiteral("дом"));
    const QString installed = TestFile(QStringLiteral("share/tessora"));
    SetProgramFolder(own);
    SetInstalledResourceFolder(installed);
    EXPECT_EQ(InstalledResourceFolder(), installed);

    WriteTestFile(QStringLiteral("дом/Помощник/оба.html"), "own");
    WriteTestFile(QStringLiteral("share/tessora/Помощник/оба.html"), "installed");
    WriteTestFile(QStringLiteral("share/tessora/Помощник/только там.html"), "installed");
    WriteTestFile(QStringLiteral("дом/Помощник/только здесь.html"), "own");

    const struct {
        QString rel;
        QString expectedFolder;
    } cases[] = {
        {QStringLiteral("Помощник/оба.html"), own},
        {QStringLiteral("Помощник/только там.html"), installed},
        {QStringLiteral("Помощник/только здесь.html"), own},
        {QStringLiteral("Помощник/нигде.html"), own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel.toStdString());
        EXPECT_EQ(ResourcePath(c.rel), c.expectedFolder + "/" + c.rel);
    }
}

TEST(FoldersTest, JoinPath) {
    const struct {
        QString folder, name, expected;
    } cases[] = {
        {"/data/tessora", "колледж.db", "/data/tessora/колледж.db"},
        {"/data/tessora/", "колледж.db", "/data/tessora/колледж.db"},
        {"/data/tessora", "Архив/2024.db", "/data/tessora/Архив/2024.db"},
        {"/data/tessora", "/elsewhere/a.db", "/elsewhere/a.db"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.expected) << c.name.toStdString();
}
