#pragma once
// Calls a hook after every write the engine makes while the watch is armed (through the
// program's own way to the engine's files, platform/EngineFiles.h): a commit can then be
// stopped after any one of its writes (a copy of the files as they stand, or the process
// killed right there), as a crash would stop it.

#include <functional>

class ScopedWriteWatch {
public:
    // Called after each write that succeeded, with the open flags of the file written
    // (SQLITE_OPEN_MAIN_DB for the database itself, SQLITE_OPEN_MAIN_JOURNAL for its
    // journal, ...).
    using Hook = std::function<void(int fileFlags)>;

    explicit ScopedWriteWatch(Hook hook);
    ~ScopedWriteWatch();
    ScopedWriteWatch(const ScopedWriteWatch&) = delete;
    ScopedWriteWatch& operator=(const ScopedWriteWatch&) = delete;

    void arm(bool on);

private:
    Hook hook_;
    bool armed_ = false;
};
