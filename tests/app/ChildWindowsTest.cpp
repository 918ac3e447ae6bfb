// The child windows inside the real main window: the Action menu follows whichever
// child the user activates, in every order of opening and switching; the Window menu's
// arrangements leave every window usable and keep no size of their own; a window opened
// while another is maximized is maximized whole.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <memory>

#include "MainWindowFixture.h"
#include "app/frmMain.h"
#include "attendance/frmHPos.h"
#include "db/SharedState.h"
#include "grades/frmHUsp.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/LView.h"
#include "services/frmBrowser.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"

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

class ChildWindowsTest : public MainWindowFixture {
protected:
    void showWindow() override { showAtLaptopSize(); }

    QMdiSubWindow* frameOf(const Child& c) const {
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList())
            if (!sub->isHidden() && sub->widget() &&
                qstrcmp(sub->widget()->metaObject()->className(), c.className) == 0)
                return sub;
        return nullptr;
    }

    // What the menu bar offers now: the Action menu's visible items, or "hidden".
    QString menuState() const {
        QMenu* menu = window_->menu("mnudeistvie");
        if (!menu->menuAction()->isVisible()) return "hidden";
        QStringList shown;
        for (const QString& name : kItems)
            if (window_->commandAction(name)->isVisible()) shown << name;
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
            window_->commandAction(kChildren[i].command)->trigger();
            ProcessEvents();
            ASSERT_NE(frameOf(kChildren[i]), nullptr) << kChildren[i].className;
            EXPECT_EQ(window_->mdiArea()->activeSubWindow(), frameOf(kChildren[i]));
            EXPECT_EQ(menuState(), expected(kChildren[i])) << "opened " << kChildren[i].className;
        }
        window_->commandAction("mnuKaskadom")->trigger();
        ProcessEvents();
        for (int i : switches) {
            const Child& c = kChildren[i];
            clickCaption(frameOf(c));
            ASSERT_EQ(window_->mdiArea()->activeSubWindow(), frameOf(c)) << c.className;
            EXPECT_EQ(menuState(), expected(c)) << "switched to " << c.className;
        }
        // Closing the active child leaves the menu of the one that becomes active.
        for (int n = 0; n < 4; ++n) {
            window_->mdiArea()->activeSubWindow()->close();
            ProcessEvents();
            QMdiSubWindow* now = window_->mdiArea()->activeSubWindow();
            if (!now) {
                EXPECT_EQ(menuState(), "hidden");
                continue;
            }
            for (const Child& c : kChildren)
                if (frameOf(c) == now) {
                    EXPECT_EQ(menuState(), expected(c)) << "closed to " << c.className;
                }
        }
        ASSERT_TRUE(window_->mdiArea()->subWindowList().isEmpty() ||
                    !window_->mdiArea()->activeSubWindow());
        EXPECT_EQ(menuState(), "hidden");
    }
}

// ---- arranging the windows ----

// Every kind of child window the menus open without asking first (the lessons import
// asks for its source file), the assistant last: ten windows.
const char* const kOpeners[] = {"mnuprepod",      "mnuPred",   "mnuspez",  "mnugrup",
                                "mnustud",        "mnunagr",   "mnuototd", "mnuposechaemost",
                                "mnuuspevaemost", "mnuBrowser"};

