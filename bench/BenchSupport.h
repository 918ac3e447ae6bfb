#pragma once
// What every benchmark reports beside its time: the engine layer's statements per
// iteration, on every connection (a check opens one of its own).
//
//     StatementMeter meter;
//     for (auto _ : state) {
//         meter.start();
//         ... the measured action ...
//         meter.stop();
//     }
//     meter.report(state);

#include <benchmark/benchmark.h>

#include <QList>
#include <memory>
#include <utility>

#include "platform/Database.h"

class StatementMeter {
public:
    void start() { from_ = Database::totalStatementCount(); }
    void stop() { total_ += Database::totalStatementCount() - from_; }
    void report(benchmark::State& state) const {
        state.counters["statements"] =
            benchmark::Counter(double(total_), benchmark::Counter::kAvgIterations);
    }

private:
    quint64 from_ = 0;
    quint64 total_ = 0;
};

// The sizes every college benchmark runs at: 1x (2,000 students) and 5x.
inline void CollegeSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("x")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
}

// Hand-written statements for the rows an operation reads: the floor the operation is
// measured against. Every value of every row is read; -1 when a statement fails.
using HandStatements = QList<std::pair<QString, QVariantList>>;

inline qint64 RunHandSql(Database& db, const HandStatements& statements) {
    qint64 rows = 0;
    for (const auto& [sql, params] : statements) {
        std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
        if (!rs) return -1;
        const int fields = rs->fieldCount();
        for (; !rs->eof(); rs->moveNext(), ++rows)
            for (int i = 0; i < fields; ++i) benchmark::DoNotOptimize(rs->value(i));
    }
    return rows;
}
