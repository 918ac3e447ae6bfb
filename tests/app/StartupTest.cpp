#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

#include "app/Startup.h"
#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/DatabaseProbe.h"
#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Help.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SitePassword.h"
#include "services/UserManual.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/FakeOpener.h"
#include "support/FifoWatchdog.h"
#include "support/MemorySecretStore.h"
#include "support/TestSupport.h"

namespace {

QString userSetting(const char* key) {
    return GetSetting(QStringLiteral("User"), QString::fromLatin1(key), QStringLiteral("<none>"));
}

QList<QWidget*> visibleSplashes() {
    QList<QWidget*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frmSplash") && w->isVisible()) result << w;
    return result;
}

int newDatabaseFiles() {
    return int(QDir(TestFolder()).entryList({QStringLiteral("tess*.mdb")}, QDir::Files).size());
}

QStringList modalDialogs(const PromptScript& script) {
    QStringList result;
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::Modal) result << r.dialogClass;
    return result;
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        SetPasswordIterations(1000);
        gDbReady = false;
    }

    void TearDown() override {
        closeMainWindow();
        for (QWidget* w : visibleSplashes()) w->close();
        SetUserManualOpener(nullptr);
        SetDeploymentFile(QString());
        ResetSharedState();
        SetPasswordIterations(kDefaultPasswordIterations);
        ProcessEvents();
    }

    // The working database of an earlier run, named in "BD".
    QString prepareWorkingDatabase() {
        const QString path = OpenSampleDatabase(QStringLiteral("work.mdb"));
        CloseTestDatabase();
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), path);
        return path;
    }

    // A working database and the password "Abc" asked at start; the maker's service does
    // not answer (nothing listens on port 1 of this computer), so the manual is the
    // installed file.
    void askPasswordWithoutManualService() {
        prepareWorkingDatabase();
        SaveSetting(QStringLiteral("User"), QStringLiteral("Passw"),
                    HashPassword(QStringLiteral("Abc")));
        SetDeploymentFile(WriteTestFile(
            QStringLiteral("tessora.conf"),
            "[General]\nUpdateServiceAddress=https://127.0.0.1:1/webservices/update/\n"));
    }

    static void closeMainWindow() {
        if (frmMain* w = TheMainWindow()) w->close();
        ProcessEvents();
    }
};

// ---- the password at start ----

struct PasswordCase {
    const char* name;
    const char* passw;     // nullptr: no setting; "#Abc": the hash of "Abc"
    QStringList attempts;  // typed one after the other; "<cancel>" presses Cancel
    bool dialogShown;
    int wrongMessages;
    StartupResult result;
};

class StartWithPassword : public StartupTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(StartWithPassword, AsksWhenSetAndStartsOnlyWhenGiven) {
    const PasswordCase& c = GetParam();
    const QString workPath = prepareWorkingDatabase();
    if (c.passw) {
        QString value = QString::fromUtf8(c.passw);
        if (value.startsWith(QLatin1Char('#'))) value = HashPassword(value.mid(1));
        SaveSetting(QStringLiteral("User"), QStringLiteral("Passw"), value);
    }

    PromptScript script;
    script.answer(0);  // the splash
    int splashesDuringPassword = -1;
    if (c.dialogShown) {
        script.drive([&](QDialog* d) {
            splashesDuringPassword = int(visibleSplashes().size());
            for (const QString& typed : c.attempts) {
                if (!d->isVisible()) break;
                if (typed == QStringLiteral("<cancel>")) {
                    d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
                    break;
                }
                d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(typed);
                d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            }
        });
    }

    const StartupResult result = Main();
    EXPECT_EQ(result, c.result);

    QStringList expectedModals{QStringLiteral("frmSplash")};
    if (c.dialogShown) expectedModals << QStringLiteral("frmLogin");
    EXPECT_EQ(modalDialogs(script), expectedModals);
    // The splash of the password step is gone, the second one is not up yet.
    if (c.dialogShown) {
        EXPECT_EQ(splashesDuringPassword, 0);
    }
    EXPECT_EQ(int(script.texts().count(QStringLiteral("Неверный пароль, введите заново!"))),
              c.wrongMessages);

