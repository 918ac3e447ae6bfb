/*
 * Checks the main window's own start and close, each test opening the database it needs: the
 * menus, toolbar and status bar it builds, the working date it reads from the RASP settings
 * record, the placement and bar visibility it saves on close and restores on the next start, how
 * the status line cuts long texts, and what remains without a database. Unlike MainWindowFixture,
 * this fixture does not make the window, so a test can change the record or the saved settings
 * first, and can close and start the window several times. TearDown requires that no message was
 * shown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Units.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

QString setting(const char* key, const char* section = "Settings") {
    return GetSetting(QString::fromLatin1(section), QString::fromLatin1(key),
                      QStringLiteral("<none>"));
}

class MainWindowTest : public testing::Test {
protected:
    // The database is not opened here; each test opens it through openSample or its own calls.
    void SetUp() override {
        ResetSharedState();
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    }

    // The window is deleted before the shared state is reset, and events run after both.
    void TearDown() override {
        if (window_) window_->close();
        window_.reset();
        ResetSharedState();
        ProcessEvents();
        // The main window's start and close never ask or report anything.
        EXPECT_TRUE(script_.records().isEmpty())
            << script_.texts().join(QLatin1Char('|')).toStdString();
    }

    // The sample database with its settings record changed by the test first.
    void openSample(const std::function<void()>& prepare = {}) {
        // prepare runs between opening and marking the database ready, so the window's start reads
        // the changed record.
        OpenSampleDatabase();
        if (prepare) prepare();
        gDbReady = true;
    }

    // Has no WHERE clause, so it sets the field in every row of RASP.
    void setRasp(const QString& field, const QVariant& value) {
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE RASP SET ") + field + QStringLiteral("=?"), {value}));
    }

    // showPlaced shows the window as the start-up does, so a saved placement is applied, as the
    // closing tests check.
    frmMain* start() {
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
        return window_.get();
    }

    // Closes the window as the user does; it ends up deleted.
    void closeWindow() {
        window_->close();
        window_.reset();
    }

    // The status bar's second panel, which shows the working date as dd.MM.yyyy.
    QString panel2() const {
        return window_->findChild<QLabel*>(QStringLiteral("sbPanel2"))->text();
    }
    QAction* action(const char* name) const {
        return window_->commandAction(QString::fromLatin1(name));
    }

    PromptScript script_;  // nothing may wait for a real dialog
    std::unique_ptr<frmMain> window_;
};

// With the sample database, checks the visible top menus, captions and shortcuts, the bars, the
// timer, and the folders and file the start leaves in the program folder.
TEST_F(MainWindowTest, MenusToolbarAndStatusBarAreThere) {
    openSample();
    frmMain* w = start();

    QStringList shownMenus;
    for (QAction* a : w->menuBar()->actions())
        if (a->isVisible()) shownMenus << a->text();
    // The actions menu is not in this list because its item is hidden; the menu itself still
    // exists, as actionMenu() shows.
    EXPECT_EQ(shownMenus, (QStringList{"&Файл", "&Вид", "Журналы", "Спр&авочники", "О&тчеты",
                                       "С&ервис", "&Окно", "&Справка"}));
    EXPECT_FALSE(action("mnudeistvie")->isVisible());
    EXPECT_EQ(w->actionMenu()->title(), QStringLiteral("&Действия"));

    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    for (const Item& i :
         {Item{"mnuFileCr", "&Создать...", "Ctrl+N"}, Item{"mnuFileOpen", "&Открыть...", "Ctrl+O"},
          Item{"mnuprint", "&Печать...", "Ctrl+P"}, Item{"mnuexit", "&Выход", ""},
          Item{"mnustatusbar", "&Статус строка", ""}, Item{"mnupanels", "&Панель инструментов", ""},
          Item{"mnuToolsLock", "Установить &пароль...", ""}, Item{"mnuToolsDay", "К&алендарь", ""},
          Item{"mnuNastroiki", "&Параметры...", ""},
          Item{"mnuHelpManual", "&Руководство пользователя", "F1"},
          Item{"mnuBrowser", "Ваш &Помощник", "Ctrl+F1"},
          Item{"mnuoproge", "&О программе...", ""}}) {
        QAction* a = action(i.name);
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption)) << i.name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromUtf8(i.shortcut)) << i.name;
    }
    EXPECT_TRUE(action("mnustatusbar")->isChecked());
    EXPECT_TRUE(action("mnupanels")->isChecked());
    // Hidden by the start: the users directory. The assistant stays offered without its
    // page: asking for it says where the page belongs.
    EXPECT_FALSE(action("mnuSprUsers")->isVisible());
    EXPECT_FALSE(action("mnuSprBar7")->isVisible());
    EXPECT_TRUE(action("mnuBrowser")->isVisible());
    EXPECT_TRUE(action("keyStart")->isEnabled());
    // What has a command is usable; what has none yet is not offered.
    EXPECT_TRUE(action("mnuoproge")->isEnabled());
    EXPECT_TRUE(action("mnuToolsLock")->isEnabled());

    auto* toolbar = w->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    QStringList keys;
    for (QAction* a : toolbar->actions())
        keys << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(keys, (QStringList{"Usp",    "Pos",     "-",      "keyNew",  "Open",    "Save",
                                 "-",      "Print",   "-",      "Prep",    "Predmet", "Nagr",
                                 "-",      "Spezial", "Grup",   "Stud",    "-",       "keyRep",
                                 "keyOpt", "-",       "keyObn", "keyHelp", "keyStart"}));
    EXPECT_EQ(action("keyHelp")->toolTip(), QStringLiteral("Руководство пользователя (F1)"));
    EXPECT_EQ(action("Grup")->toolTip(), QStringLiteral("Учебные группы"));

    auto* bar = w->findChild<QStatusBar*>(QStringLiteral("sbStatusBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(w->statusText(), QStringLiteral("Готово"));
    auto* p2 = w->findChild<QLabel*>(QStringLiteral("sbPanel2"));
    EXPECT_EQ(p2->toolTip(), QStringLiteral("Рабочая дата"));
    EXPECT_TRUE(p2->isVisible());

    // The grade popup has five entries, the last captioned Зачет.
    EXPECT_EQ(w->findChild<QMenu*>(QStringLiteral("Men"))->actions().size(), 5);
    EXPECT_EQ(w->findChild<QAction*>(QStringLiteral("Men1(4)"))->text(), QStringLiteral("Зачет"));
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer2"));
    EXPECT_TRUE(timer->isActive());
    // A timer of 60000 milliseconds, one minute, is already running after the start.
    EXPECT_EQ(timer->interval(), 60000);

    EXPECT_TRUE(QFileInfo(JoinPath(ProgramFolder(), QStringLiteral("Архив"))).isDir());
    EXPECT_TRUE(QFileInfo(JoinPath(ProgramFolder(), QStringLiteral("Документы"))).isDir());
    // 1.gif must exist with content, not as an empty file.
    EXPECT_TRUE(QFileInfo(JoinPath(ProgramFolder(), QStringLiteral("1.gif"))).size() > 0);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Тессора")));
    EXPECT_EQ(TheShell(), w);
}

// Sets the working date and the period fields before the start, then checks the panel, the month
// and year selector and the shared globals.
TEST_F(MainWindowTest, WorkingDateFillsPanelAndSelector) {
    openSample([this] {
        setRasp(QStringLiteral("DATR"), QDate(2024, 3, 15));
        setRasp(QStringLiteral("MNJ"), 1);
        setRasp(QStringLiteral("DATN"), QDate(2023, 9, 1));
        setRasp(QStringLiteral("DATK"), QDate(2024, 6, 30));
    });
    frmMain* w = start();
    EXPECT_EQ(panel2(), QStringLiteral("15.03.2024"));
    // ListIndex counts months from 0, so March is 2 (and June is 5 below); the year text carries a
    // leading space, " 2024".
    EXPECT_EQ(w->selector().Cm1.ListIndex, 2);
    EXPECT_EQ(w->selector().Text1.Text, QStringLiteral(" 2024"));
    EXPECT_EQ(w->workMonth(), 3);
    EXPECT_EQ(w->workYear(), 2024);
    EXPECT_EQ(gWorkDate, QDate(2024, 3, 15));
    EXPECT_EQ(gHoursPerLesson, 1);
    EXPECT_EQ(gPeriodStart, QDate(2023, 9, 1));
    EXPECT_EQ(gPeriodEnd, QDate(2024, 6, 30));
}

TEST_F(MainWindowTest, YearOutsideTheSelectorKeepsItsYear) {
    // A 1995 date: the month still selects June, while the year's up-down stays at 1999 and the
    // year text is empty; the panel shows the full date.
    openSample([this] { setRasp(QStringLiteral("DATR"), QDate(1995, 6, 10)); });
    frmMain* w = start();
    EXPECT_EQ(panel2(), QStringLiteral("10.06.1995"));
    EXPECT_EQ(w->selector().Cm1.ListIndex, 5);
    EXPECT_EQ(w->selector().UD1.Value, 1999);
    EXPECT_EQ(w->selector().Text1.Text, QString());
}

// A null date, 30.12.1899 and 01.01.2000 all count as unset: the panel shows today and the start
// writes today back into RASP.
TEST_F(MainWindowTest, AWorkingDateThatIsNotSetBecomesToday) {
    for (const QVariant& datr :
         {QVariant(), QVariant(QDate(1899, 12, 30)), QVariant(QDate(2000, 1, 1))}) {
        openSample([&] { setRasp(QStringLiteral("DATR"), datr); });
        start();
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(panel2(), today);
        EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT DATR FROM RASP")).toDate(),
                  QDate::currentDate());
        // Closed each round so the next round reopens the database and starts a new window.
        closeWindow();
    }
}

TEST_F(MainWindowTest, EmptySettingsTableGetsItsRowFirst) {
    // With RASP emptied, the start adds one row and gives it today's date.
    OpenEmptyDatabase();
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DELETE FROM RASP")));
    gDbReady = true;
    start();
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM RASP")).toInt(), 1);
    EXPECT_EQ(panel2(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

// Closing saves the placement in twips, the bars' states and AppClose 0, closes the database and
// deletes the MDI child and the other open dialog; the next start restores the placement and the
// hidden toolbar.
TEST_F(MainWindowTest, ClosingSavesPlacementAndBarsAndClosesEverything) {
    openSample();
    frmMain* w = start();
    auto* child = new QWidget;
    w->showChild(child);
    QPointer<QMdiSubWindow> sub = w->mdiArea()->subWindowList().value(0);
    ASSERT_TRUE(sub);
    QPointer<QDialog> other = new QDialog;
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();

    // A rectangle well inside the screen's work area, whatever the screen's size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // An eighth of the work area in from its corner and half its size: on a 1920 x 1080 area at 0,
    // 0 that is 240, 135, 960 x 540 pixels.
    const QRect kept(area.x() + area.width() / 8, area.y() + area.height() / 8, area.width() / 2,
                     area.height() / 2);
    w->move(kept.topLeft());
    w->resize(kept.size());
    w->runCommand(QStringLiteral("mnupanels"));  // hides the toolbar
    EXPECT_FALSE(w->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->isVisible());
    closeWindow();
    // Events run so the deferred deletions of the child and the dialog have happened before the
    // QPointers are checked.
    ProcessEvents();

    // At 96 DPI there are 15 twips per pixel, so a left of 240 pixels is stored as 3600.
    EXPECT_EQ(setting("MainLeft"), QString::number(qRound(PixelsToTwips(kept.x()))));
    EXPECT_EQ(setting("MainTop"), QString::number(qRound(PixelsToTwips(kept.y()))));
    EXPECT_EQ(setting("MainWidth"), QString::number(qRound(PixelsToTwips(kept.width()))));
    EXPECT_EQ(setting("MainHeight"), QString::number(qRound(PixelsToTwips(kept.height()))));
    EXPECT_EQ(setting("MainState"), QStringLiteral("0"));
    // Tool0 is the toolbar, hidden just before closing; StBar is the status bar, still shown.
    EXPECT_EQ(setting("Tool0"), QStringLiteral("False"));
    EXPECT_EQ(setting("StBar"), QStringLiteral("True"));
    EXPECT_EQ(setting("AppClose", "User"), QStringLiteral("0"));
    EXPECT_EQ(gDatabase, nullptr);
    EXPECT_FALSE(sub);
    EXPECT_FALSE(other);

    // The next start restores what was saved.
    openSample();
    frmMain* again = start();
    EXPECT_EQ(again->pos(), kept.topLeft());
    EXPECT_EQ(again->size(), kept.size());
    EXPECT_FALSE(again->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->isVisible());
    EXPECT_FALSE(action("mnupanels")->isChecked());
}

// A placement changed while minimised is not saved: the earlier 1500 and 6000 stay, only MainState
// becomes 1, and the next start opens normal at the saved place.
TEST_F(MainWindowTest, ClosedWhileMinimisedKeepsTheEarlierPlacement) {
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("1500"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("MainTop"), QStringLiteral("1500"));
    // 100, 100, 400 x 300 pixels at 96 DPI: within any screen the tests run on.
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("MainWidth"), QStringLiteral("6000"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("MainHeight"), QStringLiteral("4500"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("MainState"), QStringLiteral("0"));
    openSample();
    frmMain* w = start();
    EXPECT_EQ(w->pos(), QPoint(TwipsToPixels(1500), TwipsToPixels(1500)));
    // This move, made before minimising, must not reach the saved settings.
    w->move(10, 10);
    w->showMinimized();
    closeWindow();
    EXPECT_EQ(setting("MainLeft"), QStringLiteral("1500"));
    EXPECT_EQ(setting("MainWidth"), QStringLiteral("6000"));
    EXPECT_EQ(setting("MainState"), QStringLiteral("1"));
    EXPECT_EQ(setting("Tool0"), QStringLiteral("True"));
    EXPECT_EQ(setting("AppClose", "User"), QStringLiteral("0"));

    // Minimised at the last exit: it opens normally at the kept rectangle.
    openSample();
    frmMain* again = start();
    EXPECT_FALSE(again->isMinimized());
    EXPECT_EQ(again->pos(), QPoint(TwipsToPixels(1500), TwipsToPixels(1500)));
}

// Tool0 and StBar in several spellings: "False" and "0" hide a bar, "yes", "True" and "-1" show
// it, and the toolbar item's check mark follows the toolbar.
TEST_F(MainWindowTest, StoredBarSettings) {
    struct Case {
        const char* tool0;
        const char* stbar;
        bool toolbar;
        bool statusBar;
    };
    for (const Case& c : {Case{"False", "True", false, true}, Case{"0", "False", false, false},
                          Case{"yes", "-1", true, true}}) {
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("Tool0"),
                    QString::fromLatin1(c.tool0));
        SaveSetting(QStringLiteral("Settings"), QStringLiteral("StBar"),
                    QString::fromLatin1(c.stbar));
        openSample();
        frmMain* w = start();
        EXPECT_EQ(w->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->isVisible(), c.toolbar)
            << c.tool0;
        EXPECT_EQ(w->findChild<QStatusBar*>(QStringLiteral("sbStatusBar"))->isVisible(),
                  c.statusBar)
            << c.stbar;
        EXPECT_EQ(action("mnupanels")->isChecked(), c.toolbar);
        closeWindow();
    }
}

// A status text set while the bar is hidden is shown when the bar returns.
TEST_F(MainWindowTest, MessageLineKeepsItsTextWhileTheBarIsHidden) {
    openSample();
    frmMain* w = start();
    w->runCommand(QStringLiteral("mnustatusbar"));
    EXPECT_FALSE(w->findChild<QStatusBar*>(QStringLiteral("sbStatusBar"))->isVisible());
    ShowStatus(QStringLiteral("Сохранено"));
    w->runCommand(QStringLiteral("mnustatusbar"));
    EXPECT_TRUE(w->findChild<QStatusBar*>(QStringLiteral("sbStatusBar"))->isVisible());
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("sbPanel1"))->text(),
              QStringLiteral("Сохранено"));
}

// Status texts wider than the screen (the long paths of saves, one after another): the
// window keeps its width, the line shows the start of the text ending in "…" with the
// whole text in its tooltip, and the text is read back whole; a short one shows whole.
TEST_F(MainWindowTest, ALongStatusTextEndsInAnEllipsisAndTheWindowKeepsItsWidth) {
    openSample();
    frmMain* w = start();
    ProcessEvents();
    auto* panel = w->findChild<QLabel*>(QStringLiteral("sbPanel1"));
    ASSERT_TRUE(panel);
    const int width = w->width();
    // The available width of the window's screen sets how long the texts must be.
    const int screen = w->screen()->availableGeometry().width();
    ASSERT_LE(width, screen);
    QString folders;
    // The folder part grows until it is wider than twice the screen, so every long case is too
    // wide whatever the screen size.
    while (panel->fontMetrics().horizontalAdvance(folders) <= 2 * screen)
        folders += QStringLiteral("/Отчеты учебной части за 2023-2024 учебный год");
    struct Case {
        QString text;
        bool cut;
    };
    const Case cases[] = {
        {QStringLiteral("Печатная форма сохранена: /home/user") + folders +
             QStringLiteral("/Сводный отчет.pdf"),
         true},
        {QStringLiteral("Книга Excel сохранена: /home/user") + folders +
             QStringLiteral("/Ведомость.xlsx"),
         true},
        {QStringLiteral("База данных сохранена как /media/") +
             QString(folders).remove(QLatin1Char(' ')) + QStringLiteral(".mdb"),
         true},
        {QStringLiteral("Готово"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        ShowStatus(c.text);
        // The layouts of the bar and of the window are settled in turn.
        for (int round = 0; round < 5; ++round) ProcessEvents();
        EXPECT_EQ(w->width(), width);
        // statusText returns the whole text even while the panel shows it cut.
        EXPECT_EQ(TheShell()->statusText(), c.text);
        const QString shown = panel->text();
        // Whatever is shown fits in the panel's contents rectangle.
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
        if (c.cut) {
            ASSERT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            // The shown text without its ellipsis is a prefix of the full one and over ten
            // characters long, so the cut keeps a readable start.
            EXPECT_TRUE(c.text.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_GT(shown.size(), 10);
            EXPECT_EQ(panel->toolTip(), c.text);
        } else {
            EXPECT_EQ(shown, c.text);
            EXPECT_EQ(panel->toolTip(), QString());
        }
    }
}

// With gDbReady false, the database menus and the items that need a database are hidden or
// disabled, the date panel is hidden and the title is the program name alone; closing still stores
// AppClose 0.
TEST_F(MainWindowTest, WithoutADatabaseOnlyFileHelpAndServiceRemain) {
    gDbReady = false;
    frmMain* w = start();
    for (const char* hidden : {"mnuview", "mnudeistvie", "mnuoperzii", "mnusprav", "mnuotchet",
                               "mnuwindow", "mnuNastroiki", "mnuprint", "mnuFileBar3", "mnuSRazd2"})
        EXPECT_FALSE(action(hidden)->isVisible()) << hidden;
    for (const char* shown : {"mnuFile", "mnuservies", "mnuhelp"})
        EXPECT_TRUE(action(shown)->isVisible()) << shown;
    for (const char* off : {"mnuFileSaveAs", "mnuFileSaveTo", "mnuFileClose", "mnuToolsAcc",
                            "mnuToolsArh", "mnuToolsMail", "Usp", "Stud", "keyOpt"})
        EXPECT_FALSE(action(off)->isEnabled()) << off;
    EXPECT_TRUE(action("mnuexit")->isEnabled());
    EXPECT_TRUE(action("mnuoproge")->isEnabled());
    EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("sbPanel2"))->isVisible());
    EXPECT_EQ(w->statusText(), QStringLiteral("Готово"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тессора"));
    closeWindow();
    EXPECT_EQ(setting("AppClose", "User"), QStringLiteral("0"));
}

}  // namespace
