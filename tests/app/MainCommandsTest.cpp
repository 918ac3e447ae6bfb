/*
 * Checks the main window's commands on the sample database: the whole menu tree and toolbar
 * against fixed tables, which commands are enabled, the directory windows each command opens, the
 * window arrangement menu, and the commands that start outside programs or open folders. Starts
 * and openings go through fakes set with SetProgramStarter and SetDesktopOpener, whose lambdas
 * record what was asked for and answer as each test chooses. TearDown clears both after the
 * fixture's own teardown. Messages are read from the fixture's script_, whose records give the
 * text, icon and buttons of each box, so a test that expects silence checks that it is empty.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <memory>

#include "MainWindowFixture.h"
#include "app/ExternalPrograms.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "platform/Deployment.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "services/UserManual.h"
#include "support/DbFixture.h"
#include "support/FakeOpener.h"
#include "support/TestSupport.h"

namespace {

// One line per menu entry: "name|caption|shortcut" with flags, indented by depth; a
// separator is "-" (with its name when it has one).
void describe(QMenu* menu, int depth, QStringList* out) {
    // Two spaces per level of depth, so entries of a top menu (depth 1) start with two spaces and
    // those of a submenu with four, as in kMenuTree.
    const QString indent(depth * 2, QLatin1Char(' '));
    for (QAction* a : menu->actions()) {
        // Entries named mnuWindowList stand for the open child windows and change with them, so
        // they are skipped and the tree reads the same whatever is open.
        if (a->objectName() == QLatin1String("mnuWindowList")) continue;
        // A separator gives "-", or "- mnuFileBar3" when it has a name, so named separators that
        // the window hides or shows can be matched by name.
        if (a->isSeparator()) {
            *out << indent + QStringLiteral("-") +
                        (a->objectName().isEmpty() ? QString()
                                                   : QLatin1Char(' ') + a->objectName());
            continue;
        }
        // For example, the New entry at depth 1 gives "  mnuFileCr|&Создать...|Ctrl+N"; a
        // checkable entry ends in " [v]" whether or not it is checked.
        QString line = indent + a->objectName() + QLatin1Char('|') + a->text();
        if (!a->shortcut().isEmpty()) line += QLatin1Char('|') + a->shortcut().toString();
        if (a->isCheckable()) line += QStringLiteral(" [v]");
        *out << line;
        // A submenu's entries follow right after its own entry, one level deeper.
        if (a->menu()) describe(a->menu(), depth + 1, out);
    }
}

// The menu tree and the toolbar as users know them.
const QStringList kMenuTree = {
    "mnuFile|&Файл",
    "  mnuFileCr|&Создать...|Ctrl+N",
    "  mnuFileOpen|&Открыть...|Ctrl+O",
    "  mnuFileOpenR|&Открыть расположение базы данных...",
    "  mnuFileClose|&Закрыть",
    "  -",
    "  mnuFileSaveAs|Сохранить &как...",
    "  -",
    "  mnuFileSaveTo|С&копировать на съемный диск",
    "  mnuFileOpenFrom|&Восстановить со съемного диска",
    "  -",
    "  mnuprint|&Печать...|Ctrl+P",
    "  - mnuFileBar3",
    "  mnuexit|&Выход",
    "mnuview|&Вид",
    "  mnustatusbar|&Статус строка [v]",
    "  mnupanels|&Панель инструментов [v]",
    "mnudeistvie|&Действия",
    "  mnuins_oc|Поставить &оценку",
    "  mnudel_oc|У&далить оценку",
    "  mnuinsert|Поставить &пропуск",
    "  mnuins_uv|Сделать &уважительным",
    "  mnuins_nuv|Сделать &неуважительным",
    "  mnudelet|&Удалить пропуск",
    "mnuoperzii|Журналы",
    "  mnuuspevaemost|&Успеваемость",
    "  mnuposechaemost|&Посещаемость",
    "  -",
    "  mnuImpUr|&Импорт сведений из Тактира",
    "mnusprav|Спр&авочники",
    "  mnuprepod|&Преподаватели",
    "  mnuPred|&Дисциплины",
    "  mnuspez|&Специальности",
    "  mnugrup|Учебные &группы",
    "  mnustud|С&туденты",
    "  -",
    "  mnunagr|&Нагрузка",
    "  - mnuSprBar7",
    "  mnuSprUsers|Пользовател&и",
    "mnuotchet|О&тчеты",
    "  mnuotpos|Ведомость &посещаемости",
    "  mnuVedMess|Ведомость &успеваемости за месяц",
    "  mnuotusp|Ведомость &успеваемости по предметам",
    "  mnuotchProgul|&Отчет по прогулам учащихся по преподавателям/группам",
    "  mnuTab|&Табель студента",
    "  -",
    "  mnuotitog|&Итоговый отчет",
    "  mnuotsvod|&Сводный отчет",
    "  mnuototd|&Отчет по специальностям",
    "mnuservies|С&ервис",
    "  mnuToolsLock|Установить &пароль...",
    "  mnuToolsCacl|&Калькулятор",
    "  mnuToolsDay|К&алендарь",
    "  -",
    "  mnuToolsAcc|&Сжать базу данных",
    "  mnuToolsArh|&Архивировать базу данных",
    "  mnuToolsCheck|Про&верить базу данных полностью",
    "  mnuToolsMail|&Вложить в письмо базу данных",
    "  - mnuSRazd2",
    "  mnuNastroiki|&Параметры...",
    "  -",
    "  mnuObnovlenie|Обновить программу",
    "  -",
    "  mnuTeamViewer|Удаленный доступ",
    "    mnuAnyDesk|AnyDesk",
    "    mnuAA|AmmyyAdmin",
    "    -",
    "    mnuSpravUD|Открыть инструкцию",
    "mnuwindow|&Окно",
    "  mnuKaskadom|&Каскад",
    "  mnugorizont|Расположить &горизонтально",
    "  mnuVertikal|Расположить &вертикально",
    "mnuhelp|&Справка",
    "  mnuHelpManual|&Руководство пользователя|F1",
    "  mnuBrowser|Ваш &Помощник|Ctrl+F1",
    "  mnuTPemail|Письмо в техническую поддержку",
    "  -",
    "  mnuoproge|&О программе...",
};

// Key, tool tip and the menu command the button runs ("" for its own command).
struct Button {
    const char* key;
    const char* tip;
    const char* command;
};
// Compared index by index with the toolbar's actions, so its order and its "-" separators must
// match the toolbar exactly.
const QList<Button> kToolbar = {
    {"Usp", "Успеваемость", ""},
    {"Pos", "Посещаемость", ""},
    {"-", "", ""},
    {"keyNew", "Создать", "mnuFileCr"},
    {"Open", "Открыть", "mnuFileOpen"},
    {"Save", "Сохранить как", "mnuFileSaveAs"},
    {"-", "", ""},
    {"Print", "Печать", "mnuprint"},
    {"-", "", ""},
    {"Prep", "Преподаватели", "mnuprepod"},
    {"Predmet", "Дисциплины", "mnuPred"},
    {"Nagr", "Нагрузка", "mnunagr"},
    {"-", "", ""},
    {"Spezial", "Специальности", "mnuspez"},
    {"Grup", "Учебные группы", "mnugrup"},
    {"Stud", "Студенты", "mnustud"},
    {"-", "", ""},
    {"keyRep", "Отчетность", ""},
    {"keyOpt", "Параметры", "mnuNastroiki"},
    {"-", "", ""},
    {"keyObn", "Обновить программу", "mnuObnovlenie"},
    {"keyHelp", "Руководство пользователя (F1)", "mnuHelpManual"},
    {"keyStart", "Ваш помощник", "mnuBrowser"},
};

// Adds to the shared fixture the clearing of the two fakes and helpers that read the child windows
// shown in the MDI area.
class MainCommandsTest : public MainWindowFixture {
protected:
    // The fixture's teardown runs first; the fakes are cleared afterwards because their lambdas
    // capture locals of the test that has ended, and the next test must start with the default
    // starter and opener.
    void TearDown() override {
        MainWindowFixture::TearDown();
        SetProgramStarter(nullptr);
        SetDesktopOpener(nullptr);
    }
    // Hidden subwindows are left out, so only the children the user can see are counted.
    QList<QMdiSubWindow*> openChildren() const {
        QList<QMdiSubWindow*> list;
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList())
            if (!sub->isHidden()) list << sub;
        return list;
    }
    // Titles come from the widget inside each subwindow, in the area's list order, which the
    // directory test expects to be the order of opening.
    QStringList childTitles() const {
        QStringList titles;
        for (QMdiSubWindow* sub : openChildren()) titles << sub->widget()->windowTitle();
        return titles;
    }
};

// Compares the menu bar, each top menu followed by its entries, with kMenuTree line by line, then
// checks the items hidden at start, the toolbar against kToolbar and the captions of the grade
// popup.
TEST_F(MainCommandsTest, MenuTreeAndToolbarAreAsDescribed) {
    QStringList tree;
    for (QAction* top : window_->menuBar()->actions()) {
        tree << top->objectName() + QLatin1Char('|') + top->text();
        if (top->menu()) describe(top->menu(), 1, &tree);
    }
    EXPECT_EQ(tree, kMenuTree);

    // Hidden as the window opens.
    for (const char* hidden : {"mnudeistvie", "mnuToolsMail", "mnuSprUsers", "mnuSprBar7"})
        EXPECT_FALSE(action(hidden)->isVisible()) << hidden;

    auto* toolbar = window_->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    QList<QAction*> buttons = toolbar->actions();
    // Stops the test before the loop could index past the end of either list.
    ASSERT_EQ(buttons.size(), kToolbar.size());
    for (int i = 0; i < buttons.size(); ++i) {
        const Button& b = kToolbar[i];
        if (QLatin1String(b.key) == QLatin1String("-")) {
            EXPECT_TRUE(buttons[i]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(buttons[i]->objectName(), QString::fromLatin1(b.key)) << i;
        EXPECT_EQ(buttons[i]->toolTip(), QString::fromUtf8(b.tip)) << b.key;
        // A button is usable exactly when the menu command it runs is.
        if (*b.command) {
            EXPECT_EQ(buttons[i]->isEnabled(), action(b.command)->isEnabled()) << b.key;
        }
    }

    // The grade popup carries the grade captions.
    QStringList grades;
    // The popup's five entries are named Men1(0) to Men1(4) and are found by name.
    for (int i = 0; i < 5; ++i)
        grades << window_->findChild<QAction*>(QStringLiteral("Men1(%1)").arg(i))->text();
    EXPECT_EQ(grades, (QStringList{"5 (отлично)", "4 (хорошо)", "3 (удовлетворительно)",
                                   "2 (неудовлетворительно)", "Зачет"}));
}

// Toolbar keys such as Print, Usp or keyNew are looked up with the same action() as menu names, so
// each button is checked along with its menu command; all are expected enabled once the sample
// database is open.
TEST_F(MainCommandsTest, EveryCommandIsLiveWithADatabase) {
    for (const char* ready : {"mnuAnyDesk",    "mnuAA",          "mnuSpravUD",
                              "mnuTPemail",    "mnuprint",       "Print",
                              "mnuotpos",      "mnuVedMess",     "mnuotusp",
                              "mnuotchProgul", "mnuTab",         "mnuotitog",
                              "mnuotsvod",     "keyRep",         "mnuFileCr",
                              "mnuImpUr",      "mnuObnovlenie",  "mnuHelpManual",
                              "keyObn",        "keyHelp",        "mnuposechaemost",
                              "Pos",           "mnuuspevaemost", "Usp",
                              "mnuFileOpen",   "mnuFileOpenR",   "mnuFileClose",
                              "mnuFileSaveAs", "mnuFileSaveTo",  "mnuFileOpenFrom",
                              "mnuexit",       "mnuprepod",      "mnuPred",
                              "mnuspez",       "mnugrup",        "mnustud",
                              "mnunagr",       "mnuToolsLock",   "mnuToolsCacl",
                              "mnuToolsDay",   "mnuToolsAcc",    "mnuToolsArh",
                              "mnuNastroiki",  "mnuKaskadom",    "mnugorizont",
                              "mnuVertikal",   "mnuoproge",      "mnuototd",
                              "keyNew",        "Open",           "Save",
                              "Prep",          "Predmet",        "Nagr",
                              "Spezial",       "Grup",           "Stud",
                              "keyOpt"})
        EXPECT_TRUE(action(ready)->isEnabled()) << ready;
}

// expected grows by one title per case, so after each command the shown children must be exactly
// the directories opened so far, in opening order: one title after the first case, six after the
// last.
TEST_F(MainCommandsTest, EachDirectoryCommandOpensOneWindowOfItsKind) {
    struct Case {
        const char* command;
        const char* button;
        const char* title;
    };
    const QList<Case> cases = {
        {"mnuprepod", "Prep", "Преподаватели"},  {"mnuPred", "Predmet", "Дисциплины"},
        {"mnuspez", "Spezial", "Специальности"}, {"mnugrup", "Grup", "Учебные группы"},
        {"mnustud", "Stud", "Студенты"},         {"mnunagr", "Nagr", "Нагрузка"}};
    QStringList expected;
    for (const Case& c : cases) {
        action(c.command)->trigger();
        expected << QString::fromUtf8(c.title);
        EXPECT_EQ(childTitles(), expected) << c.command;
        // The second choice, by menu or button, brings the same window to the front.
        action(c.command)->trigger();
        action(c.button)->trigger();
        EXPECT_EQ(childTitles(), expected) << c.command;
        EXPECT_EQ(window_->mdiArea()->currentSubWindow()->widget()->windowTitle(),
                  QString::fromUtf8(c.title));
    }
    // The users' directory is there for whoever shows its item.
    window_->runCommand(QStringLiteral("mnuSprUsers"));
    EXPECT_EQ(childTitles().last(), QStringLiteral("Пользователи"));

    // A closed directory opens anew.
    window_->mdiArea()->setActiveSubWindow(openChildren().first());
    action("mnuFileClose")->trigger();
    // Events are run so that the closing has finished before the titles are read.
    ProcessEvents();
    EXPECT_FALSE(childTitles().contains(QStringLiteral("Преподаватели")));
    action("mnuprepod")->trigger();
    // Reopening gives exactly one shown window with that title.
    EXPECT_EQ(childTitles().count(QStringLiteral("Преподаватели")), 1);
}

// With no child open, Close neither closes the main window nor shows any message.
TEST_F(MainCommandsTest, CloseWithoutChildrenDoesNothing) {
    action("mnuFileClose")->trigger();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(script_.records().isEmpty());
}

// Opens three directories and checks that the tiling commands split the area's viewport evenly,
// that cascade steps each window down, and that the Window menu lists the children and activates
// the one chosen.
TEST_F(MainCommandsTest, WindowMenuArrangesAndListsTheChildren) {
    action("mnuprepod")->trigger();
    action("mnugrup")->trigger();
    action("mnustud")->trigger();
    const QList<QMdiSubWindow*> subs = openChildren();
    ASSERT_EQ(subs.size(), 3);
    // Read once, before any arrangement; each arrangement below is measured against it.
    const QRect area = window_->mdiArea()->viewport()->rect();

    // Horizontal tiling stacks full-width windows in equal bands: with a viewport 600 pixels high
    // the tops are 0, 200 and 400, the height divided by three in integer arithmetic.
    action("mnugorizont")->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().width(), area.width()) << i;
        EXPECT_EQ(subs[i]->geometry().top(), i * (area.height() / 3)) << i;
    }
    // Vertical tiling puts full-height windows side by side: a viewport 900 pixels wide gives
    // lefts 0, 300 and 600.
    action("mnuVertikal")->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().height(), area.height()) << i;
        EXPECT_EQ(subs[i]->geometry().left(), i * (area.width() / 3)) << i;
    }
    action("mnuKaskadom")->trigger();
    // Cascade is only required to start the second window lower than the first.
    EXPECT_LT(subs[0]->geometry().top(), subs[1]->geometry().top());

    QMenu* menu = window_->menu(QStringLiteral("mnuwindow"));
    // The signal is emitted by hand so the menu's list of windows is filled without showing the
    // menu on screen.
    emit menu->aboutToShow();
    QStringList listed;
    QAction* groups = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("mnuWindowList")) {
            listed << a->text();
            if (a->text().contains(QStringLiteral("Учебные группы"))) groups = a;
        }
    // Entries are numbered from &1 in opening order, the digit serving as the accelerator.
    EXPECT_EQ(listed, (QStringList{"&1 Преподаватели", "&2 Учебные группы", "&3 Студенты"}));
    ASSERT_NE(groups, nullptr);
    // Choosing the entry makes its window, the second opened, the current one.
    groups->trigger();
    EXPECT_EQ(window_->mdiArea()->currentSubWindow(), subs[1]);
}

// The calculator command looks for known calculator programs in the PATH directories: with none
// there it shows an information box and starts nothing; with several there it starts the one named
// first in its list.
TEST_F(MainCommandsTest, CalculatorIsLookedForOnThePath) {
    QList<QStringList> started;
    // Records each start as the program followed by its arguments and reports success, so nothing
    // really runs.
    SetProgramStarter([&](const QString& program, const QStringList& args, StartError*) {
        started << (QStringList{program} + args);
        return true;
    });
    // No calculator anywhere on the path: the message, nothing started.
    const QString bin = TestFile(QStringLiteral("bin"));
    // An empty directory becomes the whole PATH, so no calculator installed on the system can be
    // found.
    QDir().mkpath(bin);
    {
        // PATH is replaced only within this block.
        ScopedEnv path("PATH", bin);
        action("mnuToolsCacl")->trigger();
    }
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Калькулятор не установлен: не найдена ни одна из программ "
                             "gnome-calculator, kcalc, galculator, mate-calc, xcalc. Установите "
                             "одну из них средствами своей системы."));
    EXPECT_EQ(script_.records()[0].icon, vbInformation);
    EXPECT_EQ(script_.records()[0].buttons, vbOKOnly);

    // The first of the known calculators that is there.
    const QString galculator = WriteTestFile(QStringLiteral("bin/galculator"), "#!/bin/sh\n");
    const QString xcalc = WriteTestFile(QStringLiteral("bin/xcalc"), "#!/bin/sh\n");
    // Both files need the owner's execute bit to count as programs; they are the third and fifth
    // names of the message's list, so the order of that list decides which one starts.
    for (const QString& f : {galculator, xcalc})
        QFile(f).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        ScopedEnv path("PATH", bin);
        action("mnuToolsCacl")->trigger();
    }
    ASSERT_EQ(started.size(), 1);
    // The full path of the file found is started, with no arguments, and the later-named file is
    // ignored.
    EXPECT_EQ(started[0], QStringList{galculator});
    // Still one record: a successful start shows no message.
    EXPECT_EQ(script_.records().size(), 1);
}

// The folder command opens the directory holding the database kept in the User/BD setting, or the
// program folder when none is kept, and shows a message when no handler takes the folder.
TEST_F(MainCommandsTest, DatabaseLocationOpensItsFolder) {
    QList<QUrl> opened;
    bool handlerThere = true;
    // The return value tells the command whether a handler took the folder; handlerThere lets the
    // second part make it fail.
    SetDesktopOpener([&](const QUrl& url) {
        opened << url;
        return handlerThere;
    });
    // A space and a semicolon in the path check that the folder is passed whole as a local-file
    // URL.
    const QString db = TestFile(QStringLiteral("sub dir/my; base.mdb"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), db);
    action("mnuFileOpenR")->trigger();
    ASSERT_EQ(opened.size(), 1);
    // The file's parent directory is opened, not the file.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(TestFile(QStringLiteral("sub dir"))));
    EXPECT_TRUE(script_.records().isEmpty());

    // Nothing kept: the program folder. No file manager: a message says so.
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), QString());
    handlerThere = false;
    action("mnuFileOpenR")->trigger();
    ASSERT_EQ(opened.size(), 2);
    // The opener is still called; only its false answer leads to the message.
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(ProgramFolder()));
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Не удалось открыть папку базы данных ") + ProgramFolder() +
                  QStringLiteral(": не найдена программа для просмотра папок."));
}

// The desktop's opener ends with an error: with no program for the file (xdg-open: 3,
// "no method available") the folder's message says none was found; with one that ran and
// failed (4, "action failed") that it could not open the folder. The manual names its
// file either way, in a box with no icon and the OK button only. Each says it once the
// opener has ended.
TEST_F(MainCommandsTest, AnOpenerThatEndsWithAnErrorIsSaid) {
    SetDesktopOpener(nullptr);  // the desktop's own: the first xdg-open on the path
    // The maker's service does not answer (nothing listens on port 1): the installed manual.
    SetDeploymentFile(
        WriteTestFile(QStringLiteral("tessora.conf"),
                      "[General]\nUpdateServiceAddress=https://127.0.0.1:1/webservices/update/\n"));
    // The installed manual is looked for in the build's share folder, so the expected PDF path is
    // that folder joined with the local manual's file name.
    SetInstalledResourceFolder(QStringLiteral(TESSORA_BUILD_SHARE_DIR));
    const QString pdf = QStringLiteral(TESSORA_BUILD_SHARE_DIR "/") + LocalManualFileName();
    const QString db = TestFile(QStringLiteral("base/my.mdb"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), db);
    // No program for PDF files: the menu entry of the desktop would fail the same way, and
    // the message says what is missing; one that failed: where else the manual is.
    const QString noViewer = QStringLiteral(
                                 "Не удается открыть Руководство пользователя: на компьютере не "
                                 "установлена программа для просмотра файлов PDF. Установите "
                                 "такую программу и откройте файл руководства:\n") +
                             pdf;
    // Used when a viewer was found but failed: the message gives the file and two other ways to
    // reach the manual.
    const QString manual =
        QStringLiteral("Не удается открыть Руководство пользователя. Файл руководства:\n") + pdf +
        QStringLiteral(
            "\nДля открытия Руководства пользователя выберите в меню приложений "
            "рабочего стола: Тессора - Руководство пользователя, либо найдите "
            "файл руководства самостоятельно с помощью файлового менеджера.");
    // Both folder messages start with this text and end differently by exit code.
    const QString folder =
        QStringLiteral("Не удалось открыть папку базы данных ") + TestFile(QStringLiteral("base"));

    // Two exit codes for each of two commands; buttons holds the expected buttons and icon flags
    // together, compared with their bitwise or.
    const struct {
        int exitCode;
        const char* item;
        QString opened;
        QString said;
        int buttons;
    } cases[] = {
        {3, "mnuHelpManual", pdf, noViewer, vbOKOnly},
        {4, "mnuHelpManual", pdf, manual, vbOKOnly},
        {3, "mnuFileOpenR", TestFile(QStringLiteral("base")),
         folder + QStringLiteral(": не найдена программа для просмотра папок."), vbExclamation},
        {4, "mnuFileOpenR", TestFile(QStringLiteral("base")),
         folder + QStringLiteral(": программа для просмотра папок не смогла ее открыть."),
         vbExclamation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.exitCode));
        // A new fake opener per case, ending with that case's exit code; opened() tells what it
        // was asked to open.
        const FakeOpener opener(c.exitCode);
        // Cleared per case so the single record checked is this case's message.
        script_.clear();
        action(c.item)->trigger();
        // The message comes only after the opener has ended, so the test waits for it, for up to
        // 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !script_.records().isEmpty(); }, 20000));
        ASSERT_EQ(script_.records().size(), 1);
        EXPECT_EQ(script_.records()[0].text, c.said);
        EXPECT_EQ(script_.records()[0].buttons | script_.records()[0].icon, c.buttons);
        // The opener got exactly one path, the manual's PDF or the database's folder, followed by
        // a newline.
        EXPECT_EQ(opener.opened(), c.opened + QLatin1Char('\n'));
    }
    // Clears the deployment file so later tests do not read the service address written here.
    SetDeploymentFile(QString());
}

}  // namespace
