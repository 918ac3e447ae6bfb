// The grades journal on a college-size database (100 groups of 30 students, half a
// million lesson grades): activating the window, switching between the month and the
// study-year view, and the automatic calculation for one group over ten months.
// Counters: statements per action and grid builds per action.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

#include "db/NewDatabase.h"
#include "db/SharedState.h"
#include "grades/AutoCalc.h"
#include "grades/frmHUsp.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

namespace {

constexpr int kGroups = 100;
constexpr int kStudents = 30;
constexpr int kSubjects = 12;
constexpr int kGradedSubjects = 2;
constexpr int kLessonsPerMonth = 8;
const QDate kStart(2022, 9, 1);
const QDate kEnd(2023, 6, 30);

// Rows of one table written in statements of many rows each.
class RowWriter {
public:
    RowWriter(const QString& head, int fields) : head_(head), fields_(fields) {}
    ~RowWriter() { flush(); }
    void add(const QVariantList& row) {
        params_ << row;
        if (++rows_ == 400) flush();
    }
    void flush() {
        if (rows_ == 0) return;
        QString sql = head_;
        const QString one = QStringLiteral("(") + QStringLiteral("?, ").repeated(fields_ - 1) +
                            QStringLiteral("?)");
        for (int i = 0; i < rows_; ++i) sql += (i ? QStringLiteral(", ") : QString()) + one;
        gDatabase->execute(sql, params_);
        params_.clear();
        rows_ = 0;
    }

private:
    QString head_;
    int fields_;
    QVariantList params_;
    int rows_ = 0;
};

class College {
public:
    College() {
        SetProgramFolder(dir_.path());
        SetSettingsFile(QDir(dir_.path()).filePath(QStringLiteral("tessora.ini")));
        QString path = QDir(dir_.path()).filePath(QStringLiteral("college.mdb"));
        ok_ = CreateNewDatabase(path, true) && fill();
        gPeriodStart = kStart;
        gPeriodEnd = kEnd;
        gWorkDate = QDate(2022, 10, 12);
        gUseSchedule = false;
    }
    ~College() {
        gDatabase.reset();
        SetSettingsFile(QString());
        SetProgramFolder(QString());
    }
    bool ok() const { return ok_; }

private:
    bool fill() {
        Database& db = *gDatabase;
        Transaction tx(&db);
        db.execute(QStringLiteral("UPDATE RASP SET DATN = ?, DATK = ?"), {kStart, kEnd});
        for (int s = 0; s < kSubjects; ++s)
            db.execute(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES (?)"),
                       {QStringLiteral("Дисциплина %1").arg(s + 1, 2, 10, QLatin1Char('0'))});
        const qint64 firstSubject = db.lastInsertId() - kSubjects + 1;
        {
            RowWriter students(
                QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) VALUES "), 5);
            RowWriter loads(QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, IDGG, DATNN, DATKK, "
                                           "CHSEM, CH, IDT, IDNN, NO_CALC, PRAKT, WITHD) VALUES "),
                            13);
            for (int g = 0; g < kGroups; ++g) {
                db.execute(QStringLiteral("INSERT INTO SPGRUP (NAIM) VALUES (?)"),
                           {QStringLiteral("Г-%1").arg(g + 1, 3, 10, QLatin1Char('0'))});
                const qint64 group = db.lastInsertId();
                for (int k = 0; k < kStudents; ++k)
                    students.add({group, k % 2 + 1, QStringLiteral("Студент %1").arg(k),
                                  QStringLiteral("Иван"), QStringLiteral("Петрович")});
                for (int s = 0; s < 6; ++s)
                    loads.add({1, group, firstSubject + (g + s) % kSubjects, 0, kStart, kEnd, 72, 0,
                               0, 0, 0, 0, 0});
            }
        }
        // Lesson grades and monthly grades of every student in two subjects of his group.
        RowWriter grades(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "), 6);
        std::unique_ptr<Recordset> rs =
            db.openRecordset(QStringLiteral("SELECT ID, IDG FROM SPSTUD ORDER BY ID"));
        for (; rs && !rs->eof(); rs->moveNext()) {
            const qint64 id = rs->value(0).toLongLong();
            const qint64 group = rs->value(1).toLongLong();
            for (int s = 0; s < kGradedSubjects; ++s) {
                const qint64 subject = firstSubject + (group - 1 + s) % kSubjects;
                for (int m = 0; m < 10; ++m) {
                    const QDate month = kStart.addMonths(m);
                    for (int l = 0; l < kLessonsPerMonth; ++l)
                        grades.add(
                            {id, subject, 2 + (id + l + m) % 4, month.addDays(l * 3), false, true});
                    grades.add({id, subject, 3 + (id + m) % 3, month, false, false});
                }
            }
        }
        grades.flush();
        return tx.commit();
    }

