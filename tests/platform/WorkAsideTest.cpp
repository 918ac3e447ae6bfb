// A long work run aside of the windows (BusyWait::runAside): meanwhile the windows are
// painted when the system asks, what the user gives them is dropped rather than kept for
// afterwards, a request to close one is refused, timers and watches of other processes
// wait, and a read that failed in the work is told on the windows' thread once it is
// done. The events come as the system hands them over, to the window, while the work
// runs.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/BusyWait.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

namespace {

// A window that notes every event that reaches it, and the paints.
class Recorder : public QWidget {
public:
    QList<QEvent::Type> seen;
    std::atomic<int> paints{0};

protected:
    bool event(QEvent* e) override {
        seen << e->type();
        if (e->type() == QEvent::Paint) ++paints;
        return QWidget::event(e);
    }
};

// Posts an event as the system hands one over (from the work's thread too).
void handOver(QObject* to, QEvent* e) {
    QSpontaneKeyEvent::setSpontaneous(e);
    QCoreApplication::postEvent(to, e);
}

// From the work's thread: returns once the windows' thread has dealt with everything
// posted to it before.
void untilServed() {
    std::atomic<bool> served{false};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&served] { served = true; }, Qt::QueuedConnection);
    while (!served) QThread::msleep(1);
}

class WorkAside : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<Recorder>();
        window_->resize(300, 200);
        window_->setFocusPolicy(Qt::StrongFocus);
        window_->show();
        window_->activateWindow();
        window_->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        shortcut_ = new QAction(window_.get());
        shortcut_->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        window_->addAction(shortcut_);
        QObject::connect(shortcut_, &QAction::triggered, [this] { ++triggered_; });
        QCoreApplication::processEvents();
        window_->seen.clear();
    }
    void TearDown() override { SetBusyWaitDelay(300); }

    std::unique_ptr<Recorder> window_;
    QAction* shortcut_ = nullptr;
    int triggered_ = 0;
};

}  // namespace

