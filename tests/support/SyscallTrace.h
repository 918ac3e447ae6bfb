#pragma once
// A process watched by strace at the system calls it makes on chosen files: strace
// records them, and stops the process at a chosen one as kill -9 would ("rename:
// signal=SIGKILL:when=2"), makes it fail as a full disk would ("write:error=ENOSPC"),
// or holds it there a while ("rename:delay_enter=2000000"). The kill sweeps run an
// operation once to learn the calls it makes, then once per call of the plan, killed
// there.

#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// The calls on files a kill or a failure is tried at.
extern const QStringList kFileCalls;

// Why strace cannot stop processes here, or nothing.
QString StraceProblem();

// The environment of a traced process: the sanitizers' leak check stops every thread
// with ptrace, which strace holds already.
QProcessEnvironment TracedEnvironment();

// Polls until done() or the process ends, for at most 30 s.
bool PollUntil(QProcess& process, const std::function<bool()>& done);

struct Traced {
    bool finished = false;
    qint64 pid = 0;  // the running process strace was set on, if it was one
    QByteArray out;
    QStringList log;  // strace's record, one call a line
};

// The files a traced process works on, known once it runs: the temporaries of the
// program are named after their process.
using WatchedFiles = std::function<QStringList(qint64 pid)>;

// The first temporaries a process makes beside target.
QStringList TemporariesOf(const QString& target, qint64 pid);

// Sets strace on the started process, which records the calls of kFileCalls made on the
// watched files (and the programs started) and does what `inject` says at one of them
// (nothing when it is empty; several injections are separated by blanks:
// "renameat2:error=EINVAL link:error=EPERM"). Then go() lets the process on, and the record is read
// once it ends.
Traced TraceProcess(QProcess& process, const WatchedFiles& watched, const QString& inject,
                    const std::function<void()>& go, Traced t = {});

// Runs this test program's child test `filter` with env; once it says "ready", strace
// watches it (as TraceProcess does) and it is told "go" on its standard input.
Traced RunChildTraced(const QString& filter, const QProcessEnvironment& env,
                      const WatchedFiles& watched, const QString& inject);

// How many times each call was made on the watched files, by the process that made it
// most often (strace counts the calls of each process apart).
QMap<QString, int> CallCounts(const QStringList& log);

// The call a kill stopped and the program of the process it stopped.
struct Stopped {
    QString call;
    QString program;
};
// otherProcess names a process that runs no program of its own (a fork of one).
Stopped StoppedCall(const Traced& traced,
                    const QString& otherProcess = QStringLiteral("a process it started"));

// The kills tried: at the first, the middle and the last time each call was made.
QList<QPair<QString, int>> KillPlan(const QMap<QString, int>& counts);

// The inject of a kill at the n-th time of a call.
QString KillAt(const QString& call, int n);
