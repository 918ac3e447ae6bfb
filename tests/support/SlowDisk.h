#pragma once
// The database engine's files on a slow disk. While a SlowDisk lives, each read and
// write of the engine tells the watcher, from inside the engine, and the first one after
// stallNext() first waits the time given, as a disk that wakes up or a busy network
// share does.

#include <functional>

class SlowDisk {
public:
    SlowDisk();
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    void stallNext(int milliseconds);
    // Called at every read and write, inside the engine: it must not use a connection.
    void setWatcher(std::function<void()> watcher);
};