TEST_F(WorkAside, WhatTheUserGivesMeanwhileIsDroppedAndThePaintIsServed) {
    QWindow* handle = window_->windowHandle();
    const QPointF at(150, 100);
    const QPointF global = window_->mapToGlobal(at.toPoint());
    struct Given {
        const char* what;
        std::function<QEvent*()> make;
        QObject* to;
    };
    const Given given[] = {
        {"a click",
         [&] {
             return new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier);
         },
         handle},
        {"its release",
         [&] {
             return new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
         },
         handle},
        {"a double click",
         [&] {
             return new QMouseEvent(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier);
         },
         handle},
        {"a move of the mouse",
         [&] {
             return new QMouseEvent(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton,
                                    Qt::NoModifier);
         },
         handle},
        {"the wheel",
         [&] {
             return new QWheelEvent(at, global, QPoint(), QPoint(0, 120), Qt::NoButton,
                                    Qt::NoModifier, Qt::NoScrollPhase, false);
         },
         handle},
        {"a key",
         [] {
             return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
         },
         handle},
        {"its release",
         [] {
             return new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier,
                                  QStringLiteral("a"));
         },
         handle},
        {"the menu key",
         [&] {
             return new QContextMenuEvent(QContextMenuEvent::Keyboard, at.toPoint(),
                                          global.toPoint());
         },
         handle},
        {"a shortcut", [] { return new QShortcutEvent(QKeySequence(QStringLiteral("Ctrl+N")), 1); },
         shortcut_},
        {"a request to close", [] { return new QCloseEvent; }, handle},
    };

    // Made here: an input event names its device, which is made once, on this thread.
    QList<std::pair<QObject*, QEvent*>> events;
    for (const Given& g : given) events.append({g.to, g.make()});
    BusyWait wait(QStringLiteral("Работа…"), WaitServes::Painting);
    const int paintsBefore = window_->paints;
    int paintsDuringTheWork = 0;
    wait.runAside([&] {
        for (const auto& [to, e] : events) handOver(to, e);
        // Something in the window changed and asks to be painted again.
        QMetaObject::invokeMethod(
            window_.get(), [this] { window_->update(); }, Qt::QueuedConnection);
        untilServed();
        for (int ms = 0; ms < 5000 && window_->paints == paintsBefore; ++ms) QThread::msleep(1);
        paintsDuringTheWork = window_->paints;
    });
    wait.end();
    EXPECT_GT(paintsDuringTheWork, paintsBefore);
    // Nothing of it comes afterwards either.
    QCoreApplication::processEvents();
    for (const Given& g : given) {
        SCOPED_TRACE(g.what);
        const QEvent::Type type = std::unique_ptr<QEvent>(g.make())->type();
        EXPECT_FALSE(window_->seen.contains(type));
    }
    EXPECT_EQ(triggered_, 0);
    EXPECT_TRUE(window_->isVisible());

    // Once the work is done, the same reaches the window again.
    window_->seen.clear();
    handOver(handle, given[0].make());
    handOver(shortcut_, new QShortcutEvent(QKeySequence(QStringLiteral("Ctrl+N")), 1));
    handOver(handle, new QCloseEvent);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->seen.contains(QEvent::MouseButtonPress));
    EXPECT_EQ(triggered_, 1);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(WorkAside, TimersAndWatchesOfOtherProcessesWaitUntilTheWorkIsDone) {
    int timeouts = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&timeouts] { ++timeouts; });
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    int wakes = 0;
    QSocketNotifier watch(fds[0], QSocketNotifier::Read);
    QObject::connect(&watch, &QSocketNotifier::activated, [&wakes, &watch] {
        ++wakes;
        watch.setEnabled(false);
    });
    timer.start();

    BusyWait wait(QStringLiteral("Работа…"), WaitServes::Painting);
    wait.runAside([] { QThread::msleep(200); });
    wait.end();
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(wakes, 0);

    QTest::qWait(50);
    EXPECT_GT(timeouts, 0);
    EXPECT_EQ(wakes, 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

namespace {
QList<QThread*> g_toldOn;
}  // namespace

TEST_F(WorkAside, AReadThatFailsInTheWorkIsToldOnTheWindowsThreadOnceItIsDone) {
    DbError err;
    std::unique_ptr<Database> db = Database::create(TestFile(QStringLiteral("aside.db")), &err);
    ASSERT_TRUE(db) << err.description.toStdString();
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE T (L INTEGER)")));
    g_toldOn.clear();
    const ReadFailureHook before = SetReadFailureHook([](Database*, const DbError& e) {
        if (e.number == kErrDiskIo) g_toldOn << QThread::currentThread();
    });
    QThread* workedOn = nullptr;
    qsizetype toldDuringTheWork = -1;
    BusyWait wait(QStringLiteral("Работа…"), WaitServes::Painting);
    ArmStatementFault(1, SQLITE_IOERR);
    wait.runAside([&] {
        workedOn = QThread::currentThread();
        EXPECT_FALSE(db->readIntegers(QStringLiteral("SELECT L FROM T"), {},
                                      [](std::span<const qint64>) {}));
        toldDuringTheWork = g_toldOn.size();
    });
    DisarmStatementFault();
    wait.end();
    SetReadFailureHook(before);
    EXPECT_NE(workedOn, QThread::currentThread());
    EXPECT_EQ(toldDuringTheWork, 0);
    EXPECT_EQ(g_toldOn, QList<QThread*>{QThread::currentThread()});
}

// Past the delay the wait shows while the work runs aside, and is gone at its end.
TEST_F(WorkAside, TheWaitShowsWhileTheWorkRuns) {
    SetBusyWaitDelay(0);
    std::atomic<int> cursor{-1};
    {
        BusyWait wait(QStringLiteral("Работа…"), WaitServes::Painting);
        wait.runAside([&cursor] {
            QThread::msleep(100);
            std::atomic<bool> seen{false};
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    const QCursor* c = QGuiApplication::overrideCursor();
                    cursor = c ? int(c->shape()) : -1;
                    seen = true;
                },
                Qt::QueuedConnection);
            while (!seen) QThread::msleep(1);
        });
    }
    EXPECT_EQ(cursor, int(Qt::WaitCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
