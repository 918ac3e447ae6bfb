/*
 * Watches this program's file calls with strace. RunChildTraced starts the test program itself,
 * running one test, and waits for it to print "ready". TraceProcess then attaches strace to the
 * chosen paths, waits until every thread shows a tracer, sends "go", and reads the log back.
 * CallCounts turns that log into counts per call. KillPlan picks the first, middle and last
 * occurrence of each call, and KillAt turns one of them into strace's kill injection. StoppedCall
 * reads back which call, in which program, the kill stopped.
 */
#include "support/SyscallTrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include "platform/FileWrite.h"
#include "support/TestSupport.h"

// execve is traced as well, so that each pid in the log can be tied to the program it runs.
const QStringList kFileCalls = {
    QStringLiteral("openat"),    QStringLiteral("write"),     QStringLiteral("pwrite64"),
    QStringLiteral("writev"),    QStringLiteral("ftruncate"), QStringLiteral("fsync"),
    QStringLiteral("fdatasync"), QStringLiteral("rename"),    QStringLiteral("renameat"),
    QStringLiteral("renameat2"), QStringLiteral("link"),      QStringLiteral("linkat"),
    QStringLiteral("unlink"),    QStringLiteral("unlinkat")};

namespace {

QString straceProgram() { return QStandardPaths::findExecutable(QStringLiteral("strace")); }

// strace writes the bytes of a name that are not plain ASCII as octal escapes.
QString unescaped(const QString& line) {
    // Escapes stand for single bytes of a UTF-8 sequence, so they are rebuilt as bytes before
    // decoding: "\303\251" becomes the bytes C3 A9, which decode to "é".
    const QByteArray raw = line.toUtf8();
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray bytes;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // The check i + 3 < size means all three octal digits follow the backslash; a shorter tail
        // is kept as it is.
        if (raw.at(i) == '\\' && i + 3 < raw.size() && octal(raw.at(i + 1)) &&
            octal(raw.at(i + 2)) && octal(raw.at(i + 3))) {
            bytes += char(raw.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            bytes += raw.at(i);
        }
    }
    return QString::fromUtf8(bytes);
}

QStringList straceArguments(const QString& logFile, const QStringList& watched,
                            const QString& inject) {
    // -f follows threads and children, -q drops strace's attach notices, and -o writes the log to
    // a file.
    QStringList args = {"-f", "-q", "-o", logFile};
    // Each -P limits the trace to calls that touch that path.
    for (const QString& path : watched) args << "-P" << path;
    args << "-e" << QStringLiteral("trace=execve,") + kFileCalls.join(QLatin1Char(','));
    // Several injections are given separated by spaces, and each becomes its own -e inject=.
    for (const QString& one : inject.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        args << "-e" << QStringLiteral("inject=") + one;
    return args;
}

QStringList readLog(const QString& logFile) {
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly)) return {};
    return unescaped(QString::fromUtf8(log.readAll())).split('\n', Qt::SkipEmptyParts);
}

// Whether every thread of the process is watched by a tracer.
bool traced(qint64 pid) {
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (tasks.isEmpty()) return false;
    for (const QString& task : tasks) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        if (!status.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = status.readAll();
        const int at = int(text.indexOf("TracerPid:"));
        // 10 is the length of "TracerPid:"; a value of 0, or a missing field, means that thread is
        // not yet held.
        if (at < 0 || text.mid(at + 10).trimmed().startsWith('0')) return false;
    }
    return true;
}

// With -f, each line starts with the pid, then the call name and its parenthesis.
const QRegularExpression kCallLine(QStringLiteral("^(\\d+) +(\\w+)\\("));

}  // namespace