class ArrangeTest : public ChildWindowsTest {
protected:
    void prepare() override {
        gAssistantPage = WriteTestFile(QStringLiteral("Помощник/index.htm"),
                                       "<html><body><p>Помощник</p></body></html>");
        // Nothing kept from an earlier run: every window opens at its own size.
    }
    QList<QMdiSubWindow*> frames() const {
        QList<QMdiSubWindow*> list;
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList())
            if (!sub->isHidden()) list << sub;
        return list;
    }
    QSize area() const { return window_->mdiArea()->viewport()->size(); }
    void run(const char* item) {
        window_->commandAction(QString::fromLatin1(item))->trigger();
        ProcessEvents();
    }
    static void clickTitleButton(QMdiSubWindow* sub, QStyle::SubControl button) {
        ClickTitleButton(sub, button);
    }
    // The restore button of the maximized active child, in the menu bar.
    void clickMenuBarRestore() {
        QWidget* controls = window_->menuBar()->cornerWidget(Qt::TopRightCorner);
        ASSERT_TRUE(controls && controls->isVisible());
        ClickRestoreButton(window_->mdiArea()->activeSubWindow());
    }
    // A Window-menu or File-menu item chosen with the mouse, as the user picks it.
    void choose(const char* menuName, const char* item) {
        ChooseFromMenu(window_->menuBar(), window_->menu(QString::fromLatin1(menuName)),
                       window_->commandAction(QString::fromLatin1(item)));
    }
    // An item of the frame's window menu (the button at the left of its caption), chosen
    // with the mouse; text: Qt's caption of the item.
    static void chooseFromWindowMenu(QMdiSubWindow* sub, const QString& text) {
        clickTitleButton(sub, QStyle::SC_TitleBarSysMenu);
        QMenu* menu = sub->systemMenu();
        ASSERT_TRUE(menu && menu->isVisible());
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text) item = a;
        ASSERT_NE(item, nullptr) << text.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ProcessEvents();
    }
    // "Размер" of the frame's window menu, then the arrow keys and Enter, as the user
    // sizes a window with the keyboard.
    static void sizeByWindowMenu(QMdiSubWindow* sub, int right, int down) {
        chooseFromWindowMenu(sub, QMdiSubWindow::tr("&Size"));
        for (int i = 0; i < right; ++i) QTest::keyClick(sub, Qt::Key_Right);
        for (int i = 0; i < down; ++i) QTest::keyClick(sub, Qt::Key_Down);
        QTest::keyClick(sub, Qt::Key_Return);
        ProcessEvents();
    }
    // Usable: its filters whole inside it, and three rows of its main list or grid.
    static QString unusable(QMdiSubWindow* sub) {
        QWidget* w = sub->widget();
        const QRect inside = w->rect();
        for (QWidget* filter : w->findChildren<QWidget*>()) {
            if (!qobject_cast<QComboBox*>(filter) && !qobject_cast<QDateEdit*>(filter)) continue;
            if (!filter->isVisibleTo(w)) continue;
            const QRect at(filter->mapTo(w, QPoint(0, 0)), filter->size());
            if (!inside.contains(at)) return QStringLiteral("filter cut: ") + filter->objectName();
        }
        QAbstractItemView* biggest = nullptr;
        for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
            if (!view->isVisibleTo(w) || qobject_cast<QComboBox*>(view->parentWidget())) continue;
            if (view->window() != w->window()) continue;
            if (!biggest || view->width() * view->height() > biggest->width() * biggest->height())
                biggest = view;
        }
        if (!biggest) return {};
        const int row = std::max(biggest->sizeHintForRow(0), biggest->fontMetrics().height());
        const QRect at(biggest->mapTo(w, QPoint(0, 0)), biggest->size());
        if (biggest->viewport()->height() < 3 * row || !inside.contains(at))
            return QStringLiteral("fewer than three rows in ") + biggest->objectName() +
                   QStringLiteral(": ") + QString::number(biggest->viewport()->height()) +
                   QStringLiteral(" < 3 x ") + QString::number(row);
        return {};
    }
};

