/*
 * A file hook that, on every engine event except Written, sleeps for any pending stall and then
 * calls the watcher. The destructor removes the hook and clears both.
 */
#include "support/SlowDisk.h"

#include <QThread>
#include <atomic>

#include "platform/EngineFiles.h"

namespace {

std::atomic<int> g_stallMs{0};
std::function<void()> g_watcher;

void slowly() {
    // exchange(0) takes the stall and clears it in one step, so only one event sleeps.
    if (const int ms = g_stallMs.exchange(0)) QThread::msleep(ms);
    if (g_watcher) g_watcher();
}

}  // namespace

SlowDisk::SlowDisk() {
    WatchEngineFiles();
    SetEngineFileHook([](EngineFileEvent event, int) {
        if (event != EngineFileEvent::Written) slowly();
    });
}

SlowDisk::~SlowDisk() {
    SetEngineFileHook(nullptr);
    g_watcher = nullptr;
    g_stallMs = 0;
}

void SlowDisk::stallNext(int milliseconds) { g_stallMs = milliseconds; }

void SlowDisk::setWatcher(std::function<void()> watcher) { g_watcher = std::move(watcher); }
