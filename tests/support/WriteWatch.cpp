/*
 * Installs an engine-file hook for the watch's lifetime that passes the file flags of each Written
 * event to the caller's hook, only while armed; the destructor removes the hook.
 */
#include "support/WriteWatch.h"

#include <utility>

#include "platform/EngineFiles.h"

ScopedWriteWatch::ScopedWriteWatch(Hook hook) : hook_(std::move(hook)) {
    WatchEngineFiles();
    SetEngineFileHook([this](EngineFileEvent event, int fileFlags) {
        if (armed_ && event == EngineFileEvent::Written && hook_) hook_(fileFlags);
    });
}

ScopedWriteWatch::~ScopedWriteWatch() { SetEngineFileHook(nullptr); }

void ScopedWriteWatch::arm(bool on) { armed_ = on; }
