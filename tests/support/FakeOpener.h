#pragma once
// A stand-in for the desktop's opener, first on PATH while it lives: an `xdg-open` that
// notes each argument it gets and ends with the code given (3 is xdg-open's "no method
// available", as on a desktop without a program for the file; 4 "action failed", the
// program it started failed). One that keeps running stands for xdg-open on a desktop
// where it waits for the viewer it started until the viewer is closed (release()).

#include <QList>
#include <QString>
#include <memory>

#include "support/TestSupport.h"

class FakeOpener {
public:
    enum Ending { EndsAtOnce, KeepsRunning };
    explicit FakeOpener(int exitCode, Ending ending = EndsAtOnce);
    // Every opener still running ends.
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The arguments it got, one line each, and the file it notes them in.
    QString opened() const;
    QString logFile() const { return log_; }
    // The process ids of the openers started.
    QList<qint64> started() const;
    // The openers that keep running end (their viewers closed).
    void release() const;
    // Forgets what was opened and started; the next openers keep running again.
    void forget() const;

private:
    QString log_;
    QString pids_;
    QString release_;
    std::unique_ptr<ScopedEnv> path_;
};
