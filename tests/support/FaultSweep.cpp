/*
 * Runs an operation once cleanly, then once more for each chosen statement number with that
 * statement made to fail. It reports runs that leave the database broken, or half changed with no
 * failure reported. States are compared as digests: the caller's own state function, or else a
 * SHA-256 of gDatabase's schema and rows. NoteSweep adds each report to totals that are printed to
 * stderr when the program ends.
 */
#include "support/FaultSweep.h"

#include <QCryptographicHash>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <set>

#include "db/SharedState.h"
#include "platform/Database.h"

QByteArray DatabaseDigest(Database& db, const QStringList& ignored) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A zero byte follows each value, so "ab","c" and "a","bc" hash differently; a null is written
    // with a marker byte so it differs from the text "null".
    const auto add = [&](const QVariant& v) {
        hash.addData(v.isNull() ? QByteArrayLiteral("\x01null") : v.toString().toUtf8());
        hash.addData(QByteArray(1, '\0'));
    };
    QStringList tables;
    // Schema entries come in type-then-name order, with SQLite's own sqlite_ entries left out. An
    // ignored name drops both its schema entry and, for a table, its rows.
    if (auto rs = db.openRecordset(
            QStringLiteral("SELECT type, name, coalesce(sql, '') AS sql FROM sqlite_master "
                           "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"))) {
        for (; !rs->eof(); rs->moveNext()) {
            if (ignored.contains(rs->value(QStringLiteral("name")).toString(), Qt::CaseInsensitive))
                continue;
            add(rs->value(QStringLiteral("type")));
            add(rs->value(QStringLiteral("name")));
            add(rs->value(QStringLiteral("sql")));
            if (rs->value(QStringLiteral("type")).toString() == QLatin1String("table"))
                tables << rs->value(QStringLiteral("name")).toString();
        }
    }
    for (const QString& t : tables) {
        hash.addData(t.toUtf8());
        // Rows are read in rowid order so the digest does not depend on scan order; a table that
        // cannot be read adds only its name.
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        if (!rs) continue;
        const int n = rs->fieldCount();
        for (; !rs->eof(); rs->moveNext())
            for (int i = 0; i < n; ++i) add(rs->value(i));
    }
    return hash.result();
}

bool IntegrityOk(Database& db) {
    // integrity_check returns the single value "ok" when it finds nothing wrong.
    return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
}

namespace {

QByteArray currentState(const FaultSweep& s) {
    // The caller's state function comes first; with neither it nor a database, every state is an
    // empty array and all compare equal.
    if (s.state) return s.state();
    return gDatabase ? DatabaseDigest(*gDatabase) : QByteArray();
}

// Every point from 1 to count when it is small enough or TESSORA_FULL_SWEEP is 1. Otherwise
// maxRuns/4 points are taken at each end and the rest spread evenly between. For count 1000 and
// maxRuns 40: 1–10, 991–1000, and 11 + 49·i for i 0..19, that is 11, 60 … 942. The set drops
// duplicates, so overlaps give fewer points.
std::vector<quint64> pointsToSweep(quint64 count, int maxRuns) {
    std::vector<quint64> points;
    if (qEnvironmentVariableIntValue("TESSORA_FULL_SWEEP") == 1 || count <= quint64(maxRuns)) {
        for (quint64 k = 1; k <= count; ++k) points.push_back(k);
        return points;
    }
    std::set<quint64> chosen;
    const quint64 edge = quint64(maxRuns) / 4;
    for (quint64 k = 1; k <= edge; ++k) {
        chosen.insert(k);
        chosen.insert(count + 1 - k);
    }
    const quint64 middle = quint64(maxRuns) - 2 * edge;
    for (quint64 i = 0; i < middle; ++i) chosen.insert(edge + 1 + (count - 2 * edge) * i / middle);
    points.assign(chosen.begin(), chosen.end());
    return points;
}

// A global whose destructor prints the totals at program exit, but only if any operation was
// noted.
struct Totals {
    int operations = 0;
    int injected = 0;
    ~Totals() {
        if (operations)
            std::fprintf(stderr, "fault sweep: %d operations, %d injected failures\n", operations,
                         injected);
    }
};
Totals g_totals;

}  // namespace

SweepReport SweepStatementFaults(const FaultSweep& s, int maxRuns) {
    SweepReport report;
    // A first run, armed with 0, gives the statement count to sweep and the state `done` that a
    // full run leaves.
    s.setUp();
    ArmStatementFault(0, s.errorCode);
    s.run();
    report.statements = StatementsSinceArmed();
    DisarmStatementFault();
    const QByteArray done = currentState(s);
    s.tearDown();

    for (const quint64 k : pointsToSweep(report.statements, maxRuns)) {
        // Each failure point starts from a fresh setUp, so runs do not see each other's changes.
        s.setUp();
        const QByteArray before = currentState(s);
        ArmStatementFault(k, s.errorCode);
        s.run();
        DisarmStatementFault();
        ++report.injected;
        const QString at = QStringLiteral("statement %1 of %2: ").arg(k).arg(report.statements);
        if (gDatabase && !IntegrityOk(*gDatabase))
            report.problems << at + QStringLiteral("integrity check failed");
        // Either nothing was stored and the user was told, or the statement failed after
        // the whole change was stored (a list read again after a save).
        const QByteArray after = currentState(s);
        // An unchanged state needs a reported failure; a changed one must equal `done`, unless
        // partialAccepted accepts it.
        if (after == before) {
            if (!s.failureReported()) report.problems << at + QStringLiteral("no failure reported");
        } else if (after != done && !(s.partialAccepted && s.partialAccepted())) {
            report.problems << at + QStringLiteral("a part of the change was stored");
            // TESSORA_SWEEP_DEBUG=1 shows the three states of each such run.
            if (qEnvironmentVariableIntValue("TESSORA_SWEEP_DEBUG") == 1)
                std::fprintf(stderr, "%s\nbefore:\n%s\nafter:\n%s\ndone:\n%s\n", qPrintable(at),
                             before.constData(), after.constData(), done.constData());
        }
        s.tearDown();
    }
    return report;
}

void NoteSweep(const QString& operation, const SweepReport& report) {
    // Only the totals are kept; the operation's name is not used.
    Q_UNUSED(operation);
    ++g_totals.operations;
    g_totals.injected += report.injected;
}
