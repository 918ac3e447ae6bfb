#pragma once
// A FIFO nobody reads or writes holds for good whoever opens it. Past a time bound the
// watchdog opens it from both ends (and reads what was written into it), so that
// whoever waits on it goes on and the test ends, and says so.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class FifoWatchdog {
public:
    FifoWatchdog(QString fifo, std::chrono::milliseconds bound);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    // Ends the watch (the operation watched is over).
    void stop();
    // The bound passed before stop(): whoever opened the FIFO waited on it.
    bool acted() const { return acted_; }
    // What was written into the FIFO, in bytes.
    qint64 bytesRead() const { return read_; }

private:
    QString fifo_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool stopped_ = false;
    std::atomic<bool> acted_{false};
    std::atomic<qint64> read_{0};
};