    const bool shown = result == StartupResult::MainWindowShown;
    EXPECT_EQ(visibleSplashes().size(), shown ? 1 : 0);
    ASSERT_EQ(TheMainWindow() != nullptr, shown);
    EXPECT_EQ(userSetting("AppClose"), QStringLiteral("1"));
    EXPECT_EQ(newDatabaseFiles(), 0);
    if (shown) {
        EXPECT_TRUE(TheMainWindow()->isVisible());
        ASSERT_TRUE(gDatabase);
        EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(),
                  QFileInfo(workPath).absoluteFilePath());
        EXPECT_TRUE(gDbReady);
        closeMainWindow();
        EXPECT_EQ(userSetting("AppClose"), QStringLiteral("0"));
    } else {
        EXPECT_EQ(ExitCodeOf(result), 0);
        EXPECT_FALSE(gDatabase);
        EXPECT_FALSE(gDbReady);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartWithPassword,
    testing::Values(
        PasswordCase{"Absent", nullptr, {}, false, 0, StartupResult::MainWindowShown},
        PasswordCase{"Empty", "", {}, false, 0, StartupResult::MainWindowShown},
        PasswordCase{"SetAndRight", "#Abc", {"Abc"}, true, 0, StartupResult::MainWindowShown},
        PasswordCase{
            "SetAndCancel", "#Abc", {"<cancel>"}, true, 0, StartupResult::PasswordNotGiven},
        PasswordCase{"WrongThenRight",
                     "#Abc",
                     {"abc", "Ab", "Abc"},
                     true,
                     2,
                     StartupResult::MainWindowShown},
        PasswordCase{"WrongThenCancel",
                     "#Abc",
                     {"abc", "<cancel>"},
                     true,
                     1,
                     StartupResult::PasswordNotGiven},
        PasswordCase{"OldPlainValue", "Abc", {"Abc"}, true, 0, StartupResult::MainWindowShown}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// "Помощь" and F1 of the password box at start open the user manual, as in the other
// password dialog: here the maker's service does not answer and no manual is installed,
// so each says where the manual should be.
TEST_F(StartupTest, HelpOfThePasswordBoxOpensTheManual) {
    askPasswordWithoutManualService();
    SetInstalledResourceFolder(TestFile(QStringLiteral("share")));

    PromptScript script;
    script.answer(0);  // the splash
    bool helpEnabled = false;
    int messagesBefore = -1;
    script.drive([&](QDialog* d) {
        auto* help = d->findChild<QPushButton*>(QStringLiteral("cmdApply"));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text(), QStringLiteral("Помощь"));
        helpEnabled = help->isEnabled();
        messagesBefore = int(script.records().size());
        auto* password = d->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        QTest::keyClick(password, Qt::Key_F1);
        QTest::mouseClick(help, Qt::LeftButton);
        password->setText(QStringLiteral("Abc"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    EXPECT_EQ(Main(), StartupResult::MainWindowShown);
    EXPECT_TRUE(helpEnabled);
    const QString missing = QStringLiteral(
                                "Руководство пользователя не найдено. Оно должно "
                                "находиться в папке программы: ") +
                            TestFile(QStringLiteral("share"));
    QStringList manuals;
    for (const QString& text : script.texts().mid(messagesBefore))
        if (text.startsWith(missing)) manuals << text;
    EXPECT_EQ(manuals.size(), 2) << script.texts().join(QLatin1Char('\n')).toStdString();
}

// F1 of the password box with the manual installed but no PDF viewer: the desktop's
// opener ends with an error (xdg-open: 3), and the message names the manual's file.
TEST_F(StartupTest, HelpOfThePasswordBoxSaysWhenNoViewerOpensTheManual) {
    askPasswordWithoutManualService();
    SetInstalledResourceFolder(QStringLiteral(TESSORA_BUILD_SHARE_DIR));
    const FakeOpener opener(3);

    PromptScript script;
    script.answer(0);  // the splash
    QStringList said;
    script.drive([&](QDialog* d) {
        const int before = int(script.records().size());
        auto* password = d->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        QTest::keyClick(password, Qt::Key_F1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.records().size() > before; }, 20000));
        said = script.texts().mid(before);
        password->setText(QStringLiteral("Abc"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    EXPECT_EQ(Main(), StartupResult::MainWindowShown);
    EXPECT_EQ(opener.opened(), QStringLiteral(TESSORA_BUILD_SHARE_DIR "/") + LocalManualFileName() +
                                   QLatin1Char('\n'));
    EXPECT_EQ(said, QStringList{QStringLiteral(
                                    "Не удается открыть Руководство пользователя: на "
                                    "компьютере не установлена программа для "
                                    "просмотра файлов PDF. Установите такую программу "
                                    "и откройте файл руководства:\n" TESSORA_BUILD_SHARE_DIR "/") +
                                LocalManualFileName()});
}

// ---- the working database ----

TEST_F(StartupTest, FirstStartCreatesADatabaseAndTheNextOneReopensIt) {
    QString created;
    {
        PromptScript script;
        script.answer(0);
        ASSERT_EQ(Main(), StartupResult::MainWindowShown);
        EXPECT_EQ(modalDialogs(script), QStringList{QStringLiteral("frmSplash")});
        EXPECT_TRUE(script.texts().size() == 1)
            << script.texts().join(QLatin1Char('|')).toStdString();
    }
    // Shared defaults of the start.
    EXPECT_EQ(gSubgroupCount, 9);
    EXPECT_EQ(gSchoolMode, 0);
    EXPECT_TRUE(ComboAutoComplete());
    EXPECT_EQ(gTermAbbr[0][0] + gTermAbbr[0][1] + gTermAbbr[0][2], QStringLiteral("ПГА"));
    EXPECT_EQ(gTermAbbr[1][0] + gTermAbbr[1][1] + gTermAbbr[1][2], QStringLiteral("УКА"));
    EXPECT_EQ(gColorTable, (QList<long>{0xFF0000, 0x008200, 0xCE009C, 0x000084, 0x31CF00, 0x0065FF,
                                        0x9C00CE, 0xAACC00}));
    EXPECT_TRUE(gAssistantPage.endsWith(QStringLiteral("Помощник/index.htm")));
    EXPECT_TRUE(GetWindowsDir().isEmpty());

    created = QFileInfo(JoinPath(TestFolder(), QStringLiteral("tess0.mdb"))).absoluteFilePath();
    EXPECT_EQ(userSetting("BD"), created);
    ASSERT_TRUE(gDatabase);
    EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(), created);
    EXPECT_GT(gDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM SPSTUD")).toInt(), 0);
    closeMainWindow();
    EXPECT_FALSE(gDatabase);

    PromptScript script;
    script.answer(0);
    ASSERT_EQ(Main(), StartupResult::MainWindowShown);
    ASSERT_TRUE(gDatabase);
    EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(), created);
    EXPECT_EQ(newDatabaseFiles(), 1);
    EXPECT_EQ(userSetting("BD"), created);
}

// ---- the icon file of the data folder ----

// What stands under the icon's name "1.gif" in the data folder before the start.
enum class IconName { Nothing, File, LinkToFile, Fifo, LinkToFifo, Folder };

struct IconCase {
    const char* name;
    IconName stands;
    bool iconWritten;  // where the icon ends up: the file, or the file the link leads to
};

class IconFileAtStart : public StartupTest, public testing::WithParamInterface<IconCase> {};

// The start writes the main window's icon into "1.gif" of the data folder, over an
// earlier file; a FIFO, a folder, or a link (to a file elsewhere, to a FIFO) under that
// name is left as it was, and the start goes on as usual.
TEST_P(IconFileAtStart, WritesTheIconOnlyIntoAFileAndNeverWaits) {
    const IconCase& c = GetParam();
    prepareWorkingDatabase();
    const QString icon = TestFile(QStringLiteral("1.gif"));
    const QString elsewhere = TestFile(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QString fifo = JoinPath(elsewhere, QStringLiteral("fifo"));
    const QString file = JoinPath(elsewhere, QStringLiteral("icon.png"));
    const QByteArray earlier("an earlier file of the user's");
    QString target = icon;  // where the icon goes, or what stands there
    switch (c.stands) {
        case IconName::Nothing:
            break;
        case IconName::File:
            WriteTestFile(icon, earlier);
            break;
        case IconName::LinkToFile:
            WriteTestFile(file, earlier);
            ASSERT_TRUE(QFile::link(file, icon));
            target = file;
            break;
        case IconName::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(icon).constData(), 0600), 0);
            break;
        case IconName::LinkToFifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(fifo, icon));
            target = fifo;
            break;
        case IconName::Folder:
            QDir().mkpath(icon);
            WriteTestFile(JoinPath(icon, QStringLiteral("inside.txt")), earlier);
            break;
    }
    struct stat before {};
    ::lstat(QFile::encodeName(icon).constData(), &before);
    FifoWatchdog watchdog(target, std::chrono::seconds(20));

    PromptScript script;
    script.answer(0);  // the splash
    ASSERT_EQ(Main(), StartupResult::MainWindowShown);
    watchdog.stop();
    EXPECT_FALSE(watchdog.acted())
        << "the start waited on the FIFO and wrote " << watchdog.bytesRead() << " bytes into it";
    EXPECT_EQ(script.texts().size(), 1) << script.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(TheMainWindow(), nullptr);
    EXPECT_TRUE(TheMainWindow()->isVisible());
    for (const char* folder : {"Архив", "Документы"})
        EXPECT_TRUE(QFileInfo(TestFile(QString::fromUtf8(folder))).isDir()) << folder;

    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(icon).constData(), &after), 0);
    if (c.iconWritten) {
        QImage written;
        EXPECT_TRUE(written.load(target, "PNG")) << target.toStdString();
        EXPECT_EQ(written.size(), QSize(32, 32));
        EXPECT_EQ(S_ISLNK(after.st_mode), c.stands == IconName::LinkToFile);
    } else {
        // As it was: the same kind of thing, the same one, nothing written into it.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        struct stat led {};
        ASSERT_EQ(::stat(QFile::encodeName(icon).constData(), &led), 0);
        // A link, even to a file, is not followed out of the data folder.
        if (c.stands == IconName::LinkToFile) {
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), earlier);
        } else {
            EXPECT_FALSE(S_ISREG(led.st_mode));
        }
        if (c.stands == IconName::Folder) {
            EXPECT_EQ(QDir(icon).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("inside.txt")});
        }
    }
    EXPECT_EQ(TemporariesIn(TestFolder()), QStringList());
    EXPECT_EQ(TemporariesIn(elsewhere), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, IconFileAtStart,
                         testing::Values(IconCase{"Nothing", IconName::Nothing, true},
                                         IconCase{"File", IconName::File, true},
                                         IconCase{"LinkToFile", IconName::LinkToFile, false},
                                         IconCase{"Fifo", IconName::Fifo, false},
                                         IconCase{"LinkToFifo", IconName::LinkToFifo, false},
                                         IconCase{"Folder", IconName::Folder, false}),
                         [](const testing::TestParamInfo<IconCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- a settings file that cannot be read ----

QString soundWorkCopy(const QString& name);

enum class SettingsDamage {
    Garbage,
    Truncated,
    Empty,
    CutAfterALine,
    CutInsideTheHash,
    EarlierVersionCutInsideTheHash,
};

struct DamageCase {
    const char* name;
    SettingsDamage damage;
    const char* told;  // the damage as the question names it
};

const char* const kUnreadable = "прочитать его не удалось";
const char* const kCutShort = "он записан не полностью";
const char* const kHashCut = "пароль программы записан в нем не полностью";

// The settings file as an earlier version of the program wrote it: the same lines,
// without the comments this one adds at its beginning and its end.
QByteArray asAnEarlierVersionWrote(const QByteArray& whole) {
    QByteArray earlier;
    for (const QByteArray& line : whole.split('\n'))
        if (!line.isEmpty() && !line.startsWith(';')) earlier += line + '\n';
    return earlier;
}

class DamagedSettings : public StartupTest, public testing::WithParamInterface<DamageCase> {
protected:
    // The settings file as a crash or a full disk may leave it, in place of the file of an
    // earlier run that named the working database and held a program password.
    QByteArray damageSettingsFile(const QString& working) {
        SaveSettings(QStringLiteral("Settings"),
                     {{QStringLiteral("MainLeft"), QStringLiteral("1200")},
                      {QStringLiteral("MainTop"), QStringLiteral("900")},
                      {QStringLiteral("Tool0"), QStringLiteral("true")}});
        SaveSettings(QStringLiteral("User"),
                     {{QStringLiteral("AppClose"), QStringLiteral("0")},
                      {QStringLiteral("BD"), working},
                      {QStringLiteral("Passw"), HashPassword(QStringLiteral("Abc"))}});
        QFile file(SettingsFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        QByteArray damaged;
        switch (GetParam().damage) {
            case SettingsDamage::Garbage: {
                QRandomGenerator random(61);
                for (int i = 0; i < 3000; ++i) damaged += char(random.bounded(256));
                break;
            }
            case SettingsDamage::Truncated:
                // Cut in its first section: what follows, "User" among it, is lost.
                damaged = whole.left(whole.indexOf("Tool0") + 3);
                EXPECT_FALSE(damaged.contains("[User]"));
                break;
            case SettingsDamage::Empty:
                break;
            case SettingsDamage::CutAfterALine:
                // Everything after "AppClose=0", the password among it.
                damaged = whole.left(whole.indexOf("AppClose=0") + 11);
                EXPECT_TRUE(damaged.endsWith("AppClose=0\n"));
                break;
            case SettingsDamage::CutInsideTheHash:
                damaged = whole.left(whole.indexOf("Passw=\"pbkdf2-sha") + 17);
                EXPECT_TRUE(damaged.endsWith("Passw=\"pbkdf2-sha"));
                break;
            case SettingsDamage::EarlierVersionCutInsideTheHash: {
                const QByteArray earlier = asAnEarlierVersionWrote(whole);
                // In the salt: the value still reads, as a hash no password matches.
                damaged = earlier.left(earlier.indexOf("Passw=\"pbkdf2-sha") + 30);
                EXPECT_TRUE(damaged.contains("Passw=\"pbkdf2-sha256$"));
                break;
            }
        }
        WriteTestFile(SettingsFilePath(), damaged);
        return damaged;
    }

    static QStringList setAside() {
        const QFileInfo settings(SettingsFilePath());
        return settings.absoluteDir().entryList(
            {settings.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    }
};

QString damagedQuestion(const QString& aside, const char* told) {
    return QStringLiteral("Файл настроек программы ") + SettingsFilePath() +
           QStringLiteral(" поврежден: ") + QString::fromUtf8(told) +
           QStringLiteral(". Программа сохранит его под именем ") + aside +
           QStringLiteral(
               " и начнет работу с новыми настройками. Если для запуска программы был "
               "установлен пароль, он хранился в этом файле: программа откроется без "
               "пароля.\n\nПродолжить работу без пароля программы?");
}

QString choiceQuestion(const QString& why) {
    return why + QStringLiteral(
                     "\n\n\"Да\" - открыть файл базы данных;\n\"Нет\" - создать новую базу "
                     "данных;\n\"Отмена\" - завершить работу программы.");
}

// A settings file that exists but cannot be read, beside the user's database: the start
// names the damage and asks whether to go on without the program password; "Нет" (the
// default) ends the program with everything as it was. "Да" keeps the file aside under
// a name of its own, and the start, no first start, lets the user choose among the
// databases of the data folder: none is made unasked, and a start ended there asks
// again the next time.
TEST_P(DamagedSettings, AreNamedKeptAsideAndNoDatabaseIsMadeUnasked) {
    const QString working = soundWorkCopy(QStringLiteral("tess0.mdb"));
    const QByteArray workingBefore = FileHash(working);
    const QByteArray damaged = damageSettingsFile(QFileInfo(working).absoluteFilePath());
    const auto databases = [] {
        return QDir(TestFolder()).entryList({QStringLiteral("*.mdb*")}, QDir::Files);
    };
    const QString why = QStringLiteral(
                            "Файл настроек программы был поврежден, поэтому неизвестно, какая "
                            "база данных рабочая. В папке ") +
                        ProgramFolder() + QStringLiteral(" есть базы данных: tess0.mdb.");

    {
        SCOPED_TRACE("\"Нет\", the default");
        PromptScript script;
        EXPECT_EQ(Main(), StartupResult::DamagedSettingsKept);
        ASSERT_EQ(script.records().size(), 1)
            << script.texts().join(QLatin1Char('|')).toStdString();
        const PromptRecord& asked = script.records()[0];
        // The name it would be kept under: the file's own, the damage and the time.
        const QString head = QStringLiteral(" под именем ");
        const qsizetype from = asked.text.indexOf(head) + head.size();
        const QString aside =
            asked.text.mid(from, asked.text.indexOf(QStringLiteral(" и "), from) - from);
        EXPECT_TRUE(aside.startsWith(SettingsFilePath() + QStringLiteral(".damaged-")))
            << aside.toStdString();
        EXPECT_EQ(asked.text, damagedQuestion(aside, GetParam().told));
        EXPECT_EQ(asked.buttons, vbYesNo);
        EXPECT_EQ(asked.defaultButton, vbDefaultButton2);
        EXPECT_EQ(asked.icon, vbExclamation);
        EXPECT_EQ(ExitCodeOf(StartupResult::DamagedSettingsKept), 0);
        EXPECT_EQ(TheMainWindow(), nullptr);
        EXPECT_EQ(visibleSplashes().size(), 0);
        QFile file(SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), damaged);
        EXPECT_EQ(setAside(), QStringList());
        EXPECT_EQ(databases(), QStringList{QStringLiteral("tess0.mdb")});
    }
    {
        SCOPED_TRACE("\"Да\", then the choice of a database ended");
        PromptScript script;
        script.answer(vbYes).answer(0);  // the question, the splash; the choice: its default
        EXPECT_EQ(Main(), StartupResult::DatabaseFailed);
        ASSERT_EQ(script.records().size(), 3)
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(modalDialogs(script), QStringList{QStringLiteral("frmSplash")});
        EXPECT_EQ(script.records()[2].text, choiceQuestion(why));
        EXPECT_EQ(script.records()[2].buttons, vbYesNoCancel);
        EXPECT_EQ(script.records()[2].defaultButton, vbDefaultButton3);
        // The damaged file kept whole under its name of its own; no database made.
        ASSERT_EQ(setAside().size(), 1);
        QFile kept(QFileInfo(SettingsFilePath()).absoluteDir().filePath(setAside().first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        EXPECT_TRUE(script.records()[0].text.contains(kept.fileName()));
        EXPECT_EQ(databases(), QStringList{QStringLiteral("tess0.mdb")});
        EXPECT_EQ(userSetting("BD"), QStringLiteral("<none>"));
        EXPECT_FALSE(gDatabase);
    }
    {
        SCOPED_TRACE("the next start asks again, and opens the database chosen");
        PromptScript script;
        script.answer(0).answer(vbYes).answerText(working);
        ASSERT_EQ(Main(), StartupResult::MainWindowShown)
            << script.texts().join(QLatin1Char('|')).toStdString();
        // No password asked: the user agreed to go on without it.
        EXPECT_EQ(modalDialogs(script), QStringList{QStringLiteral("frmSplash")});
        ASSERT_GE(script.records().size(), 3);
        EXPECT_EQ(
            script.records()[1].text,
            choiceQuestion(QStringLiteral("В настройках программы не указана рабочая база "
                                          "данных. В папке ") +
                           ProgramFolder() + QStringLiteral(" есть базы данных: tess0.mdb.")));
        EXPECT_EQ(script.records()[2].defaultText, ProgramFolder());
        ASSERT_TRUE(gDatabase);
        EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(),
                  QFileInfo(working).absoluteFilePath());
        EXPECT_EQ(userSetting("BD"), QFileInfo(working).absoluteFilePath());
        closeMainWindow();
    }
    EXPECT_EQ(databases(), QStringList{QStringLiteral("tess0.mdb")});
    EXPECT_EQ(setAside().size(), 1);
    EXPECT_EQ(FileHash(working), workingBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSettings,
    testing::Values(DamageCase{"Garbage", SettingsDamage::Garbage, kUnreadable},
                    DamageCase{"Truncated", SettingsDamage::Truncated, kUnreadable},
                    DamageCase{"Empty", SettingsDamage::Empty, kUnreadable},
                    DamageCase{"CutAfterALine", SettingsDamage::CutAfterALine, kCutShort},
                    DamageCase{"CutInsideTheHash", SettingsDamage::CutInsideTheHash, kCutShort},
                    DamageCase{"EarlierVersionCutInsideTheHash",
                               SettingsDamage::EarlierVersionCutInsideTheHash, kHashCut}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The settings file with a program password, cut at every byte, as a full disk or a crash
// of the file system may leave it: every start either asks the password, and takes the
// right one, or names the file damaged and asks before it goes on without it. None opens
// without the password unasked, and none refuses the password the user set. The file as
// this version writes it is cut anywhere from its section "User" on; the one an earlier
// version wrote, without the lines that mark its beginning and end, anywhere in the
// stored hash once it has its name ("pbkdf2"): a shorter value is told from a password
// by nothing.
TEST_F(StartupTest, ASettingsFileCutAnywhereNeverOpensWithoutThePasswordUnasked) {
    // A working database that is gone: a start past the password ends at the choice of
    // another, quickly.
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), TestFile(QStringLiteral("нет.mdb")));
    SaveSettings(QStringLiteral("Settings"), {{QStringLiteral("MainLeft"), QStringLiteral("120")},
                                              {QStringLiteral("Tool0"), QStringLiteral("true")}});
    SaveSettings(QStringLiteral("User"),
                 {{QStringLiteral("AppClose"), QStringLiteral("0")},
                  {QStringLiteral("IsOurHelp"), QStringLiteral("0")},
                  {QStringLiteral("Passw"), HashPassword(QStringLiteral("Abc"))}});
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    const QByteArray earlier = asAnEarlierVersionWrote(written);
    const QString damagedHead = QStringLiteral("Файл настроек программы ") + SettingsFilePath() +
                                QStringLiteral(" поврежден: ");

    const struct {
        const char* name;
        QByteArray whole;
        qsizetype from;
    } files[] = {
        {"as this version writes it", written, written.indexOf("[User]")},
        {"as an earlier version wrote it", earlier, earlier.indexOf("pbkdf2") + 6},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_GE(f.from, 0);
        int asked = 0;
        for (qsizetype cut = f.from; cut <= f.whole.size(); ++cut) {
            const QByteArray left = f.whole.left(cut);
            SCOPED_TRACE(left.mid(f.from).toStdString());
            WriteTestFile(SettingsFilePath(), left);
            bool passwordAsked = false;
            {
                // Every question takes its default ("Нет"), every dialog is cancelled.
                PromptScript script;
                const StartupResult result = Main();
                passwordAsked = modalDialogs(script).contains(QStringLiteral("frmLogin"));
                if (passwordAsked) {
                    EXPECT_EQ(result, StartupResult::PasswordNotGiven);
                } else {
                    ASSERT_GE(script.records().size(), 1);
                    EXPECT_TRUE(script.records()[0].text.startsWith(damagedHead))
                        << script.texts().join(QLatin1Char('|')).toStdString();
                    EXPECT_EQ(result, StartupResult::DamagedSettingsKept);
                    QFile kept(SettingsFilePath());
                    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                    EXPECT_EQ(kept.readAll(), left);
                }
                EXPECT_EQ(TheMainWindow(), nullptr);
            }
            if (!passwordAsked) continue;
            ++asked;
            // The password set before is taken, and the start goes on.
            PromptScript script;
            script.answer(0).drive([](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))
                    ->setText(QStringLiteral("Abc"));
                d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            });
            EXPECT_EQ(Main(), StartupResult::DatabaseFailed);
            EXPECT_FALSE(
                script.texts().contains(QStringLiteral("Неверный пароль, введите заново!")));
        }
        // The whole file is sound, also without the lines this version adds.
        EXPECT_GE(asked, 1);
    }
}

// A settings file with anything appended after its closing line (by the user, an editor,
// another program) is whole: the start asks the program password set in it and takes it,
// and nothing is set aside.
TEST_F(StartupTest, ASettingsFileWithLinesAfterItsEndAsksThePassword) {
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), TestFile(QStringLiteral("нет.mdb")));
    SaveSettings(QStringLiteral("User"),
                 {{QStringLiteral("AppClose"), QStringLiteral("0")},
                  {QStringLiteral("Passw"), HashPassword(QStringLiteral("Abc"))}});
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    const QByteArray appended[] = {
        "IsOurHelp=0\n", "; a comment\n", "[Mine]\nX=1\n", "\xC2\xA0\n", "\n\xC2\xA0",
    };
    for (const QByteArray& more : appended) {
        SCOPED_TRACE(more.toStdString());
        WriteTestFile(SettingsFilePath(), written + more);
        PromptScript script;
        script.answer(0).drive([](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("Abc"));
            d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        // Past the password, the working database named is gone: the choice, ended.
        EXPECT_EQ(Main(), StartupResult::DatabaseFailed);
        EXPECT_TRUE(modalDialogs(script).contains(QStringLiteral("frmLogin")))
            << script.texts().join(QLatin1Char('|')).toStdString();
        for (const QString& text : script.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("поврежден"))) << text.toStdString();
        EXPECT_TRUE(QFileInfo(SettingsFilePath()).exists());
        EXPECT_EQ(QDir(QFileInfo(SettingsFilePath()).absolutePath())
                      .entryList({QStringLiteral("*.damaged-*")}, QDir::Files),
                  QStringList());
    }
}

// What the settings hold, and what the data folder holds, before a start that finds no
// working database named: only the very first start (no settings file at all), or a
// folder without any database, makes one unasked.
struct NoWorkingCase {
    const char* name;
    bool settingsFile;      // a sound file of an earlier run that named no database
    bool databaseInFolder;  // tess0.mdb, copied there by the user
    const char* made;       // the database made without a question; nullptr: the user asked
};

class NoWorkingDatabase : public StartupTest, public testing::WithParamInterface<NoWorkingCase> {};

TEST_P(NoWorkingDatabase, IsMadeUnaskedOnlyAtTheFirstStartOrWhereNoneIs) {
    const NoWorkingCase& c = GetParam();
    QByteArray before;
    if (c.databaseInFolder) before = FileHash(soundWorkCopy(QStringLiteral("tess0.mdb")));
    if (c.settingsFile)
        SaveSetting(QStringLiteral("User"), QStringLiteral("AppClose"), QStringLiteral("0"));
    ASSERT_EQ(QFileInfo::exists(SettingsFilePath()), c.settingsFile);

    PromptScript script;
    script.answer(0);  // the splash; a question takes its default
    const StartupResult result = Main();
    QStringList expected;
    if (c.databaseInFolder) expected << QStringLiteral("tess0.mdb");
    if (c.made) {
        EXPECT_EQ(result, StartupResult::MainWindowShown);
        EXPECT_EQ(script.texts().size(), 1) << script.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(gDatabase);
        EXPECT_EQ(QFileInfo(gDatabase->path()).fileName(), QString::fromLatin1(c.made));
        expected << QString::fromLatin1(c.made);
    } else {
        EXPECT_EQ(result, StartupResult::DatabaseFailed);
        ASSERT_EQ(script.records().size(), 2)
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(
            script.records()[1].text,
            choiceQuestion(QStringLiteral("В настройках программы не указана рабочая база "
                                          "данных. В папке ") +
                           ProgramFolder() + QStringLiteral(" есть базы данных: tess0.mdb.")));
    }
    closeMainWindow();
    EXPECT_EQ(QDir(TestFolder()).entryList({QStringLiteral("*.mdb*")}, QDir::Files), expected);
    if (c.databaseInFolder) {
        EXPECT_EQ(FileHash(TestFile(QStringLiteral("tess0.mdb"))), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoWorkingDatabase,
    testing::Values(NoWorkingCase{"FirstStart", false, false, "tess0.mdb"},
                    NoWorkingCase{"FirstStartBesideACopiedDatabase", false, true, "tess1.mdb"},
                    NoWorkingCase{"SettingsWithoutDatabase", true, false, "tess0.mdb"},
                    NoWorkingCase{"SettingsWithoutDatabaseBesideOne", true, true, nullptr}),
    [](const testing::TestParamInfo<NoWorkingCase>& info) { return std::string(info.param.name); });

// ---- a stored database that cannot be used ----

QString g_deniedWrite;
bool denyOnePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath() != QFileInfo(g_deniedWrite).absoluteFilePath();
}

QString offerText(const QString& path) {
    return QStringLiteral("Рабочую базу данных ") + path +
           QStringLiteral(
               " открыть не удалось.\n\n\"Да\" - открыть другой файл базы данных;\n\"Нет\" - "
               "создать новую базу данных;\n\"Отмена\" - завершить работу программы.");
}

struct StoredCase {
    const char* name;
    // Makes what stands at the stored path and returns the path; a holder, when the
    // case needs one, keeps the file open as a second copy of the program would.
    std::function<QString(std::unique_ptr<Database>* holder)> make;
    std::function<QString(const QString& path)> message;
    int icon;
    bool offered;  // open another, create new or quit
    StartupResult result;
};

QString soundWorkCopy(const QString& name) {
    const QString path = OpenSampleDatabase(name);
    CloseTestDatabase();
    return path;
}

QString makeReadOnly(const QString& path, const QString& denied, mode_t fileMode, mode_t dirMode) {
    ::chmod(QFile::encodeName(path).constData(), fileMode);
    ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), dirMode);
    // Root may write anything; the program is then told "no" where an ordinary user
    // would be, so the check of the access it asks for is what is tested.
    if (RunningAsRoot()) {
        g_deniedWrite = denied;
        SetWriteAccessCheck(denyOnePath);
    }
    return path;
}

bool notMine(const QString&) { return false; }

// The working copy as a run killed in the middle of a write left it.
QString leftByACrash(const QString& name) {
    const QString path = soundWorkCopy(name);
    LeaveInterruptedWrite(
        path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 1000) INSERT INTO SPSTUD (FAM, ADR, IDG) SELECT "
                             "'Новый ' || i, printf('%.200c', 'x'), 1 FROM n"));
    return path;
}

