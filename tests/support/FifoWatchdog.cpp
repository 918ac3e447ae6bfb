#include "support/FifoWatchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <utility>

FifoWatchdog::FifoWatchdog(QString fifo, std::chrono::milliseconds bound) : fifo_(std::move(fifo)) {
    thread_ = std::thread([this, bound] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_.wait_for(lock, bound, [this] { return stopped_; })) return;
        acted_ = true;
        const QByteArray name = QFile::encodeName(fifo_);
        // A reader for a writer that waits, kept open to take what it writes.
        const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!stopped_) {
            // A writer for a reader that waits: it reads the end at once.
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
            char buffer[4096];
            for (ssize_t n; reader >= 0 && (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                read_ += n;
            done_.wait_for(lock, std::chrono::milliseconds(10));
        }
        if (reader >= 0) ::close(reader);
    });
}

FifoWatchdog::~FifoWatchdog() { stop(); }

void FifoWatchdog::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    done_.notify_all();
    if (thread_.joinable()) thread_.join();
}