// Ten windows tiled, then cascaded: each gets its own size back, never the strip; each
// stays usable however narrow the tile; and a size only the tile or the cascade gave is
// never kept, while one the user gave by dragging is.
TEST_F(ArrangeTest, TileThenCascadeGivesEachWindowItsOwnSizeAndKeepsNoStrip) {
    for (const char* item : kOpeners) run(item);
    QList<QMdiSubWindow*> subs = frames();
    ASSERT_EQ(subs.size(), int(std::size(kOpeners)));
    QHash<QMdiSubWindow*, QSize> own;
    for (QMdiSubWindow* sub : subs) own[sub] = sub->size();

    for (const char* tile : {"mnugorizont", "mnuVertikal"}) {
        SCOPED_TRACE(tile);
        run(tile);
        for (QMdiSubWindow* sub : subs)
            EXPECT_EQ(unusable(sub), QString()) << sub->windowTitle().toStdString() << " tiled";
        run("mnuKaskadom");
        for (QMdiSubWindow* sub : subs) {
            SCOPED_TRACE(sub->windowTitle().toStdString());
            // Its own size, bounded only by the room from its place to the area's edges.
            const QSize room = area() - QSize(sub->x(), sub->y());
            EXPECT_EQ(sub->size(), own[sub].boundedTo(room).expandedTo(sub->minimumSizeHint()));
            EXPECT_EQ(unusable(sub), QString()) << "cascaded";
        }
    }

    // Tiled again and closed: no directory window keeps a size.
    run("mnugorizont");
    for (QMdiSubWindow* sub : subs) sub->close();
    ProcessEvents();
    for (int kind : {0, 1, 2, 3, 6, 15})
        EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("SprSize%1").arg(kind)),
                  QString())
            << kind;

    // Opened again at its own size; dragged by the user, tiled, closed: his size is kept.
    run("mnuspez");
    ASSERT_EQ(frames().size(), 1);
    QMdiSubWindow* sub = frames().first();
    const QSize opened = sub->size();
    DragFrameCorner(sub, 60, 80);
    const QSize his = sub->size();
    ASSERT_EQ(his, opened + QSize(60, 80));
    run("mnuprepod");
    run("mnugorizont");
    ASSERT_NE(sub->size(), his);
    const QSize inner = sub->widget()->size() + (his - sub->size());
    sub->close();
    ProcessEvents();
    const QStringList kept =
        GetSetting(QStringLiteral("User"), QStringLiteral("SprSize1")).split(QLatin1Char(' '));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_NEAR(kept[0].toInt(), 15 * inner.width(), 15);
    EXPECT_NEAR(kept[1].toInt(), 15 * inner.height(), 15);
    run("mnuspez");
    EXPECT_EQ(window_->mdiArea()->activeSubWindow()->size(), his);
}

// A window opened while another is maximized: maximized over the whole area, never a
// frameless strip in the corner; restored, it lies inside the area. Every kind the menus
// open, over a directory window or over the assistant.
TEST_F(ArrangeTest, AWindowOpenedOverAMaximizedOneFillsTheArea) {
    for (const char* first : {"mnuBrowser", "mnuprepod"}) {
        SCOPED_TRACE(first);
        run(first);
        QMdiSubWindow* under = window_->mdiArea()->activeSubWindow();
        ASSERT_NE(under, nullptr);
        under->showMaximized();
        ProcessEvents();
        ASSERT_TRUE(under->isMaximized());
        for (const char* item : kOpeners) {
            if (qstrcmp(item, first) == 0) continue;
            SCOPED_TRACE(item);
            run(item);
            QMdiSubWindow* sub = window_->mdiArea()->activeSubWindow();
            ASSERT_NE(sub, under);
            EXPECT_TRUE(sub->isMaximized());
            EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area()));
            sub->showNormal();
            ProcessEvents();
            EXPECT_TRUE(QRect(QPoint(0, 0), area()).contains(sub->geometry()))
                << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x"
                << sub->height();
            EXPECT_EQ(unusable(sub), QString());
            sub->close();
            ProcessEvents();
            under->showMaximized();
            ProcessEvents();
        }
        under->close();
        ProcessEvents();
    }
}

// ---- the size a directory window keeps ----

// What happens to a directory window before the program ends through "Файл" - "Выход";
// kept: whether its size is the one it opens at next time (the user sized it himself).
class FrameSizeTest;
struct FrameSizeCase {
    const char* name;
    int kind;  // the directory kind whose size is kept
    void (*steps)(FrameSizeTest& t);
    bool kept;
};

class FrameSizeTest : public ArrangeTest, public testing::WithParamInterface<FrameSizeCase> {
public:
    QMdiSubWindow* open(const char* item) {
        run(item);
        return window_->mdiArea()->activeSubWindow();
    }
    void maximize(QMdiSubWindow* sub) {
        clickTitleButton(sub, QStyle::SC_TitleBarMaxButton);
        EXPECT_TRUE(sub->isMaximized());
    }
    // The size the user gave the window, as its contents' size.
    void userSized(QMdiSubWindow* sub) {
        ASSERT_FALSE(sub->isMaximized() || sub->isMinimized());
        his_ = sub->widget()->size();
    }
    void dragged(QMdiSubWindow* sub) {
        const QSize before = sub->size();
        DragFrameCorner(sub, -60, -40);
        ASSERT_EQ(sub->size(), before - QSize(60, 40));
        userSized(sub);
    }
    QSize his_;
    using ArrangeTest::choose;
    using ArrangeTest::chooseFromWindowMenu;
    using ArrangeTest::clickMenuBarRestore;
    using ArrangeTest::clickTitleButton;
    using ArrangeTest::sizeByWindowMenu;
};