QString StraceProblem() {
    if (straceProgram().isEmpty())
        return QStringLiteral("strace is not installed (scripts/deps.sh installs it)");
    QProcess probe;
    // A trial trace of true shows whether ptrace is allowed here at all.
    probe.start(straceProgram(), {"-f", "-qq", "-o", "/dev/null", "-e", "trace=openat", "true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return QStringLiteral("strace cannot trace here: ") +
               QString::fromUtf8(probe.readAllStandardError());
    return QString();
}

QProcessEnvironment TracedEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The leak check stops every thread with ptrace, which strace holds already.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended after a ':' so the options already set stay in force.
    env.insert(
        QStringLiteral("ASAN_OPTIONS"),
        (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    return env;
}

bool PollUntil(QProcess& process, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        if (done()) return true;
        if (process.state() != QProcess::Running) return false;
        // Waiting 5 ms both paces the loop and lets the process's output be read; the whole wait
        // is bounded at 30 s.
        process.waitForFinished(5);
    }
    return false;
}

QStringList TemporariesOf(const QString& target, qint64 pid) {
    QStringList names;
    // The names for attempts 1 to 3 in the target's folder for this pid.
    for (int n = 1; n <= 3; ++n) names << TemporaryNameIn(QFileInfo(target).absolutePath(), pid, n);
    return names;
}

Traced TraceProcess(QProcess& process, const WatchedFiles& watched, const QString& inject,
                    const std::function<void()>& go, Traced t) {
    const QString logFile = TestFile(QStringLiteral("strace.log"));
    QFile::remove(logFile);
    const qint64 pid = process.processId();
    QProcess strace;
    strace.start(straceProgram(), straceArguments(logFile, watched(pid), inject)
                                      << "-p" << QString::number(pid));
    // When strace cannot attach, the child is killed and t comes back as passed in, with no pid
    // set here.
    if (!strace.waitForStarted(10000) || !PollUntil(strace, [pid] { return traced(pid); })) {
        process.kill();
        process.waitForFinished(10000);
        return t;
    }
    t.pid = pid;
    go();
    // finished is true only if the child and strace both end within their bounds.
    t.finished = process.waitForFinished(180000) && strace.waitForFinished(60000);
    t.out += process.readAllStandardOutput();
    t.log = readLog(logFile);
    return t;
}

Traced RunChildTraced(const QString& filter, const QProcessEnvironment& env,
                      const WatchedFiles& watched, const QString& inject) {
    Traced t;
    QProcess child;
    child.setProcessEnvironment(env);
    // The child is this same test binary, running only the tests the filter selects.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForStarted(10000)) return t;
    // The child prints "ready" and then waits; "go" is sent only after strace holds every thread,
    // so the traced part starts under the trace.
    if (!PollUntil(child, [&child, &t] {
            t.out += child.readAllStandardOutput();
            return t.out.contains("ready\n");
        }))
        return t;
    return TraceProcess(
        child, watched, inject, [&child] { child.write("go\n"); }, t);
}

QMap<QString, int> CallCounts(const QStringList& log) {
    QHash<QString, QHash<QString, int>> perProcess;
    for (const QString& line : log) {
        const QRegularExpressionMatch m = kCallLine.match(line);
        // execve is left out because it marks a program starting, not a file call.
        if (m.hasMatch() && m.captured(2) != QLatin1String("execve"))
            ++perProcess[m.captured(2)][m.captured(1)];
    }
    QMap<QString, int> counts;
    for (auto it = perProcess.cbegin(); it != perProcess.cend(); ++it)
        for (int n : it.value()) counts[it.key()] = qMax(counts.value(it.key()), n);
    return counts;
}

Stopped StoppedCall(const Traced& traced, const QString& otherProcess) {
    QHash<QString, QString> programs;  // pid -> the program it runs
    if (traced.pid) programs[QString::number(traced.pid)] = QStringLiteral("the program");
    QHash<QString, QString> lastCall;  // pid -> its last call
    for (const QString& line : traced.log) {
        const QRegularExpressionMatch m = kCallLine.match(line);
        if (m.hasMatch()) {
            if (m.captured(2) == QLatin1String("execve")) {
                const int quote = int(line.indexOf(QLatin1Char('"')));
                // The program's name is the file name of execve's first quoted argument.
                programs[m.captured(1)] =
                    QFileInfo(line.mid(quote + 1, line.indexOf('"', quote + 1) - quote - 1))
                        .fileName();
            } else {
                // Kept from the call's name onward, without the pid.
                lastCall[m.captured(1)] = line.mid(m.capturedStart(2));
            }
            continue;
        }
        static const QRegularExpression killed(
            QStringLiteral("^(\\d+) +\\+\\+\\+ killed by SIGKILL"));
        const QRegularExpressionMatch k = killed.match(line);
        // The threads of the stopped process end with it: the one stopped in a call.
        if (k.hasMatch() && lastCall.contains(k.captured(1))) {
            const QString pid = k.captured(1);
            // A pid with no execve seen, other than the traced one, is named by otherProcess.
            return {lastCall.value(pid), programs.value(pid, otherProcess)};
        }
    }
    // An empty result when no thread was killed during a call.
    return {};
}

QList<QPair<QString, int>> KillPlan(const QMap<QString, int>& counts) {
    QList<QPair<QString, int>> plan;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A count of 5 gives 1, 3, 5; a count of 2 gives 1, 1, 2, deduplicated to 1, 2; a count of
        // 1 gives just 1.
        QList<int> at{1, (it.value() + 1) / 2, it.value()};
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (int n : at) plan.append({it.key(), n});
    }
    return plan;
}

QString KillAt(const QString& call, int n) {
    // KillAt("fsync", 3) gives "fsync:signal=SIGKILL:when=3", which kills the process at the third
    // fsync.
    return call + QStringLiteral(":signal=SIGKILL:when=%1").arg(n);
}
