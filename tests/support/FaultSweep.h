#pragma once
// The fault sweep: an operation is run once to count its statements, then once more for
// every statement with that statement failing. After each failing run the database must
// pass its integrity check, and hold either exactly what it held before — and then the
// user must have been told (a message or a status text, never a success text) — or
// exactly what the undisturbed run stored (the failing statement came after the commit).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// A digest of the schema and of every table's rows in rowid order; the schema objects
// named in `ignored` are left out.
QByteArray DatabaseDigest(Database& db, const QStringList& ignored = {});
// PRAGMA integrity_check says "ok".
bool IntegrityOk(Database& db);

struct FaultSweep {
    // Prepares a fresh copy of the fixture (gDatabase, windows, scripted prompts).
    std::function<void()> setUp;
    // Performs the operation as the user would.
    std::function<void()> run;
    // After a failing run: the user was told of the failure and shown no success text.
    std::function<bool()> failureReported;
    // Undoes setUp (closes windows, clears the prompt script).
    std::function<void()> tearDown = [] {};
    // What must not change; by default the digest of gDatabase (empty when closed).
    std::function<QByteArray()> state;
    // A partial state the program leaves on purpose and tells of (a warning that the
    // next check finishes the job, a checked copy left when only its opening failed);
    // where given and true, a state that is neither before nor done is accepted.
    std::function<bool()> partialAccepted;
    // SQLite result code injected (default: an I/O error).
    int errorCode = 10;  // SQLITE_IOERR
};

struct SweepReport {
    quint64 statements = 0;  // in the undisturbed run
    int injected = 0;        // failing runs made
    QStringList problems;    // one line per failing run that broke a promise
};

// Sweeps every statement; where an operation runs more statements than maxRuns, the
// first and last ones and an even spread between them (TESSORA_FULL_SWEEP=1 sweeps all).
SweepReport SweepStatementFaults(const FaultSweep& sweep, int maxRuns = 120);

// A running total over the test program, for the report of what the sweep covered.
void NoteSweep(const QString& operation, const SweepReport& report);
