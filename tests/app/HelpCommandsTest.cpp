/*
 * Checks the main window's help commands: the assistant page and the command words its links
 * carry, the message when the page file is absent, the support letter, and how cascading and
 * stored sizes leave the assistant usable. Each test sets settings, the page path or gDbReady
 * first and then calls start, because the main window reads them as it is built, opening the
 * assistant at once or not. The PromptScript member records every message and dialog raised, so an
 * empty record list means nothing was asked or reported. TearDown closes the window before
 * resetting the shared state.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QTest>
#include <QTextBrowser>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Units.h"
#include "services/Assistant.h"
#include "services/frmBrowser.h"
#include "services/frmTPmail.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"

namespace {

class HelpCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        // The page the build installs.
        gAssistantPage = TrustedAssistantPage();
        gAskWorkDate = false;
        OpenSampleDatabase();
        // The window offers the database commands only while this is true; the test of refused
        // links clears it before start.
        gDbReady = true;
    }
    void TearDown() override {
        if (window_) window_->close();
        window_.reset();
        // The window is gone before the shared state is reset, and pending events run so its
        // closing finishes before the next test.
        ResetSharedState();
        ProcessEvents();
    }
    void start() {
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
        // Activated and events run, so that a window opened at start, such as the assistant,
        // exists before the test looks, and triggered actions reach this window.
        QApplication::setActiveWindow(window_.get());
        ProcessEvents();
    }
    QAction* action(const char* name) const {
        return window_->commandAction(QString::fromLatin1(name));
    }
    QStringList childTitles() const {
        QStringList titles;
        // Only visible frames count, each by its inner widget's title, so the lists compare with
        // the plain window titles.
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList())
            if (!sub->isHidden()) titles << sub->widget()->windowTitle();
        return titles;
    }

    PromptScript script_;
    std::unique_ptr<frmMain> window_;
};

}  // namespace

TEST_F(HelpCommandsTest, TheAssistantOpensAtStartAndItsLinksRunCommands) {
    ASSERT_TRUE(QFileInfo::exists(gAssistantPage)) << gAssistantPage.toStdString();
    start();
    // No setting yet: it becomes "1" and the assistant opens with the window.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp")), QStringLiteral("1"));
    frmBrowser* w = frmBrowser::instance();
    ASSERT_NE(w, nullptr);
    // With no setting, the assistant is the one child window at start.
    EXPECT_EQ(childTitles(), QStringList{QStringLiteral("Ваш Помощник")});

    // The installed page has a link for every command word.
    for (const char* word : {"СоздатьБазуДанных",
                             "СервисПараметры",
                             "СправочникПреподаватели",
                             "СправочникДисциплины",
                             "СправочникНагрузка",
                             "СправочникСпециальности",
                             "СправочникУчебныеГруппы",
                             "СправочникСтуденты",
                             "ЖурналПосещаемость",
                             "ЖурналУспеваемость",
                             "РуководствоПользователя",
                             "Ведомостьпосещаемости",
                             "Ведомостьуспеваемости",
                             "Ведомостьуспеваемостипопредметам",
                             "Табельстудента",
                             "Итоговыйотчет",
                             "Сводныйотчет",
                             "Отчетпопрогулам",
                             "Отчетпоспециальностям",
                             "Ссылка"})
        EXPECT_TRUE(w->WebBrowser1->toHtml().contains(QStringLiteral("href=\"") +
                                                      QString::fromUtf8(word) + "\""))
            << word;

    // The click on the link runs the command its word names; here the students' directory opens
    // beside the assistant, and nothing is asked.
    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("СправочникСтуденты")));
    ProcessEvents();
    EXPECT_TRUE(childTitles().contains(QStringLiteral("Студенты")))
        << childTitles().join(", ").toStdString();
    EXPECT_TRUE(script_.records().isEmpty());
}

TEST_F(HelpCommandsTest, ALinkRunsOnlyWhatTheMainWindowOffers) {
    SaveSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp"), QStringLiteral("0"));
    gDbReady = false;  // no database: the directories are not offered
    start();
    EXPECT_EQ(frmBrowser::instance(), nullptr);
    // Opened from its menu, since the stored "0" kept it from opening with the window.
    window_->runCommand(QStringLiteral("mnuBrowser"));
    frmBrowser* w = frmBrowser::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ClickLink(w->WebBrowser1, QStringLiteral("СправочникСтуденты")));
    ProcessEvents();
    // The same link opens nothing: without a database the main window does not offer the
    // directories, so the assistant stays the only child.
    EXPECT_EQ(childTitles(), QStringList{QStringLiteral("Ваш Помощник")});
    EXPECT_TRUE(script_.records().isEmpty());
}

TEST_F(HelpCommandsTest, TheAssistantItemSaysWhenThePageIsMissing) {
    // A path in the test folder where no page exists: nothing opens at start and nothing is said
    // until the assistant's item is chosen.
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    start();
    EXPECT_EQ(frmBrowser::instance(), nullptr);
    EXPECT_TRUE(script_.records().isEmpty());
    action("keyStart")->trigger();
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_TRUE(script_.records()[0].text.startsWith(
        QStringLiteral("Файл страницы Помощника не найден. Он должен находиться")));
}

TEST_F(HelpCommandsTest, EachLetterToSupportIsANewWindow) {
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    start();
    QStringList subjects;
    for (int i = 0; i < 2; ++i) {
        // The handler runs for each letter dialog; it records the subject and then changes it, so
        // a second "Тессора" shows the second letter is a new dialog, not the edited first one.
        script_.drive([&](QDialog* d) {
            auto* letter = qobject_cast<frmTPmail*>(d);
            ASSERT_NE(letter, nullptr);
            EXPECT_EQ(letter->windowTitle(), QStringLiteral("Письмо в техническую поддержку"));
            EXPECT_EQ(letter->parentWidget(), window_.get());
            subjects << letter->Text1->text();
            letter->Text1->setText(QStringLiteral("изменено"));
        });
        action("mnuTPemail")->trigger();
    }
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("Тессора"), QStringLiteral("Тессора")}));
}

// "Окно" - "Каскад" leaves every window usable: the assistant keeps its page and its
// check box in view, and no size below its minimum is saved or restored (a title strip
// an earlier version saved opens usable again).
TEST_F(HelpCommandsTest, CascadeLeavesEveryWindowUsableAndNoStripIsKept) {
    const QString settings = QStringLiteral("Settings");
    // A wide, low size stored in the settings' unit (twips, as the conversion below shows), so the
    // assistant first opens from a strip.
    SaveSetting(settings, QStringLiteral("BrowserWidth"), QStringLiteral("1800"));
    SaveSetting(settings, QStringLiteral("BrowserHeight"), QStringLiteral("420"));
    start();
    window_->resize(1366, 768);
    ProcessEvents();
    const auto usable = [](const frmBrowser* w) {
        // Usable: the check box lies wholly inside and is not narrower than its hint, and the page
        // shows at least four lines.
        const int lines = 4 * w->fontMetrics().lineSpacing();
        return w->rect().contains(w->Check1->geometry()) &&
               w->Check1->width() >= w->Check1->sizeHint().width() &&
               w->WebBrowser1->height() >= lines;
    };
    frmBrowser* assistant = frmBrowser::instance();
    ASSERT_NE(assistant, nullptr);
    EXPECT_TRUE(usable(assistant)) << "opened from a stored strip";

    // Two more windows, so the cascade arranges three frames.
    action("mnugrup")->trigger();
    action("mnuototd")->trigger();
    ProcessEvents();
    action("mnuKaskadom")->trigger();
    ProcessEvents();
    const QList<QMdiSubWindow*> frames = window_->mdiArea()->subWindowList();
    ASSERT_EQ(frames.size(), 3);
    QSet<int> tops;
    for (QMdiSubWindow* sub : frames) {
        SCOPED_TRACE(sub->windowTitle().toStdString());
        const QSize least = sub->minimumSizeHint();
        EXPECT_GE(sub->width(), least.width());
        EXPECT_GE(sub->height(), least.height());
        tops << sub->y();
    }
    // Three distinct tops: cascading puts each caption at its own height.
    EXPECT_EQ(tops.size(), 3) << "each caption a step below the one before";
    EXPECT_TRUE(usable(assistant)) << "cascaded";

    // Closed and opened again: the size it had, usable.
    auto* frame = qobject_cast<QMdiSubWindow*>(assistant->parentWidget());
    ASSERT_NE(frame, nullptr);
    const QSize cascaded = frame->size();
    // The frame's least height in twips, the unit the setting holds; closing must store no less
    // than this.
    const int leastHeight = qRound(PixelsToTwips(frame->minimumSizeHint().height()));
    frame->close();
    ProcessEvents();
    EXPECT_GE(GetSetting(settings, QStringLiteral("BrowserHeight")).toInt(), leastHeight);
    action("mnuBrowser")->trigger();
    ProcessEvents();
    assistant = frmBrowser::instance();
    ASSERT_NE(assistant, nullptr);
    EXPECT_TRUE(usable(assistant)) << "opened again";
    // Opened again at the size it had when cascaded, not at the stored strip.
    EXPECT_EQ(assistant->parentWidget()->size(), cascaded);
}
