#include "platform/BusyWait.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/Shell.h"

namespace {

int g_delayMs = 300;
// The wait of the work under way (the innermost, where one work runs inside another).
BusyWait* g_active = nullptr;
// How often the windows are served once a wait shows.
constexpr qint64 kEventsEveryMs = 50;
constexpr qint64 kPaintEveryMs = 250;
bool g_painting = false;
// How often the windows are served while a work runs aside: the desktop's questions are
// answered well within what it waits for.
constexpr std::chrono::milliseconds kServeAsideEvery{10};
// Timers wait, and so do the watches of other processes (where the event dispatcher hands
// a watch's event over all the same, the filter below drops it).
constexpr QEventLoop::ProcessEventsFlags kAsideEvents =
    QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers;
// The last serving after the work, for as long as events come, at most this long.
constexpr int kLastServeMs = 50;

// Set on the thread a work runs aside on: its steps serve no window.
thread_local bool t_aside = false;

bool withCursor() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

// What reaches the windows from the user, directly or through what the system makes of
// it (a shortcut, a context menu, a tooltip, a file dragged in), and what would start the
// program's own code: a timer, a watch of another process. None of it while a work runs
// aside.
bool keptFromWindows(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TabletEnterProximity:
        case QEvent::TabletLeaveProximity:
        case QEvent::Gesture:
        case QEvent::GestureOverride:
        case QEvent::NativeGesture:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
        case QEvent::StatusTip:
        case QEvent::Timer:
        case QEvent::SockAct:
            return true;
        default:
            return false;
    }
}

// On the application while a work runs aside. What it keeps from the windows is dropped,
// not delayed: a click given meanwhile would otherwise run its command once the work is
// done, on whatever the work left. A window is not closed meanwhile: the request is
// refused (the desktop's close button and a window's own close() reach a window the same
// way, through the system).
class AsideFilter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return keptFromWindows(event->type());
    }
};

// The reads that failed in a work aside, told on the windows' thread once it is done.
struct KeptFailure {
    Database* db;
    DbError error;
};
std::mutex g_keptMutex;
std::vector<KeptFailure> g_kept;

void keepFailure(Database* db, const DbError& error) {
    const std::lock_guard lock(g_keptMutex);
    g_kept.push_back({db, error});
}

}  // namespace

void SetBusyWaitDelay(int milliseconds) { g_delayMs = milliseconds; }

BusyWait::BusyWait(QString text, WaitServes serves) : text_(std::move(text)), serves_(serves) {
    clock_.start();
    outer_ = g_active;
    g_active = this;
    SetReadProgressHook(&BusyWait::onRows);
    SetEngineProgressHook(&BusyWait::onEngine);
}

BusyWait::~BusyWait() { end(); }

void BusyWait::end() {
    if (ended_) return;
    ended_ = true;
    hide();
    if (g_active == this) {
        g_active = outer_;
    } else {
        for (BusyWait* w = g_active; w; w = w->outer_)
            if (w->outer_ == this) w->outer_ = outer_;
    }
    if (!g_active) {
        SetReadProgressHook(nullptr);
        SetEngineProgressHook(nullptr);
    }
}

void BusyWait::stepActive() {
    if (!t_aside && g_active) g_active->step();
}

void BusyWait::onRows() { stepActive(); }

void BusyWait::onEngine() {
    if (!t_aside && g_active) g_active->engineStep();
}

bool BusyWait::shownByNow() {
    if (ended_ || paused_ > 0) return false;
    if (!shown_ && clock_.elapsed() >= g_delayMs) show();
    return shown_;
}

void BusyWait::step() {
    if (serving_ || !shownByNow()) return;
    const qint64 now = clock_.elapsed();
    const qint64 every = serves_ == WaitServes::Events ? kEventsEveryMs : kPaintEveryMs;
    if (served_ >= 0 && now - served_ < every) return;
    served_ = now;
    serving_ = true;
    if (serves_ == WaitServes::Events)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    else
        paintWindows();
    serving_ = false;
}

void BusyWait::engineStep() {
    // The engine is in the middle of a statement: no event may run that could read the
    // database, so the windows are only painted.
    if (serving_ || !shownByNow()) return;
    const qint64 now = clock_.elapsed();
    if (painted_ >= 0 && now - painted_ < kPaintEveryMs) return;
    painted_ = now;
    serving_ = true;
    paintWindows();
    serving_ = false;
}

void BusyWait::runAside(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (t_aside || !qobject_cast<QGuiApplication*>(app) ||
        QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    // What the windows have queued runs now, while the database is still this thread's.
    QCoreApplication::sendPostedEvents();
    const ReadFailureHook tell = SetReadFailureHook(&keepFailure);
    AsideFilter filter;
    app->installEventFilter(&filter);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread worker([&] {
        t_aside = true;
        work();
        const std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    for (;;) {
        serveAside();
        std::unique_lock lock(m);
        if (cv.wait_for(lock, kServeAsideEvery, [&done] { return done; })) break;
    }
    worker.join();
    // What reached the program while the work came to its end is dropped too (what the
    // system handed over in the last turn is delivered in the next one).
    serving_ = true;
    QCoreApplication::processEvents(kAsideEvents, kLastServeMs);
    serving_ = false;
    app->removeEventFilter(&filter);
    SetReadFailureHook(tell);
    std::vector<KeptFailure> failures;
    {
        const std::lock_guard lock(g_keptMutex);
        failures.swap(g_kept);
    }
    if (tell)
        for (const KeptFailure& f : failures) tell(f.db, f.error);
}

void BusyWait::serveAside() {
    serving_ = true;
    shownByNow();
    QCoreApplication::processEvents(kAsideEvents);
    serving_ = false;
}

void BusyWait::show() {
    shown_ = true;
    served_ = -1;
    painted_ = -1;
    if (Shell* shell = TheShell()) before_ = shell->statusText();
    if (withCursor()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ShowStatus(text_);
}

void BusyWait::hide() {
    if (!shown_) return;
    shown_ = false;
    if (withCursor()) QGuiApplication::restoreOverrideCursor();
    // A text put there meanwhile (a read that failed, the work's own result) stays.
    if (Shell* shell = TheShell(); shell && shell->statusText() == text_) ShowStatus(before_);
}

void BusyWait::paintWindows() {
    if (g_painting || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    g_painting = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized()) w->repaint();
    g_painting = false;
}

BusyWaitPause::BusyWaitPause() {
    Q_ASSERT_X(!t_aside, "BusyWaitPause", "a prompt asked by a work that runs aside");
    for (BusyWait* w = g_active; w; w = w->outer_) {
        w->hide();
        ++w->paused_;
    }
}

BusyWaitPause::~BusyWaitPause() {
    for (BusyWait* w = g_active; w; w = w->outer_)
        if (w->paused_ > 0 && --w->paused_ == 0) w->clock_.restart();
}
