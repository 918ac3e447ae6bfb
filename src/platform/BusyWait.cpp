#include "platform/BusyWait.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <utility>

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

bool withCursor() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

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
    if (g_active) g_active->step();
}

void BusyWait::onRows() { stepActive(); }

void BusyWait::onEngine() {
    if (g_active) g_active->engineStep();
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
    for (BusyWait* w = g_active; w; w = w->outer_) {
        w->hide();
        ++w->paused_;
    }
}

BusyWaitPause::~BusyWaitPause() {
    for (BusyWait* w = g_active; w; w = w->outer_)
        if (w->paused_ > 0 && --w->paused_ == 0) w->clock_.restart();
}
