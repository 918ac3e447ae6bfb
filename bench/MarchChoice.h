#pragma once
// What the journal and document benchmarks look at on the college: March of the last
// study year, the group with the most lessons then, its most taught subject that month
// and its first student.

#include <benchmark/benchmark.h>

#include <QDate>
#include <QVariantList>
#include <memory>

#include "CollegeDb.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"

inline const QDate kMarch(2023, 3, 1);

struct MarchChoice {
    qint64 group = 0;
    qint64 subject = 0;
    qint64 student = 0;
    bool ok() const { return group > 0 && subject > 0 && student > 0; }
};

inline MarchChoice ChooseMarch() {
    MarchChoice c;
    const QVariantList month{kMarch, kMarch.addMonths(1)};
    c.group = ValKey(gDatabase->scalar(
        QStringLiteral("SELECT IDG FROM UROKI WHERE DAT >= ? AND DAT < ? GROUP BY IDG "
                       "ORDER BY count(*) DESC, IDG LIMIT 1"),
        month));
    c.subject = ValKey(gDatabase->scalar(
        QStringLiteral("SELECT IDD FROM UROKI WHERE IDG = ? AND DAT >= ? AND DAT < ? "
                       "GROUP BY IDD ORDER BY count(*) DESC, IDD LIMIT 1"),
        {c.group, kMarch, kMarch.addMonths(1)}));
    c.student = ValKey(gDatabase->scalar(
        QStringLiteral("SELECT ID FROM SPSTUD WHERE IDG = ? ORDER BY ID LIMIT 1"), {c.group}));
    return c;
}

// The college at the benchmark's size (a CollegeDatabase of its own, or the
// SharedCollege of the benchmarks that only read), open, with the March choice made;
// false (the benchmark skipped) when there is none.
template <class College>
inline bool openCollege(benchmark::State& state, std::unique_ptr<College>& college,
                        MarchChoice& choice) {
    college = std::make_unique<College>(int(state.range(0)));
    if (college->ok()) choice = ChooseMarch();
    if (college->ok() && choice.ok()) return true;
    state.SkipWithError("no college database");
    return false;
}