    QTemporaryDir dir_;
    bool ok_ = false;
};

College& college() {
    static College c;
    return c;
}

void BM_UspActivation(benchmark::State& state) {
    if (!college().ok()) return state.SkipWithError("no database");
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("rejim"), QStringLiteral("1"));
    frmHUsp w;
    w.show();
    quint64 statements = 0;
    int builds = 0;
    for (auto _ : state) {
        const quint64 before = gDatabase->statementCount();
        const int b = w.buildCount();
        w.Form_Activate();
        statements += gDatabase->statementCount() - before;
        builds += w.buildCount() - b;
    }
    state.counters["statements"] = double(statements) / double(state.iterations());
    state.counters["builds"] = double(builds) / double(state.iterations());
    state.counters["rows"] = w.grid().rows.size();
    w.close();
}
BENCHMARK(BM_UspActivation)->Unit(benchmark::kMillisecond);

void BM_UspMonthYearSwitch(benchmark::State& state) {
    if (!college().ok()) return state.SkipWithError("no database");
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("rejim"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("god"), QStringLiteral(" 2022"));
    frmHUsp w;
    w.show();
    quint64 statements = 0;
    int builds = 0;
    int view = 0;
    for (auto _ : state) {
        const quint64 before = gDatabase->statementCount();
        const int b = w.buildCount();
        w.Option1[view]->click();
        statements += gDatabase->statementCount() - before;
        builds += w.buildCount() - b;
        view = 1 - view;
    }
    state.counters["statements"] = double(statements) / double(state.iterations());
    state.counters["builds"] = double(builds) / double(state.iterations());
    w.close();
}
BENCHMARK(BM_UspMonthYearSwitch)->Unit(benchmark::kMillisecond);

void BM_AutoCalcGroupTenMonths(benchmark::State& state) {
    if (!college().ok()) return state.SkipWithError("no database");
    AutoCalcRequest r;
    r.groupId = 50;
    r.subjectId = gDatabase
                      ->scalar(QStringLiteral("SELECT IDD FROM USP WHERE ID = "
                                              "(SELECT min(ID) FROM SPSTUD WHERE IDG = 50) "
                                              "ORDER BY rowid LIMIT 1"))
                      .toLongLong();
    r.from = kStart;
    r.to = kEnd;
    r.finalDate = kEnd;
    quint64 statements = 0;
    int written = 0;
    for (auto _ : state) {
        const quint64 before = gDatabase->statementCount();
        AutoCalcResult result;
        QString error;
        if (!WriteAutoGrades(*gDatabase, r, true, &result, &error))
            return state.SkipWithError(error.toStdString().c_str());
        statements += gDatabase->statementCount() - before;
        written = result.monthly + result.finals;
    }
    state.counters["statements"] = double(statements) / double(state.iterations());
    state.counters["written"] = written;
}
BENCHMARK(BM_AutoCalcGroupTenMonths)->Unit(benchmark::kMillisecond);

}  // namespace