const QString kDamaged = QStringLiteral(
    " поврежден. Продолжение работы с этим файлом невозможно. Восстановите базу данных из "
    "архивной или резервной копии.");
const QString kCannotSave = QStringLiteral(
    " Программа не сможет сохранить в базе данных ни одного изменения, поэтому работа с ней "
    "невозможна.");

const StoredCase kStoredCases[] = {
    {"ZeroBytes", [](auto*) { return MakeZeroByteFile(QStringLiteral("work.mdb")); },
     [](const QString& p) {
         return QStringLiteral("Файл базы данных ") + p +
                QStringLiteral(
                    " пуст (0 байт): в нем нет данных. Продолжение работы с этим "
                    "файлом невозможно.");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"RandomBytes", [](auto*) { return MakeRandomBytesFile(QStringLiteral("work.mdb")); },
     [](const QString& p) {
         return QStringLiteral("Файл ") + p +
                QStringLiteral(" не является базой данных программы \"Тессора\".");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"Text", [](auto*) { return MakeTextFile(QStringLiteral("work.mdb")); },
     [](const QString& p) {
         return QStringLiteral("Файл ") + p +
                QStringLiteral(" не является базой данных программы \"Тессора\".");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"TruncatedCopy",
     [](auto*) {
         return MakeTruncatedCopy(soundWorkCopy(QStringLiteral("sound.mdb")),
                                  QStringLiteral("work.mdb"));
     },
     [](const QString& p) { return QStringLiteral("Файл базы данных ") + p + kDamaged; },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"OneDamagedPage",
     [](auto*) {
         return MakeCopyWithDamagedPage(soundWorkCopy(QStringLiteral("sound.mdb")),
                                        QStringLiteral("work.mdb"), QStringLiteral("UROKI"));
     },
     [](const QString& p) { return QStringLiteral("Файл базы данных ") + p + kDamaged; },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"AnotherProgramsDatabase",
     [](auto*) { return MakeForeignSqliteFile(QStringLiteral("work.mdb")); },
     [](const QString&) {
         return QStringLiteral(
             "Обнаружены ошибки в структуре файла базы данных! Отсутствует таблица: EXAM. "
             "Продолжение работы с этим файлом невозможно.");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"NewerVersion",
     [](auto*) {
         const QString path = OpenSampleDatabase(QStringLiteral("work.mdb"));
         gDatabase->execute(QStringLiteral("UPDATE RASP SET appMajor = 5"));
         CloseTestDatabase();
         return path;
     },
     [](const QString&) {
         return QStringLiteral(
             "Версия базы данных новее, чем версия программы. Для работы с этой базой "
             "рекомендуется обновить программу.");
     },
     vbInformation, false, StartupResult::MainWindowShown},
    {"ReadOnlyFile",
     [](auto*) {
         const QString path = soundWorkCopy(QStringLiteral("work.mdb"));
         return makeReadOnly(path, path, 0444, 0755);
     },
     [](const QString& p) {
         return QStringLiteral("Файл базы данных ") + p +
                QStringLiteral(" доступен только для чтения.") + kCannotSave;
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"ReadOnlyFolder",
     [](auto*) {
         QDir().mkpath(TestFile(QStringLiteral("shared")));
         const QString path = soundWorkCopy(QStringLiteral("shared/work.mdb"));
         return makeReadOnly(path, QFileInfo(path).absolutePath(), 0644, 0555);
     },
     [](const QString& p) {
         return QStringLiteral("Папка ") + QFileInfo(p).absolutePath() +
                QStringLiteral(", в которой находится база данных ") + p +
                QStringLiteral(", недоступна для записи.") + kCannotSave;
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"LeftByACrashInAFolderNotWritable",
     [](auto*) {
         QDir().mkpath(TestFile(QStringLiteral("shared")));
         const QString path = leftByACrash(QStringLiteral("shared/work.mdb"));
         return makeReadOnly(path, QFileInfo(path).absolutePath(), 0644, 0555);
     },
     [](const QString& p) {
         return QStringLiteral("Нет прав на запись в файл базы данных ") + p +
                QStringLiteral(
                    " или в его папку. Без записи программа не может открыть эту базу данных.");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"AnotherUsersFileLeftByACrash",
     [](auto*) {
         const QString path = leftByACrash(QStringLiteral("work.mdb"));
         // Root could give the file away; an ordinary user cannot: the program is told.
         SetOwnerCheck(notMine);
         return path;
     },
     [](const QString& p) {
         return QStringLiteral("Файл базы данных ") + p +
                QStringLiteral(
                    " принадлежит другому пользователю и не был закрыт после сбоя. Откройте его "
                    "от имени владельца, чтобы программа могла его восстановить.");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"NameWithoutRoomForItsJournal",
     [](auto*) {
         // 250 bytes: the engine's journal beside it would take 258.
         const QString path = TestFile(QString(246, QLatin1Char('x')) + QStringLiteral(".mdb"));
         EXPECT_TRUE(QFile::copy(soundWorkCopy(QStringLiteral("sound.mdb")), path));
         return path;
     },
     [](const QString& p) {
         return QStringLiteral(
                    "Имя выбранного файла занимает 250 байт, а имя файла базы данных в папке ") +
                QFileInfo(p).absolutePath() +
                QStringLiteral(
                    " может занимать не более 247 байт: рядом с базой данных ведется журнал, имя "
                    "которого на 8 байт длиннее. Переименуйте файл так, чтобы его имя стало "
                    "короче.");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"MissingPath", [](auto*) { return TestFile(QStringLiteral("usb/work.mdb")); },
     [](const QString& p) {
         return QStringLiteral("Файл базы данных ") + p + QStringLiteral(" не найден!");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"Folder",
     [](auto*) {
         const QString path = TestFile(QStringLiteral("work.mdb"));
         QDir().mkpath(path);
         return path;
     },
     [](const QString& p) {
         return QStringLiteral("По пути ") + p +
                QStringLiteral(" находится папка, а не файл базы данных.");
     },
     vbCritical, true, StartupResult::DatabaseFailed},
    {"HeldByASecondCopy",
     [](std::unique_ptr<Database>* holder) {
         const QString path = soundWorkCopy(QStringLiteral("work.mdb"));
         DbError err;
         *holder = Database::open(path, true, &err);
         return path;
     },
     [](const QString& p) {
         return QStringLiteral("Для открытия базы данных: ") + p +
                QStringLiteral(
                    " требуется монопольный доступ. Закройте все программы, использующие эту "
                    "базу данных, после чего запустите программу \"Тессора\" заново.");
     },
     vbExclamation, false, StartupResult::DatabaseFailed},
};

class StoredDatabase : public StartupTest, public testing::WithParamInterface<StoredCase> {
protected:
    void TearDown() override {
        SetWriteAccessCheck(nullptr);
        SetOwnerCheck(nullptr);
        StartupTest::TearDown();
    }
};

TEST_P(StoredDatabase, SaysWhatIsWrongAndTouchesNothingUnlessTheUserChooses) {
    const StoredCase& c = GetParam();
    std::unique_ptr<Database> holder;
    const QString path = c.make(&holder);
    ASSERT_FALSE(gDatabase);
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), path);
    const QByteArray before = FileHash(path);
    // Database files and whatever could stand for one (the main window adds its folders).
    const auto databaseFiles = [] {
        return QDir(TestFolder())
            .entryList({QStringLiteral("*.mdb*"), QStringLiteral("tess*")},
                       QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    const QStringList filesBefore = databaseFiles();

    PromptScript script;
    script.answer(0);  // the splash; every question then takes its default: the safe way
    const StartupResult result = Main();
    EXPECT_EQ(result, c.result);

    ASSERT_GE(script.records().size(), 2) << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.records()[1].text, c.message(path));
    EXPECT_EQ(script.records()[1].icon, c.icon);
    if (c.offered) {
        ASSERT_EQ(script.records().size(), 3)
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(script.records()[2].text, offerText(path));
        EXPECT_EQ(script.records()[2].buttons, vbYesNoCancel);
        EXPECT_EQ(script.records()[2].defaultButton, vbDefaultButton3);
    } else {
        EXPECT_EQ(script.records().size(), 2)
            << script.texts().join(QLatin1Char('|')).toStdString();
    }
    if (result == StartupResult::MainWindowShown) {
        ASSERT_TRUE(gDatabase);
        EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(),
                  QFileInfo(path).absoluteFilePath());
        closeMainWindow();
    } else {
        EXPECT_EQ(TheMainWindow(), nullptr);
        EXPECT_FALSE(gDatabase);
    }
    holder.reset();
    // No new file, the setting as it was, the user's bytes as they were.
    EXPECT_EQ(databaseFiles(), filesBefore);
    EXPECT_EQ(userSetting("BD"), path);
    EXPECT_EQ(FileHash(path), before);
    ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredDatabase, testing::ValuesIn(kStoredCases),
                         [](const testing::TestParamInfo<StoredCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StartupTest, AMissingDatabaseMayBeReplacedByANewOneWhenTheUserSaysSo) {
    const QString missing = TestFile(QStringLiteral("usb/work.mdb"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), missing);
    PromptScript script;
    // The splash, the message, "Нет" (a new database), then Esc on the question of
    // sample records: the choice again; "Нет" once more, no sample records.
    script.answer(0).answer(vbOK).answer(vbNo).answer(vbCancel).answer(vbNo).answer(vbNo);
    ASSERT_EQ(Main(), StartupResult::MainWindowShown);
    const QString samples = QStringLiteral("Заполнить новую базу данных примерами записей?");
    EXPECT_EQ(script.texts().at(3), samples);
    EXPECT_TRUE(script.texts().at(4).startsWith(QStringLiteral("Рабочую базу данных ")));
    EXPECT_EQ(script.texts().at(5), samples);
    EXPECT_EQ(script.records().at(5).buttons, vbYesNoCancel);
    const QString created =
        QFileInfo(JoinPath(TestFolder(), QStringLiteral("tess0.mdb"))).absoluteFilePath();
    EXPECT_EQ(userSetting("BD"), created);
    ASSERT_TRUE(gDatabase);
    EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(), created);
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM SPSTUD")).toInt(), 0);
}

TEST_F(StartupTest, ADamagedDatabaseMayGiveWayToAnotherFileTheUserPicks) {
    const QString good = soundWorkCopy(QStringLiteral("copy.mdb"));
    const QString damaged =
        MakeCopyWithDamagedPage(good, QStringLiteral("work.mdb"), QStringLiteral("UROKI"));
    const QString text = MakeTextFile(QStringLiteral("notes.mdb"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), damaged);
    PromptScript script;
    // "Да": a file that is no database is refused and offered again; then a good one.
    script.answer(0)
        .answer(vbOK)
        .answer(vbYes)
        .answerText(text)
        .answer(vbOK)
        .answer(vbYes)
        .answerText(good);
    ASSERT_EQ(Main(), StartupResult::MainWindowShown)
        << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.records()[3].defaultText, TestFolder());
    EXPECT_EQ(script.records()[5].text, offerText(text));
    EXPECT_EQ(userSetting("BD"), QFileInfo(good).absoluteFilePath());
    ASSERT_TRUE(gDatabase);
    EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(), QFileInfo(good).absoluteFilePath());
    EXPECT_EQ(newDatabaseFiles(), 0);
}

// The data folder (no database file, nor a file in use) is named, with the cause.
TEST_F(StartupTest, ADataFolderThisUserMayNotWriteIsToldAsSuchNotAsAFileInUse) {
    // The database in the data folder, which became read-only; no start has made its
    // lock file there yet.
    const QString data = TestFile(QStringLiteral("data"));
    QDir().mkpath(data);
    const QString path = soundWorkCopy(QStringLiteral("data/work.mdb"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), path);
    SetProgramFolder(data);
    makeReadOnly(path, data, 0644, 0555);
    const QByteArray before = FileHash(path);
    const QStringList filesBefore = QDir(data).entryList(QDir::AllEntries | QDir::Hidden);

    PromptScript script;
    script.answer(0);  // the splash
    const StartupResult result = Main();
    SetWriteAccessCheck(nullptr);
    ::chmod(QFile::encodeName(data).constData(), 0755);
    SetProgramFolder(TestFolder());

    EXPECT_EQ(result, StartupResult::DatabaseFailed);
    ASSERT_EQ(script.records().size(), 2) << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(script.records()[1].text,
              QStringLiteral("Нет прав на запись в папку данных программы ") + data +
                  QStringLiteral(". Без записи в эту папку программа не может начать работу."));
    EXPECT_EQ(script.records()[1].icon, vbCritical);
    EXPECT_EQ(TheMainWindow(), nullptr);
    EXPECT_FALSE(gDatabase);
    EXPECT_EQ(FileHash(path), before);
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
    EXPECT_EQ(userSetting("BD"), path);
}

TEST_F(StartupTest, FailedDatabaseStepShowsNoWindow) {
    // A program folder that cannot exist: the new database cannot be created.
    SetProgramFolder(QStringLiteral("/dev/null/tessora"));
    PromptScript script;
    script.answer(0);
    const StartupResult result = Main();
    EXPECT_EQ(result, StartupResult::DatabaseFailed);
    EXPECT_NE(ExitCodeOf(result), 0);
    EXPECT_EQ(TheMainWindow(), nullptr);
    EXPECT_FALSE(gDbReady);
    // The splash and the failure's report.
    EXPECT_GE(script.records().size(), 2) << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(userSetting("AppClose"), QStringLiteral("1"));
}

// ---- sign-in of the database's users ----

struct SignInCase {
    const char* name;
    QList<QStringList> attempts;  // name and password; {"<cancel>"} presses Cancel
    int refusals;
    StartupResult result;
};

class StartWithUserPasswords : public StartupTest,
                               public testing::WithParamInterface<SignInCase> {};

TEST_P(StartWithUserPasswords, AsksForSignInAfterTheDatabaseIsReady) {
    const SignInCase& c = GetParam();
    const QString path = OpenSampleDatabase(QStringLiteral("work.mdb"));
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE NAIM = ?"),
                           {HashPassword(QStringLiteral("Секрет")), QStringLiteral("Оператор")}));
    CloseTestDatabase();
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), path);

    PromptScript script;
    script.answer(0);  // the splash
    for (const QStringList& attempt : c.attempts) {
        // Every attempt before the last one is refused with a message.
        if (&attempt != &c.attempts.first()) script.answer(vbOK);
        script.drive([attempt](QDialog* d) {
            if (attempt.first() == QStringLiteral("<cancel>")) {
                d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
                return;
            }
            d->findChild<QLineEdit*>(QStringLiteral("txtLogin"))->setText(attempt[0]);
            d->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(attempt[1]);
            d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
    }
    const StartupResult result = Main();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(int(modalDialogs(script).count(QStringLiteral("frmLoginMulti"))),
              int(c.attempts.size()));
    EXPECT_EQ(int(script.texts().count(
                  QStringLiteral("Неверное имя пользователя или пароль, введите заново!"))),
              c.refusals);
    if (result == StartupResult::MainWindowShown) {
        ASSERT_NE(TheMainWindow(), nullptr);
        EXPECT_TRUE(Session::SignedIn());
        EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Оператор"));
        EXPECT_FALSE(Session::IsAdministrator());
    } else {
        EXPECT_EQ(TheMainWindow(), nullptr);
        EXPECT_FALSE(gDatabase);
        EXPECT_FALSE(gDbReady);
        EXPECT_FALSE(Session::SignedIn());
        EXPECT_EQ(ExitCodeOf(result), 0);
        EXPECT_EQ(userSetting("AppClose"), QStringLiteral("1"));
    }
    Session::SignOut();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartWithUserPasswords,
    testing::Values(
        SignInCase{"Right", {{"Оператор", "Секрет"}}, 0, StartupResult::MainWindowShown},
        SignInCase{"WrongThenRight",
                   {{"Оператор", "секрет"}, {"Администратор", "Секрет"}, {"оператор", "Секрет"}},
                   2,
                   StartupResult::MainWindowShown},
        SignInCase{
            "WrongThenCancel", {{"Оператор", ""}, {"<cancel>"}}, 1, StartupResult::SignInNotGiven}),
    [](const testing::TestParamInfo<SignInCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, NoUserPasswordsNoSignIn) {
    prepareWorkingDatabase();
    PromptScript script;
    script.answer(0);
    ASSERT_EQ(Main(), StartupResult::MainWindowShown);
    EXPECT_EQ(modalDialogs(script), QStringList{QStringLiteral("frmSplash")});
    EXPECT_FALSE(Session::SignedIn());
    EXPECT_TRUE(Session::IsAdministrator());
}

// ---- the passwords kept for the user ----

TEST_F(StartupTest, PasswordsLeftInTheSettingsFileMoveIntoTheSecretStoreAtStart) {
    prepareWorkingDatabase();
    SetSitePasswordIterations(1000);
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Пароль"),
                EncryptSitePassword(QStringLiteral("сайт")));
    SaveSetting(QStringLiteral("mail"), QStringLiteral("sendpassword"),
                EncryptSitePassword(QStringLiteral("почта")));
    SetSitePasswordIterations(kDefaultSitePasswordIterations);
    MemorySecretStore* store = UseMemorySecretStore();

    PromptScript script;
    script.answer(0);
    ASSERT_EQ(Main(), StartupResult::MainWindowShown);
    EXPECT_EQ(store->values.value(QStringLiteral("site-password")), QStringLiteral("сайт"));
    EXPECT_EQ(store->values.value(QStringLiteral("support-mail-password")),
              QStringLiteral("почта"));
    EXPECT_EQ(
        GetSetting(QStringLiteral("Settings"), QStringLiteral("Пароль"), QStringLiteral("<none>")),
        QStringLiteral("<none>"));
    EXPECT_EQ(GetSetting(QStringLiteral("mail"), QStringLiteral("sendpassword"),
                         QStringLiteral("<none>")),
              QStringLiteral("<none>"));
}

}  // namespace

// Every command that switches the working database, with settings that refuse to keep
// the new one's path (a settings file its owner made read-only, something other than a
// lock file under the settings' lock's name): the switch is made, the user is told that
// the path is not kept, what refused, and which database the next start opens; and the
// next start opens that one.
TEST_F(StartupTest, ASwitchTheSettingsCannotKeepIsToldAndTheNextStartOpensWhatItSaid) {
    const QString disk = TestFile(QStringLiteral("usb"));
    QDir().mkpath(disk);
    SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
    const auto pressOk = [](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    };
    enum class Refusal { ReadOnlyFile, LockFolder };
    const struct {
        Refusal refusal;
        const char* name;
        QString said;
    } refusals[] = {
        {Refusal::ReadOnlyFile, "a read-only settings file",
         QStringLiteral("файл доступен только для чтения")},
        {Refusal::LockFolder, "a folder under the lock's name",
         QStringLiteral("на месте служебного файла настроек ") + SettingsLockLocation() +
             QStringLiteral(" находится папка")},
    };
    const char* const commands[] = {"mnuFileOpen", "mnuFileSaveAs", "mnuFileOpenFrom", "mnuFileCr"};
    int number = 0;
    for (const auto& r : refusals) {
        for (const char* command : commands) {
            SCOPED_TRACE(std::string(r.name) + ", " + command);
            ++number;
            const QString work = prepareWorkingDatabase();
            {
                PromptScript script;
                script.answer(0);  // the splash
                ASSERT_EQ(Main(), StartupResult::MainWindowShown)
                    << script.texts().join(QLatin1Char('|')).toStdString();
            }
            // The database the command switches to.
            QString switched;
            PromptScript script;
            const QString command_ = QString::fromLatin1(command);
            if (command_ == QStringLiteral("mnuFileOpen")) {
                switched = OpenSampleDatabase(QStringLiteral("другая %1.mdb").arg(number));
                CloseTestDatabase();
                script.answerText(switched);
            } else if (command_ == QStringLiteral("mnuFileSaveAs")) {
                switched = TestFile(QStringLiteral("копия %1.mdb").arg(number));
                script.answerText(switched);
            } else if (command_ == QStringLiteral("mnuFileOpenFrom")) {
                const QString name = QStringLiteral("с диска %1.mdb").arg(number);
                const QString made = OpenSampleDatabase(name);
                CloseTestDatabase();
                ASSERT_TRUE(QFile::rename(made, JoinPath(disk, name)));
                switched = JoinPath(ProgramFolder(), name);
                script.drive(pressOk).answerText(JoinPath(disk, name));
            } else {
                script.answer(vbNo);  // without sample records
            }
            const QString settings = SettingsFilePath();
            const QByteArray settingsBefore = FileHash(settings);
            if (r.refusal == Refusal::ReadOnlyFile)
                ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0400), 0);
            else
                ASSERT_TRUE(QDir().mkdir(SettingsLockLocation()));
            TheMainWindow()->runCommand(command_);
            ASSERT_TRUE(gDatabase);
            const QString now = QFileInfo(gDatabase->path()).absoluteFilePath();
            if (!switched.isEmpty()) {
                EXPECT_EQ(now, QFileInfo(switched).absoluteFilePath());
            }
            EXPECT_NE(now, QFileInfo(work).absoluteFilePath());
            // The status line names the database the command switched to.
            EXPECT_TRUE(TheMainWindow()->statusText().endsWith(now))
                << TheMainWindow()->statusText().toStdString();
            QStringList messages;
            for (const PromptRecord& rec : script.records())
                if (rec.kind == PromptKind::MessageBox) messages << rec.text;
            const QString told =
                QStringLiteral("Не удалось сохранить настройки программы в файл ") + settings +
                QStringLiteral(": ") + r.said + QStringLiteral(". Путь к рабочей базе данных ") +
                now +
                QStringLiteral(
                    " не запомнен: при следующем запуске программа откроет базу "
                    "данных ") +
                QFileInfo(work).absoluteFilePath() +
                QStringLiteral(
                    ". Чтобы продолжить работу в этой базе данных, откройте ее "
                    "командой \"Файл\" - \"Открыть...\".");
            EXPECT_TRUE(messages.contains(told)) << messages.join(QLatin1Char('|')).toStdString();
            closeMainWindow();
            ResetSharedState();
            EXPECT_EQ(FileHash(settings), settingsBefore);
            ::chmod(QFile::encodeName(settings).constData(), 0600);
            QDir().rmdir(SettingsLockLocation());

            // The next start opens what the message said.
            {
                PromptScript next;
                next.answer(0);
                ASSERT_EQ(Main(), StartupResult::MainWindowShown)
                    << next.texts().join(QLatin1Char('|')).toStdString();
                ASSERT_TRUE(gDatabase);
                EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(),
                          QFileInfo(work).absoluteFilePath());
            }
            closeMainWindow();
            ResetSharedState();
        }
    }
    SetDriveLister(nullptr);
}

// What a run killed inside a write of the settings leaves beside them (the lock, empty,
// and the store's temporary: a whole copy of the settings, the password hash among it):
// the next start waits on neither, and neither is there after it.
TEST_F(StartupTest, AStartAfterAKilledSettingsWriteClearsItsLeftoversWithoutWaiting) {
    const QString work = prepareWorkingDatabase();
    const QString lock = SettingsLockLocation();
    const QString temporary = SettingsFilePath() + QStringLiteral(".Qk81bX");
    WriteTestFile(lock, QByteArray());
    WriteTestFile(temporary, "[User]\nPassw=\"pbkdf2-sha256$1$x$y\"\n");
    PromptScript script;
    script.answer(0);  // the splash
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Main(), StartupResult::MainWindowShown)
        << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(QFileInfo(gDatabase->path()).absoluteFilePath(), QFileInfo(work).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_FALSE(QFileInfo::exists(temporary));
}