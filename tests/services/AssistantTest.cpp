/*
 * Tests the help assistant in two layers. Plain checks cover how the startup setting text is read,
 * where a stored placement lands inside a main window, and how each link is classified. Widget
 * tests open the assistant window inside a fake main shell, click its links, tick its box, and
 * move and size it. They then read back the commands run, the prompts recorded by script_, the
 * URLs caught from the desktop opener and the settings saved. Each fixture test points the
 * installed resource folder at a test folder and writes the page there before anything opens it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextBrowser>

#include "db/SharedState.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Units.h"
#include "services/Assistant.h"
#include "services/frmBrowser.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"

namespace {

// One link of each kind the widget tests click: a command name, a lowercase summary name (which
// the link cases show loads inside rather than runs), the message link, the page's own name and a
// web address.
const QByteArray kPage =
    "<html><body><p><a href=\"СправочникСтуденты\">Студенты</a></p>"
    "<p><a href=\"сводныйотчет\">Сводный</a></p>"
    "<p><a href=\"Ссылка\">Ссылка</a></p>"
    "<p><a href=\"index.htm\">Сначала</a></p>"
    "<p><a href=\"https://127.0.0.1:1/help\">Сайт</a></p></body></html>";

// Collects every URL handed to the desktop opener, so a test can see what would have left the
// program. It is a QObject with a slot, hence the moc include at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class AssistantTest : public testing::Test {
protected:
    // The resource folder is set before the page is written so that gAssistantPage lies under the
    // installed folder; the copied-page tests show that a page outside it runs no command. The
    // shell is sized and shown active so its MDI area has a real viewport to place the window in.
    void SetUp() override {
        SetInstalledResourceFolder(TestFile(QStringLiteral("share")));
        gAssistantPage = WriteTestFile(QStringLiteral("share/Помощник/index.htm"), kPage);
        shell_.knowsCommands = true;
        shell_.resize(1200, 800);
        shell_.showActive();
        // Returning true reports the URL as opened, while the URL only reaches urls_ and no real
        // browser starts.
        SetDesktopOpener([this](const QUrl& url) {
            urls_.open(url);
            return true;
        });
    }
    // The opener is cleared before urls_ is destroyed, so no later test reaches this fixture's
    // catcher. The window is closed and events are processed so that frmBrowser::instance() is
    // null when the next test starts.
    void TearDown() override {
        SetDesktopOpener(nullptr);
        if (frmBrowser* w = frmBrowser::instance()) w->close();
        ProcessEvents();
    }

    // Passing true marks the request as the user's own; the startup test passes false and sees the
    // setting heeded. Events are processed before instance() is read so the window has been
    // created by then.
    frmBrowser* openByUser() {
        OpenAssistantPage(true);
        ProcessEvents();
        return frmBrowser::instance();
    }

    FakeShell shell_;
    // Members are built in declaration order, so scoped_ gets the address of an already built
    // shell_ and is destroyed before it.
    ScopedShell scoped_{&shell_};
    PromptScript script_;
    UrlCatcher urls_;
};

}  // namespace

// The cases show that a leading space is skipped, that leading digits decide when text follows
// ("1abc"), and that any positive value wishes for the assistant. "0", "00", "-1" and a word do
// not.
TEST(AssistantChecks, StartWishFromTheSetting) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true},    {"0", false},  {"2", true},   {" 1", true},
        {"нет", false}, {"-1", false}, {"00", false}, {"1abc", true},
    };
    for (const auto& [text, wish] : cases)
        EXPECT_EQ(AssistantWishFromText(QString::fromUtf8(text)), wish) << text;

    // Absent: "1", saved at once.
    EXPECT_TRUE(AssistantAtStart());
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp")), QStringLiteral("1"));
}

// In an area of 15000 by 10000, nothing stored gives 11000 by 6500. A left past 14600 (the width
// less 400) resets left to 0 and keeps the top. 14601 and 9601 reset both. A width under 400 or
// over the area gives 14600 by 9600. A minimised state comes back as normal, while a maximised one
// is kept.
TEST(AssistantChecks, PlacementStaysInsideTheMainWindow) {
    struct Case {
        const char* name;
        StoredAssistantPlacement stored;
        AssistantPlacement expected;
    };
    const Case cases[] = {
        {"nothing stored", {}, {0, 0, 0, 11000, 6500}},
        {"left beyond the area", {{}, 20000, 100, 5000, 4000}, {0, 0, 100, 5000, 4000}},
        {"left within", {{}, 14600, 9600, 5000, 4000}, {0, 14600, 9600, 5000, 4000}},
        {"left at the last place", {{}, 14601, 9601, 5000, 4000}, {0, 0, 0, 5000, 4000}},
        {"negative", {{}, -1, -5, 5000, 4000}, {0, 0, 0, 5000, 4000}},
        {"too narrow", {{}, 0, 0, 300, 399}, {0, 0, 0, 14600, 9600}},
        {"too wide", {{}, 0, 0, 15001, 10001}, {0, 0, 0, 14600, 9600}},
        {"minimised", {1, 0, 0, 5000, 4000}, {0, 0, 0, 5000, 4000}},
        {"maximised", {2, 0, 0, 5000, 4000}, {2, 0, 0, 5000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssistantPlacement p = PlaceAssistant(c.stored, 15000, 10000);
        EXPECT_EQ(p.state, c.expected.state);
        EXPECT_EQ(p.left, c.expected.left);
        EXPECT_EQ(p.top, c.expected.top);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

// A size below the window's least usable one (a title strip an arrangement left) is no
// size: the window opens as with none stored, and never below that least size.
TEST(AssistantChecks, NoSizeBelowTheWindowsMinimumIsRestored) {
    struct Case {
        const char* name;
        StoredAssistantPlacement stored;
        int innerWidth, innerHeight;
        int width, height;
    };
    // Each dimension is judged on its own against the least size of 3000 by 2500. A width of 2999
    // falls back to 14600 while its height of 4000 stays, and the least size is kept even when the
    // main window is smaller.
    const Case cases[] = {
        {"a title strip", {0, 0, 0, 1800, 420}, 15000, 10000, 14600, 9600},
        {"narrower than the least width", {0, 0, 0, 2999, 4000}, 15000, 10000, 14600, 4000},
        {"the least size itself", {0, 0, 0, 3000, 2500}, 15000, 10000, 3000, 2500},
        {"a main window smaller than the least size", {}, 2000, 1500, 3000, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssistantPlacement p =
            PlaceAssistant(c.stored, c.innerWidth, c.innerHeight, 3000, 2500);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

// The cases show that command names match by case ("Сводныйотчет" runs, "сводныйотчет" loads
// inside) while the message link matches either case. The page's own name is ignored only once the
// page is open. A path climbing out with ".." is ignored. Any scheme address, a file one too,
// opens outside.
TEST(AssistantChecks, LinksOfTheInstalledPageOnly) {
    SetInstalledResourceFolder(TestFile(QStringLiteral("share")));
    const QString page = WriteTestFile(QStringLiteral("share/Помощник/index.htm"), kPage);
    const QString copy = WriteTestFile(QStringLiteral("Помощник/index.htm"), kPage);
    struct Case {
        const char* href;
        QString page;
        bool opened;
        AssistantLink::Action action;
        const char* command;
    };
    const Case cases[] = {
        {"СправочникСтуденты", page, true, AssistantLink::RunCommand, "mnustud"},
        {"Отчетпоспециальностям", page, true, AssistantLink::RunCommand, "mnuototd"},
        {"сводныйотчет", page, true, AssistantLink::LoadInside, ""},
        {"Сводныйотчет", page, true, AssistantLink::RunCommand, "mnuotsvod"},
        {"Ссылка", page, true, AssistantLink::LinkMessage, ""},
        {"ссылка", page, true, AssistantLink::LinkMessage, ""},
        {"index.htm", page, true, AssistantLink::Ignore, ""},
        {"index.htm", page, false, AssistantLink::LoadInside, ""},
        {"other.htm", page, true, AssistantLink::LoadInside, ""},
        {"https://127.0.0.1:1/help", page, true, AssistantLink::OpenOutside, ""},
        {"file:///etc/hosts", page, true, AssistantLink::OpenOutside, ""},
        {"../СправочникСтуденты", page, true, AssistantLink::Ignore, ""},
        // The same page copied where the user can write runs nothing.
        {"СправочникСтуденты", copy, true, AssistantLink::Ignore, ""},
        {"Ссылка", copy, true, AssistantLink::Ignore, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        // The third argument says whether the page is already open; it splits the two index.htm
        // cases.
        const AssistantLink link =
            DecideAssistantLink(QUrl(QString::fromUtf8(c.href)), c.page, c.opened);
        EXPECT_EQ(link.action, c.action);
        EXPECT_EQ(link.command, QString::fromUtf8(c.command));
    }
}

TEST_F(AssistantTest, CommandLinksRunMainWindowCommands) {
    frmBrowser* w = openByUser();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ваш Помощник"));
    EXPECT_TRUE(w->WebBrowser1->toPlainText().contains(QStringLiteral("Студенты")));
    EXPECT_TRUE(w->Check1->isChecked());

    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("СправочникСтуденты")));
    EXPECT_EQ(shell_.commands, QStringList{QStringLiteral("mnustud")});

    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("Ссылка")));
    // Exactly one prompt: the message link shows its text and runs no command.
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Вы нажали на ссылку. С помощью других ссылок можно открывать "
                             "справочники программы и другие возможности. Спасибо за работу в "
                             "программе \"Тессора\"."));
    EXPECT_EQ(script_.records()[0].icon, vbInformation);

    // The page's own name does nothing; a web address goes to the user's browser.
    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("index.htm")));
    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("https://127.0.0.1:1/help")));
    EXPECT_EQ(urls_.opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:1/help"))});
    // The page stays loaded: neither the page's own name nor the web link navigated the browser
    // away.
    EXPECT_EQ(w->WebBrowser1->source(), QUrl::fromLocalFile(gAssistantPage));
    EXPECT_EQ(shell_.commands.size(), 1);

    // Asked again: the same window comes forward.
    OpenAssistantPage(true);
    EXPECT_EQ(frmBrowser::instance(), w);
}

// The same page under a folder the user can write to: both links fall to Ignore, so no command
// runs and no message is shown.
TEST_F(AssistantTest, APageCopiedIntoTheProgramFolderRunsNothing) {
    gAssistantPage = WriteTestFile(QStringLiteral("Помощник/index.htm"), kPage);
    frmBrowser* w = openByUser();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("СправочникСтуденты")));
    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("Ссылка")));
    EXPECT_TRUE(shell_.commands.isEmpty());
    EXPECT_TRUE(script_.records().isEmpty());
}

TEST_F(AssistantTest, CheckBoxAndPlacementAreKept) {
    // Placement is stored in twips. The width of 300 is under the 400 rule, so it is replaced,
    // while the height of 5000 is kept.
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("BrowserLeft"), QStringLiteral("600"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("BrowserTop"), QStringLiteral("300"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("BrowserWidth"), QStringLiteral("300"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("BrowserHeight"),
                QStringLiteral("5000"));
    frmBrowser* w = openByUser();
    ASSERT_NE(w, nullptr);
    QWidget* frame = w->parentWidget();
    // The window sits in an MDI sub-window, and it is that frame's geometry which is placed and
    // later saved.
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(frame));
    const QSize area = shell_.mdiArea()->viewport()->size();
    EXPECT_EQ(frame->x(), TwipsToPixels(600, w));
    EXPECT_EQ(frame->y(), TwipsToPixels(300, w));
    // A width below 400 twips becomes the area's width less 400 twips.
    EXPECT_NEAR(frame->width(), TwipsToPixels(PixelsToTwips(area.width(), w) - 400, w), 1);
    EXPECT_EQ(frame->height(), TwipsToPixels(5000, w));

    // Unticking explains itself once and saves "0"; ticking again saves "1" without a prompt.
    w->Check1->setFocus();
    QTest::keyClick(w->Check1, Qt::Key_Space);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("При снятой галочке окно \"Ваш Помощник\" не будет отображаться при "
                             "запуске программы. В случае необходимости Вы всегда сможете его "
                             "открыть с помощью кнопки на панели инструментов \"Ваш Помощник\", "
                             "либо через меню Справка - Ваш Помощник."));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp")), QStringLiteral("0"));
    QTest::keyClick(w->Check1, Qt::Key_Space);
    EXPECT_EQ(script_.records().size(), 1);  // ticking it again asks nothing
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp")), QStringLiteral("1"));

    // Moved, and sized by the user by its corner.
    frame->move(30, 40);
    DragFrameCorner(qobject_cast<QMdiSubWindow*>(frame), 500 - frame->width(),
                    300 - frame->height());
    ASSERT_EQ(frame->size(), QSize(500, 300));
    w->close();
    ProcessEvents();
    EXPECT_EQ(frmBrowser::instance(), nullptr);
    auto stored = [](const char* key) {
        return GetSetting(QStringLiteral("Settings"), QLatin1String(key)).toInt();
    };
    EXPECT_NEAR(stored("BrowserLeft"), PixelsToTwips(30), 15);
    EXPECT_NEAR(stored("BrowserTop"), PixelsToTwips(40), 15);
    EXPECT_NEAR(stored("BrowserWidth"), PixelsToTwips(500), 15);
    EXPECT_NEAR(stored("BrowserHeight"), PixelsToTwips(300), 15);
    // State "0", as a normal window, matching the placement cases where 1 and 2 are the other
    // states.
    EXPECT_EQ(GetSetting(QStringLiteral("Settings"), QStringLiteral("BrowserState")),
              QStringLiteral("0"));
}

// With the setting at "0", a startup request opens nothing, but the user's request still opens the
// window with the box unticked.
TEST_F(AssistantTest, StartUpHeedsTheSettingAndAMissingPageIsSaidOnlyWhenAsked) {
    SaveSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp"), QStringLiteral("0"));
    OpenAssistantPage(false);
    EXPECT_EQ(frmBrowser::instance(), nullptr);
    frmBrowser* w = openByUser();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Check1->isChecked());
    w->close();
    ProcessEvents();

    // A missing page is silent at startup. When the user asks, an exclamation prompt names its
    // full path and no window opens.
    gAssistantPage = TestFile(QStringLiteral("share/Помощник/missing.htm"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp"), QStringLiteral("1"));
    OpenAssistantPage(false);
    EXPECT_TRUE(script_.records().isEmpty());
    OpenAssistantPage(true);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text,
              QStringLiteral("Файл страницы Помощника не найден. Он должен находиться в папке "
                             "программы в файле: ") +
                  gAssistantPage +
                  QStringLiteral(" Вы можете воспользоваться руководством пользователя (Справка "
                                 "- Руководство пользователя)."));
    EXPECT_EQ(script_.records()[0].icon, vbExclamation);
    EXPECT_EQ(frmBrowser::instance(), nullptr);
}

#include "AssistantTest.moc"
