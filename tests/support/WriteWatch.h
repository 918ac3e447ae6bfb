#pragma once
// A file system layer over the system's own, installed as the engine's default for its
// scope, that calls a hook after every write the engine makes while it is armed: a
// commit can then be stopped after any one of its writes (a copy of the files as they
// stand, or the process killed right there), as a crash would stop it.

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
};
