// The child windows inside the real main window: the Action menu follows whichever
// child the user activates, in every order of opening and switching.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <memory>

#include "app/frmMain.h"
#include "attendance/frmHPos.h"
#include "db/SharedState.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "reports/LView.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

const QStringList kItems = {"mnuins_oc", "mnudel_oc",  "mnuinsert",
                            "mnuins_uv", "mnuins_nuv", "mnudelet"};

struct Child {
    const char* command;  // the main window's menu item that opens it
    const char* className;
    QStringList shown;  // the Action menu's items while it is active; none: menu hidden
};

const Child kChildren[] = {
    {"mnuposechaemost", "frmHPos", {"mnuinsert", "mnuins_uv", "mnuins_nuv", "mnudelet"}},
    {"mnuuspevaemost", "frmHUsp", {"mnudel_oc"}},
    {"mnugrup", "frmSPRAV", {}},
    {"mnuototd", "LView", {}},
};

class ChildWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        OpenSampleDatabase();
        gDbReady = true;
        main_ = std::make_unique<frmMain>();
        main_->resize(1366, 768);
        main_->show();
        QApplication::setActiveWindow(main_.get());
        ProcessEvents();
    }
    void TearDown() override {
        main_->close();
        main_.reset();
        ProcessEvents();
        ResetSharedState();
    }

    QMdiSubWindow* frameOf(const Child& c) const {
        for (QMdiSubWindow* sub : main_->mdiArea()->subWindowList())
            if (!sub->isHidden() && sub->widget() &&
                qstrcmp(sub->widget()->metaObject()->className(), c.className) == 0)
                return sub;
        return nullptr;
    }

    // What the menu bar offers now: the Action menu's visible items, or "hidden".
    QString menuState() const {
        QMenu* menu = main_->menu("mnudeistvie");
        if (!menu->menuAction()->isVisible()) return "hidden";
        QStringList shown;
        for (const QString& name : kItems)
            if (main_->commandAction(name)->isVisible()) shown << name;
        return shown.join(' ');
    }
    static QString expected(const Child& c) {
        return c.shown.isEmpty() ? QString("hidden") : c.shown.join(' ');
    }

    // A click on the child's caption, as the user brings it to the front.
    void clickCaption(QMdiSubWindow* sub) {
        const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 3, title / 2));
        ProcessEvents();
    }

    PromptScript script_;
    std::unique_ptr<frmMain> main_;
};

TEST_F(ChildWindowsTest, ActionMenuFollowsTheActiveChildInEveryOrder) {
    // Each window opened first once; then every ordered pair of switches once.
    const int openings[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
    const int switches[] = {0, 1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1, 0};
    for (const auto& order : openings) {
        SCOPED_TRACE(QString("opened %1%2%3%4")
                         .arg(order[0])
                         .arg(order[1])
                         .arg(order[2])
                         .arg(order[3])
                         .toStdString());
        for (int i : order) {
            main_->commandAction(kChildren[i].command)->trigger();
            ProcessEvents();
            ASSERT_NE(frameOf(kChildren[i]), nullptr) << kChildren[i].className;
            EXPECT_EQ(main_->mdiArea()->activeSubWindow(), frameOf(kChildren[i]));
            EXPECT_EQ(menuState(), expected(kChildren[i])) << "opened " << kChildren[i].className;
        }
        main_->commandAction("mnuKaskadom")->trigger();
        ProcessEvents();
        for (int i : switches) {
            const Child& c = kChildren[i];
            clickCaption(frameOf(c));
            ASSERT_EQ(main_->mdiArea()->activeSubWindow(), frameOf(c)) << c.className;
            EXPECT_EQ(menuState(), expected(c)) << "switched to " << c.className;
        }
        // Closing the active child leaves the menu of the one that becomes active.
        for (int n = 0; n < 4; ++n) {
            main_->mdiArea()->activeSubWindow()->close();
            ProcessEvents();
            QMdiSubWindow* now = main_->mdiArea()->activeSubWindow();
            if (!now) {
                EXPECT_EQ(menuState(), "hidden");
                continue;
            }
            for (const Child& c : kChildren)
                if (frameOf(c) == now) {
                    EXPECT_EQ(menuState(), expected(c)) << "closed to " << c.className;
                }
        }
        ASSERT_TRUE(main_->mdiArea()->subWindowList().isEmpty() ||
                    !main_->mdiArea()->activeSubWindow());
        EXPECT_EQ(menuState(), "hidden");
    }
}

}  // namespace
