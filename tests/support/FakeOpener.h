#pragma once
// A stand-in for the desktop's opener, first on PATH while it lives: an `xdg-open` that
// notes each argument it gets and ends with the code given (3 is xdg-open's "no method
// available", as on a desktop without a program for the file).

#include <QString>
#include <memory>

#include "support/TestSupport.h"

class FakeOpener {
public:
    explicit FakeOpener(int exitCode);
    // The arguments it got, one line each.
    QString opened() const;
    void forget() const;

private:
    QString log_;
    std::unique_ptr<ScopedEnv> path_;
};