const FrameSizeCase kFrameSizeCases[] = {
    // Opened over the maximized assistant, it is maximized too; its restore button.
    {"RestoredOverTheAssistant", 1,
     [](FrameSizeTest& t) {
         t.maximize(t.open("mnuBrowser"));
         QMdiSubWindow* sub = t.open("mnuspez");
         ASSERT_TRUE(sub->isMaximized());
         t.clickMenuBarRestore();
         EXPECT_FALSE(sub->isMaximized());
     },
     false},
    // Opened over a maximized journal, then "Каскад".
    {"CascadedOverAJournal", 2,
     [](FrameSizeTest& t) {
         t.maximize(t.open("mnuposechaemost"));
         ASSERT_TRUE(t.open("mnugrup")->isMaximized());
         t.choose("mnuwindow", "mnuKaskadom");
     },
     false},
    // Minimized, tiled, cascaded, restored.
    {"MinimizedTiledCascadedRestored", 0,
     [](FrameSizeTest& t) {
         t.open("mnuprepod");
         QMdiSubWindow* sub = t.open("mnunagr");
         t.clickTitleButton(sub, QStyle::SC_TitleBarMinButton);
         ASSERT_TRUE(sub->isMinimized());
         t.choose("mnuwindow", "mnugorizont");
         t.choose("mnuwindow", "mnuKaskadom");
         t.clickTitleButton(sub, QStyle::SC_TitleBarNormalButton);
         EXPECT_FALSE(sub->isMinimized());
     },
     false},
    // Maximized, restored, tiled vertically and cascaded: nobody sized it.
    {"MaximizedRestoredTiled", 15,
     [](FrameSizeTest& t) {
         QMdiSubWindow* sub = t.open("mnustud");
         t.maximize(sub);
         t.clickMenuBarRestore();
         t.choose("mnuwindow", "mnuVertikal");
         t.choose("mnuwindow", "mnuKaskadom");
     },
     false},
    // Its border dragged by the mouse.
    {"DraggedByItsBorder", 1, [](FrameSizeTest& t) { t.dragged(t.open("mnuspez")); }, true},
    // "Размер" of its window menu and the arrow keys.
    {"SizedByItsWindowMenu", 3,
     [](FrameSizeTest& t) {
         QMdiSubWindow* sub = t.open("mnuprepod");
         const QSize before = sub->size();
         t.sizeByWindowMenu(sub, 3, 2);
         ASSERT_GT(sub->width(), before.width());
         ASSERT_GT(sub->height(), before.height());
         t.userSized(sub);
     },
     true},
    // Sized by the user, then maximized, restored and cascaded: his size stays his.
    {"DraggedThenMaximizedAndCascaded", 2,
     [](FrameSizeTest& t) {
         QMdiSubWindow* sub = t.open("mnugrup");
         t.dragged(sub);
         t.chooseFromWindowMenu(sub, QMdiSubWindow::tr("Ma&ximize"));
         ASSERT_TRUE(sub->isMaximized());
         t.clickMenuBarRestore();
         t.choose("mnuwindow", "mnugorizont");
         t.choose("mnuwindow", "mnuKaskadom");
     },
     true},
};

TEST_P(FrameSizeTest, OnlyASizeTheUserGaveIsKept) {
    const FrameSizeCase& c = GetParam();
    c.steps(*this);
    if (HasFatalFailure()) return;
    choose("mnuFile", "mnuexit");
    const QString kept =
        GetSetting(QStringLiteral("User"), QStringLiteral("SprSize%1").arg(c.kind));
    if (!c.kept) {
        EXPECT_EQ(kept, QString());
        return;
    }
    const QStringList twips = kept.split(QLatin1Char(' '));
    ASSERT_EQ(twips.size(), 2) << kept.toStdString();
    EXPECT_NEAR(twips[0].toInt(), 15 * his_.width(), 15);
    EXPECT_NEAR(twips[1].toInt(), 15 * his_.height(), 15);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameSizeTest, testing::ValuesIn(kFrameSizeCases),
                         [](const testing::TestParamInfo<FrameSizeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
