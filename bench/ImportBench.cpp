// The imports into the college-size database (1x and 5x): a students workbook of 10,000
// rows read, checked and stored by the directory import into one of the college's
// groups; March of the last study year (every group's lessons) merged by the lessons
// import from a schedule file made of the college's own directories and loads. Each
// stands beside its floor: the same rows written by one prepared statement in one
// transaction, the file's reading and the checks left out. And the lessons import as the
// user runs it, in a process started for it: its window opened on the college as a
// schedule program hands it over, its three study years in one file, a month or the last
// study year chosen, OK pressed; its time and its resident peak above the started
// process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "MarchChoice.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "import/Form1.h"
#include "import/ImportCheck.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/LessonsImport.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

namespace {

constexpr int kWorkbookRows = 10000;

// The workbook's rows for the group named group.
Rows studentRows(const QString& group) {
    Rows rows = {{"Фамилия", "Имя", "Отчество", "Группа", "П/г", "Пол", "Дата рождения", "Адрес",
                  "Телефон"}};
    for (int i = 0; i < kWorkbookRows; ++i)
        rows << QStringList{QStringLiteral("Фамилия%1").arg(i),
                            QStringLiteral("Имя%1").arg(i % 97),
                            QStringLiteral("Отчество%1").arg(i % 31),
                            group,
                            QStringLiteral("#NUM:%1").arg(1 + i % 2),
                            i % 2 ? QStringLiteral("#BOOL:1") : QStringLiteral("#BOOL:0"),
                            QStringLiteral("#DATE:%1")
                                .arg(QDate(2004, 1, 1).addDays(i % 900).toString(Qt::ISODate)),
                            QStringLiteral("г. Город, ул. Улица, д. %1").arg(i),
                            QStringLiteral("+7 900 %1").arg(1000000 + i)};
    return rows;
}

// The students added since the benchmark began, removed between runs.
void removeStudentsAfter(qint64 lastId) {
    gDatabase->execute(QStringLiteral("DELETE FROM SPSTUD WHERE ID > ?"), {lastId});
}

void BM_ImportStudentsWorkbook(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    const MarchChoice choice = ChooseMarch();
    const QString group =
        gDatabase->scalar(QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG = ?"), {choice.group})
            .toString();
    const qint64 lastId = ValKey(gDatabase->scalar(QStringLiteral("SELECT max(ID) FROM SPSTUD")));
    const QString path = QDir(college.folder()).filePath(QStringLiteral("students.xlsx"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeXlsx(studentRows(group))) < 0)
        return state.SkipWithError("no workbook");
    f.close();
    const ImportKindConfig config = MakeImportConfig(kKindStudents, 0, gDatabase.get());
    StatementMeter meter;
    int stored = 0;
    for (auto _ : state) {
        meter.start();
        const ImportLoadResult loaded = LoadImportFile(config, kFileSpreadsheet, path, group);
        QList<int> all;
        for (int i = 0; i < loaded.rows.size(); ++i) all << i;
        const ImportRunResult check =
            CheckOrImportRows(gDatabase.get(), config, loaded.rows, all, true);
        const ImportRunResult import =
            CheckOrImportRows(gDatabase.get(), config, loaded.rows, all, false);
        meter.stop();
        benchmark::DoNotOptimize(check.count);
        stored = import.count;
        state.PauseTiming();
        removeStudentsAfter(lastId);
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["rows"] = stored;
    if (stored != kWorkbookRows) state.SkipWithError("not every row was stored");
}
BENCHMARK(BM_ImportStudentsWorkbook)->Apply(CollegeSizes)->Iterations(2);

// The floor: the same 10,000 students written by one prepared statement.
void BM_ImportStudentsWorkbookHandSql(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    const MarchChoice choice = ChooseMarch();
    const qint64 lastId = ValKey(gDatabase->scalar(QStringLiteral("SELECT max(ID) FROM SPSTUD")));
    QList<QVariantList> rows;
    for (int i = 0; i < kWorkbookRows; ++i)
        rows << QVariantList{QStringLiteral("Фамилия%1").arg(i),
                             QStringLiteral("Имя%1").arg(i % 97),
                             QStringLiteral("Отчество%1").arg(i % 31),
                             choice.group,
                             1 + i % 2,
                             i % 2 ? -1 : 0,
                             QDate(2004, 1, 1).addDays(i % 900),
                             QStringLiteral("г. Город, ул. Улица, д. %1").arg(i),
                             QStringLiteral("+7 900 %1").arg(1000000 + i)};
    const QString sql = QStringLiteral(
        "INSERT INTO SPSTUD (FAM, IM, OTCH, IDG, IDGG, POL, D_R, ADR, TEL) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        Transaction tx(gDatabase.get());
        bool ok = true;
        for (const QVariantList& row : rows) ok = ok && gDatabase->execute(sql, row);
        ok = ok && tx.commit();
        meter.stop();
        if (!ok) return state.SkipWithError("the hand-written insert failed");
        state.PauseTiming();
        removeStudentsAfter(lastId);
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["rows"] = kWorkbookRows;
}
BENCHMARK(BM_ImportStudentsWorkbookHandSql)->Apply(CollegeSizes)->Iterations(2);

const QDate kMarchEnd = kMarch.addMonths(1).addDays(-1);

// The college with March's lessons taken out (the working file), and beside it a schedule
// file holding the college's directories and loads and March's lessons only.
struct MarchMerge {
    std::unique_ptr<CollegeDatabase> college;
    QString source;
    qint64 lessons = 0;  // March's lessons in the source

    bool make(int scale) {
        college = std::make_unique<CollegeDatabase>(scale, false);
        if (!college->ok()) return false;
        source = QDir(college->folder()).filePath(QStringLiteral("schedule.mdb"));
        if (!QFile::copy(college->path(), source)) return false;
        {
            DbError err;
            std::unique_ptr<Database> db = Database::open(source, true, &err);
            if (!db) return false;
            for (const char* sql : {"DELETE FROM POS", "DELETE FROM USP", "DELETE FROM SPSTUD"})
                if (!db->execute(QString::fromLatin1(sql))) return false;
            if (!db->execute(QStringLiteral("DELETE FROM UROKI WHERE DAT < ? OR DAT >= ?"),
                             {kMarch, kMarch.addMonths(1)}) ||
                // Lessons of a schedule file belong to no timetable project.
                !db->execute(QStringLiteral("UPDATE UROKI SET IDR = 0")) ||
                !db->execute(QStringLiteral("VACUUM")))
                return false;
            lessons = ValKey(db->scalar(QStringLiteral("SELECT count(*) FROM UROKI")));
        }
        return college->open() && removeMarch();
    }
    static bool removeMarch() {
        return gDatabase->execute(QStringLiteral("DELETE FROM UROKI WHERE DAT >= ? AND DAT < ?"),
                                  {kMarch, kMarch.addMonths(1)});
    }
};

void BM_MergeMonthOfLessons(benchmark::State& state) {
    MarchMerge merge;
    if (!merge.make(int(state.range(0)))) return state.SkipWithError("no college database");
    StatementMeter meter;
    int added = 0;
    for (auto _ : state) {
        meter.start();
        DbError err;
        std::unique_ptr<LessonsSource> src =
            LessonsSource::open(merge.source, kMarch, kMarchEnd, &err);
        if (!src) return state.SkipWithError("the schedule file did not open");
        const LessonsMergeResult r = MergeLessons(gDatabase.get(), *src, kMarch, kMarchEnd);
        meter.stop();
        if (!r.ok) return state.SkipWithError(r.error.description.toStdString().c_str());
        added = r.lessonsAdded;
        state.PauseTiming();
        MarchMerge::removeMarch();
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["lessons"] = added;
    if (added != merge.lessons) state.SkipWithError("not every lesson was merged");
}
BENCHMARK(BM_MergeMonthOfLessons)->Apply(CollegeSizes)->Iterations(2);

// The floor: the same lessons, read beforehand, written by one prepared statement.
void BM_MergeMonthOfLessonsHandSql(benchmark::State& state) {
    MarchMerge merge;
    if (!merge.make(int(state.range(0)))) return state.SkipWithError("no college database");
    QList<QVariantList> rows;
    {
        DbError err;
        std::unique_ptr<Database> src = Database::open(merge.source, false, &err);
        std::unique_ptr<Recordset> rs =
            src ? src->openRecordset(QStringLiteral(
                      "SELECT DAT, UR, IDP, IDG, IDD, IDGG, IDN, IDR, ZP, MORE, HAND FROM UROKI"))
                : nullptr;
        for (; rs && !rs->eof(); rs->moveNext()) {
            QVariantList row;
            for (int i = 0; i < rs->fieldCount(); ++i) row << rs->value(i);
            rows << row;
        }
    }
    if (rows.size() != merge.lessons) return state.SkipWithError("the lessons were not read");
    const QString sql = QStringLiteral(
        "INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDGG, IDN, IDR, ZP, MORE, HAND) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        Transaction tx(gDatabase.get());
        bool ok = true;
        for (const QVariantList& row : rows) ok = ok && gDatabase->execute(sql, row);
        ok = ok && tx.commit();
        meter.stop();
        if (!ok) return state.SkipWithError("the hand-written insert failed");
        state.PauseTiming();
        MarchMerge::removeMarch();
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["lessons"] = double(rows.size());
}
BENCHMARK(BM_MergeMonthOfLessonsHandSql)->Apply(CollegeSizes)->Iterations(2);

// ---- the lessons of a period from the whole schedule file ----

// The college as a schedule program hands it over, its three study years in one file,
// merged for a period into a working copy of the college that lacks the period's
// lessons: March of the last study year, and that whole study year. The program reads
// the file once for the period and merges it; its floor is the engine alone writing what
// the program writes (the period's lessons with the working keys of their teachers,
// groups, subjects and loads, and the loads the program makes for them), in one
// transaction. Each timed run starts from the same working copy: what a run wrote is
// taken out again, the tables' counters of keys put back. The working copy of a size and
// period is made once in a run and kept open from one repetition to the next, the
// program's and the floor's alike: a fresh copy of the 5x college (1.5 GB) before each
// repetition took most of the run.
struct SchedulePeriod {
    std::unique_ptr<SharedCollege> college;
    QString source;
    QDate from, to;
    qint64 lessons = 0;                            // the period's lessons in the file
    qint64 lastLoad = 0;                           // the working copy's last teaching load
    QList<std::pair<QString, QVariant>> counters;  // the tables' counters of keys

    bool make(int scale, bool wholeYear) {
        from = wholeYear ? QDate(2022, 9, 1) : kMarch;
        to = wholeYear ? QDate(2023, 6, 30) : kMarchEnd;
        source = CollegeSchedulePath(scale);
        if (source.isEmpty()) return false;
        {
            DbError err;
            const std::unique_ptr<Database> db = Database::openReadOnly(source, &err);
            if (!db) return false;
            lessons = ValKey(db->scalar(QStringLiteral("SELECT count(*) FROM UROKI WHERE DAT >= ? "
                                                       "AND DAT <= ? AND coalesce(IDR, 0) = 0"),
                                        {from, to}));
        }
        const QString copy =
            wholeYear ? QStringLiteral("without the study year") : QStringLiteral("without March");
        college = std::make_unique<SharedCollege>(scale, copy);
        if (!college->ok()) return false;
        // What the working copy held before its first run, taken when it was made.
        struct Start {
            qint64 lastLoad = 0;
            QList<std::pair<QString, QVariant>> counters;
        };
        static QHash<QString, Start> starts;
        const QString key = QStringLiteral("%1 %2").arg(scale).arg(copy);
        if (!starts.contains(key)) {
            if (!removePeriod()) return false;
            Start start;
            start.lastLoad =
                ValKey(gDatabase->scalar(QStringLiteral("SELECT max(IDN) FROM SPNAGR")));
            std::unique_ptr<Recordset> rs =
                gDatabase->openRecordset(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
            if (!rs) return false;
            for (; !rs->eof(); rs->moveNext())
                start.counters.append({rs->value(0).toString(), rs->value(1)});
            starts.insert(key, start);
        }
        lastLoad = starts[key].lastLoad;
        counters = starts[key].counters;
        // A repetition that ended early may have left its writes.
        return reset();
    }
    bool removePeriod() const {
        return gDatabase->execute(QStringLiteral("DELETE FROM UROKI WHERE DAT >= ? AND DAT <= ?"),
                                  {from, to});
    }
    // The working copy as it was before the first run.
    bool reset() const {
        if (!removePeriod() ||
            !gDatabase->execute(QStringLiteral("DELETE FROM SPNAGR WHERE IDN > ?"), {lastLoad}))
            return false;
        for (const auto& [name, seq] : counters)
            if (!gDatabase->execute(
                    QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"),
                    {seq, name}))
                return false;
        return true;
    }
    qint64 periodLessons() const {
        return ValKey(gDatabase->scalar(
            QStringLiteral("SELECT count(*) FROM UROKI WHERE DAT >= ? AND DAT <= ?"), {from, to}));
    }
    // Every row of the tables the merge writes (the lessons of the period), each value with
    // its type, and the tables' counters of keys.
    QStringList merged() const {
        QStringList out;
        const QList<std::pair<QString, QVariantList>> queries = {
            {QStringLiteral("SELECT * FROM SPOTD ORDER BY IDO"), {}},
            {QStringLiteral("SELECT * FROM SPPREP ORDER BY IDP"), {}},
            {QStringLiteral("SELECT * FROM SPTIPZ ORDER BY IDZ"), {}},
            {QStringLiteral("SELECT * FROM SPGRUP ORDER BY IDG"), {}},
            {QStringLiteral("SELECT * FROM SPPRED ORDER BY IDD"), {}},
            {QStringLiteral("SELECT * FROM SPNAGR ORDER BY IDN"), {}},
            {QStringLiteral("SELECT * FROM UROKI WHERE DAT >= ? AND DAT <= ? ORDER BY ID"),
             {from, to}},
            {QStringLiteral("SELECT * FROM sqlite_sequence ORDER BY name"), {}},
        };
        for (const auto& [sql, params] : queries) {
            std::unique_ptr<Recordset> rs = gDatabase->openRecordset(sql, params);
            if (!rs) return {QStringLiteral("failed: ") + sql};
            out << sql;
            for (; !rs->eof(); rs->moveNext()) {
                QStringList cells;
                for (int i = 0; i < rs->fieldCount(); ++i) {
                    const QVariant v = rs->value(i);
                    cells << (v.isNull() ? QStringLiteral("∅")
                                         : QString::fromLatin1(v.typeName()) + QLatin1Char(':') +
                                               v.toString());
                }
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out;
    }
};

// One way of writing the period's lessons, timed on the working copy without them, the
// working copy put back between two runs. False with the reason when it fails.
using WritePeriod = std::function<bool(const SchedulePeriod&, QString* why)>;

bool programLessonsFromSchedule(const SchedulePeriod& p, QString* why);
bool handLessonsFromSchedule(const SchedulePeriod& p, QString* why);

// The first row where two states of the working copy differ, empty when none does.
QString firstDifference(const QStringList& program, const QStringList& floor) {
    for (qsizetype i = 0; i < std::max(program.size(), floor.size()); ++i)
        if (program.value(i) != floor.value(i))
            return QStringLiteral("row %1: the program wrote \"%2\", the floor \"%3\"")
                .arg(i)
                .arg(program.value(i), floor.value(i));
    return QString();
}

// The program's runs against its floor's, in pairs: each run of the program has a run of
// the floor beside it, the order turned each time, both from the same working copy put
// back between them. The repetition's time is the program's; "floor_ms" is the floor's
// per run and "x_floor" the program's time over the floor's, both from the same
// repetition: they meet the same machine at the same moment, so that neither a slow
// minute nor the process (its memory, its copy of the files) moves one without the
// other. Before its first run the floor's result is compared with the program's row by
// row (once per size and period in a run), and nothing is timed unless they agree.
void runScheduleAgainstFloor(benchmark::State& state, bool wholeYear) {
    SchedulePeriod p;
    if (!p.make(int(state.range(0)), wholeYear))
        return state.SkipWithError("no college database or schedule file");
    static QSet<QString> agreed;
    const QString checked = QStringLiteral("%1 %2").arg(state.range(0)).arg(int(wholeYear));
    if (!agreed.contains(checked)) {
        QString why;
        if (!programLessonsFromSchedule(p, &why))
            return state.SkipWithError(why.toStdString().c_str());
        const QStringList program = p.merged();
        if (!p.reset()) return state.SkipWithError("the working copy was not put back");
        if (!handLessonsFromSchedule(p, &why))
            return state.SkipWithError(why.toStdString().c_str());
        const QString difference = firstDifference(program, p.merged());
        if (!difference.isEmpty())
            return state.SkipWithError(
                ("the floor does not write what the program writes: " + difference.toStdString())
                    .c_str());
        if (!p.reset()) return state.SkipWithError("the working copy was not put back");
        agreed.insert(checked);
    }
    StatementMeter meter;
    qint64 added = 0;
    double programSeconds = 0, floorSeconds = 0;
    bool floorFirst = false;
    // One timed write from the working copy, put back after it; the added lessons counted.
    auto timed = [&](const WritePeriod& write, bool program, double* seconds) {
        QString why;
        if (program) meter.start();
        QElapsedTimer clock;
        clock.start();
        const bool ok = write(p, &why);
        *seconds = double(clock.nsecsElapsed()) / 1e9;
        if (program) meter.stop();
        if (!ok) {
            state.SkipWithError(why.toStdString().c_str());
            return false;
        }
        if (p.periodLessons() != p.lessons) {
            state.SkipWithError(program ? "not every lesson was written"
                                        : "the floor did not write every lesson");
            return false;
        }
        added = p.lessons;
        if (!p.reset()) {
            state.SkipWithError("the working copy was not put back");
            return false;
        }
        return true;
    };
    for (auto _ : state) {
        double program = 0, floor = 0;
        const bool ok = floorFirst ? timed(handLessonsFromSchedule, false, &floor) &&
                                         timed(programLessonsFromSchedule, true, &program)
                                   : timed(programLessonsFromSchedule, true, &program) &&
                                         timed(handLessonsFromSchedule, false, &floor);
        if (!ok) return;
        floorFirst = !floorFirst;
        state.SetIterationTime(program);
        programSeconds += program;
        floorSeconds += floor;
    }
    meter.report(state);
    state.counters["lessons"] = double(added);
    state.counters["floor_ms"] = floorSeconds * 1000 / double(state.iterations());
    state.counters["x_floor"] = floorSeconds > 0 ? programSeconds / floorSeconds : 0;
}

// The program: the file read once for the period, then merged.
bool programLessonsFromSchedule(const SchedulePeriod& p, QString* why) {
    DbError err;
    const std::unique_ptr<LessonsSource> src = LessonsSource::open(p.source, p.from, p.to, &err);
    if (!src) {
        *why = err.text();
        return false;
    }
    const LessonsMergeResult r = MergeLessons(gDatabase.get(), *src, p.from, p.to);
    if (!r.ok) *why = LessonsMergeFailureText(r);
    return r.ok;
}

// The floor: the file attached to the working database; each of its teachers (by name,
// the first working one), groups (by their speciality, course and name) and subjects
// matched to the working row, and the loads the period takes (those of its lessons and
// those whose dates meet it) to the working load of their teacher, group, subject and
// subgroup; a load without one added, in the program's order (by its link, then its key),
// and linked by the program's rule (a load without a link 0, a head to itself, the others
// to their head); then the period's lessons of no timetable project read with the working
// keys into a table of the connection's own, in date order, and inserted from it; in one
// transaction. The working loads are looked up by key in a table made of them (the first
// load of each key), with the loads added to it. The directory rows the file holds as
// the working copy does are left as they are, as the program leaves them.
bool handLessonsFromSchedule(const SchedulePeriod& p, QString* why) {
    Database* db = gDatabase.get();
    if (!db->execute(QStringLiteral("ATTACH DATABASE ? AS src"), {p.source})) {
        *why = db->lastError().text();
        return false;
    }
    const QVariantList period{p.from, p.to};
    // The working load of a source load's teacher, group, subject and subgroup.
    const QString workingLoad = QStringLiteral(
        "(SELECT wl.idn FROM wl WHERE wl.idp = ml.idp AND wl.idg = ml.idg AND wl.idd = ml.idd "
        "AND wl.idgg = ml.idgg)");
    const HandStatements statements = {
        {QStringLiteral("CREATE TEMP TABLE mp (sid INTEGER PRIMARY KEY, wid INTEGER)"), {}},
        {QStringLiteral("INSERT INTO mp SELECT s.IDP, (SELECT w.IDP FROM main.SPPREP w WHERE "
                        "w.FAMIO = s.FAMIO ORDER BY w.IDP LIMIT 1) FROM src.SPPREP s"),
         {}},
        {QStringLiteral("CREATE TEMP TABLE mg (sid INTEGER PRIMARY KEY, wid INTEGER)"), {}},
        {QStringLiteral("INSERT INTO mg SELECT s.IDG, (SELECT w.IDG FROM main.SPGRUP w JOIN "
                        "main.SPOTD wo ON wo.IDO = w.IDO WHERE wo.SOKR = so.SOKR AND wo.NAIM = "
                        "so.NAIM AND w.KURS = s.KURS AND w.NAIM = s.NAIM ORDER BY w.IDG LIMIT 1) "
                        "FROM src.SPGRUP s JOIN src.SPOTD so ON so.IDO = s.IDO"),
         {}},
        {QStringLiteral("CREATE TEMP TABLE md (sid INTEGER PRIMARY KEY, wid INTEGER)"), {}},
        {QStringLiteral("INSERT INTO md SELECT s.IDD, (SELECT w.IDD FROM main.SPPRED w WHERE "
                        "w.NAIM = s.NAIM ORDER BY w.IDD LIMIT 1) FROM src.SPPRED s"),
         {}},
        {QStringLiteral("CREATE TEMP TABLE ml (sid INTEGER PRIMARY KEY, idp INTEGER, idg "
                        "INTEGER, idd INTEGER, idgg INTEGER, link INTEGER, wid INTEGER)"),
         {}},
        {QStringLiteral("INSERT INTO ml SELECT s.IDN, mp.wid, mg.wid, md.wid, coalesce(s.IDGG, "
                        "0), coalesce(s.IDNN, 0), NULL FROM src.SPNAGR s JOIN mp ON mp.sid = "
                        "s.IDP JOIN mg ON mg.sid = s.IDG JOIN md ON md.sid = s.IDD WHERE s.IDN IN "
                        "(SELECT IDN FROM src.UROKI WHERE DAT >= ?1 AND DAT <= ?2 AND "
                        "coalesce(IDR, 0) = 0) OR (s.DATNN <= ?2 AND s.DATKK >= ?1)"),
         period},
        // The working loads by teacher, group, subject and subgroup, the first of each.
        {QStringLiteral("CREATE TEMP TABLE wl (idp INTEGER, idg INTEGER, idd INTEGER, idgg "
                        "INTEGER, idn INTEGER)"),
         {}},
        {QStringLiteral("INSERT INTO wl SELECT IDP, IDG, IDD, coalesce(IDGG, 0), min(IDN) FROM "
                        "main.SPNAGR GROUP BY IDP, IDG, IDD, coalesce(IDGG, 0)"),
         {}},
        {QStringLiteral("CREATE INDEX temp.wlk ON wl (idp, idg, idd, idgg)"), {}},
        {QStringLiteral("UPDATE ml SET wid = ") + workingLoad, {}},
        {QStringLiteral("CREATE INDEX temp.mlw ON ml (wid)"), {}},
        // The loads the working copy lacks, each key once, in the program's order, with the
        // values of the key's last load (the program adds the first and writes the others
        // over it).
        {QStringLiteral("INSERT INTO main.SPNAGR (IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK, "
                        "MEMO) SELECT ml.idp, ml.idg, ml.idd, s.IDGG, l.CHSEM, l.DATNN, l.DATKK, "
                        "l.MEMO FROM ml JOIN src.SPNAGR s ON s.IDN = ml.sid JOIN src.SPNAGR l ON "
                        "l.IDN = (SELECT o.sid FROM ml o WHERE o.wid IS NULL AND o.idp = ml.idp "
                        "AND o.idg = ml.idg AND o.idd = ml.idd AND o.idgg = ml.idgg ORDER BY "
                        "o.link DESC, o.sid DESC LIMIT 1) WHERE ml.wid IS NULL AND NOT EXISTS "
                        "(SELECT 1 FROM ml o WHERE o.wid IS NULL AND o.idp = ml.idp AND o.idg = "
                        "ml.idg AND o.idd = ml.idd AND o.idgg = ml.idgg AND (o.link < ml.link OR "
                        "o.link = ml.link AND o.sid < ml.sid)) ORDER BY ml.link, ml.sid"),
         {}},
        {QStringLiteral("INSERT INTO wl SELECT IDP, IDG, IDD, coalesce(IDGG, 0), IDN FROM "
                        "main.SPNAGR WHERE IDN > ?"),
         {p.lastLoad}},
        {QStringLiteral("UPDATE ml SET wid = ") + workingLoad +
             QStringLiteral(" WHERE wid IS NULL"),
         {}},
        {QStringLiteral("UPDATE main.SPNAGR SET IDNN = (SELECT CASE WHEN ml.link = 0 THEN 0 WHEN "
                        "ml.link = ml.sid THEN ml.wid ELSE (SELECT h.wid FROM ml h WHERE h.sid = "
                        "ml.link) END FROM ml WHERE ml.wid = main.SPNAGR.IDN ORDER BY ml.link "
                        "DESC, ml.sid DESC LIMIT 1) WHERE IDN > ?"),
         {p.lastLoad}},
        // The period's lessons with their working keys, in date order, then written.
        {QStringLiteral("CREATE TEMP TABLE lu AS SELECT u.DAT, u.UR, mp.wid p, mg.wid g, md.wid "
                        "d, u.IDGG, ml.wid n, u.ZP, u.MORE, u.HAND FROM src.UROKI u JOIN mp ON "
                        "mp.sid = u.IDP JOIN mg ON "
                        "mg.sid = u.IDG JOIN md ON md.sid = u.IDD JOIN ml ON ml.sid = u.IDN WHERE "
                        "u.DAT >= ? AND u.DAT <= ? AND coalesce(u.IDR, 0) = 0 ORDER BY u.DAT, "
                        "u.rowid"),
         period},
        {QStringLiteral(
             "INSERT OR FAIL INTO main.UROKI (DAT, UR, IDP, IDG, IDD, IDGG, IDN, IDR, ZP, MORE, "
             "HAND) SELECT DAT, UR, p, g, d, IDGG, n, 0, ZP, MORE, HAND FROM lu ORDER BY rowid"),
         {}},
    };
    bool ok = true;
    {
        Transaction tx(db);
        ok = tx.active();
        for (const auto& [sql, params] : statements) {
            ok = ok && db->execute(sql, params);
            if (!ok && why->isEmpty()) *why = db->lastError().text() + QStringLiteral(": ") + sql;
        }
        for (const char* t : {"mp", "mg", "md", "ml", "wl", "lu"})
            ok = ok && db->execute(QStringLiteral("DROP TABLE temp.") + QLatin1String(t));
        ok = ok && tx.commit();
    }
    if (!ok && why->isEmpty()) *why = db->lastError().text();
    return db->execute(QStringLiteral("DETACH DATABASE src")) && ok;
}

// Pairs of runs (the program's and its floor's) that make one repetition: a month at 1x
// takes about a third of a second, at 5x about two, the study year at 1x about three.
constexpr int kMonthRuns1x = 6;
constexpr int kMonthRuns5x = 4;
constexpr int kYearRuns = 2;

void BM_LessonsMonthFromSchedule(benchmark::State& state) { runScheduleAgainstFloor(state, false); }
BENCHMARK(BM_LessonsMonthFromSchedule)
    ->ArgName("x")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Args({1})
    ->Iterations(kMonthRuns1x);
BENCHMARK(BM_LessonsMonthFromSchedule)
    ->ArgName("x")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Args({5})
    ->Iterations(kMonthRuns5x);

// The whole study year at 1x (at 5x its lessons pass the readers' limits).
void BM_LessonsYearFromSchedule(benchmark::State& state) { runScheduleAgainstFloor(state, true); }
BENCHMARK(BM_LessonsYearFromSchedule)
    ->ArgName("x")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kYearRuns);

// ---- the lessons import as the user runs it ----

// Pages the process holds in memory now.
qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

struct StartedImport {
    bool finished = false;
    bool imported = false;  // "Импорт успешно завершен."; else the period was refused
    qint64 lessons = 0;    // in the working file's period afterwards
    qint64 peakBytes = 0;  // resident, above the process with its working file open
    double seconds = 0;
};

// The import in a process of its own: the working file opened, the window opened on the
// source (on 20 March 2023), the period chosen, OK pressed.
StartedImport runStarted(const QString& working, const QString& source, const QDate& from,
                         const QDate& to) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        StartedImport run;
        DbError err;
        gDatabase = Database::open(working, true, &err);
        const qint64 idle = residentBytes();
        QElapsedTimer clock;
        clock.start();
        if (gDatabase) {
            PromptScript script;
            script.answerText(source);
            auto* w = new Form1;
            if (w->Form_Load(QDate(2023, 3, 20))) {
                w->Dat1->setDate(from);
                w->Dat2->setDate(to);
                w->OKButton->click();
                run.imported = script.texts().last() == QStringLiteral("Импорт успешно завершен.");
                run.finished = true;
            }
            delete w;
        }
        run.seconds = double(clock.nsecsElapsed()) / 1e9;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        run.peakBytes = qint64(usage.ru_maxrss) * 1024 - idle;
        if (gDatabase)
            run.lessons = ValKey(gDatabase->scalar(
                QStringLiteral("SELECT count(*) FROM UROKI WHERE DAT >= ? AND DAT <= ?"),
                {from, to}));
        const ssize_t written = write(fds[1], &run, sizeof run);
        _exit(written == sizeof run ? 0 : 1);
    }
    close(fds[1]);
    StartedImport run;
    const ssize_t got = read(fds[0], &run, sizeof run);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof run || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return run;
}

// March of the last study year (months 1) or the whole year (10), from the college's
// schedule into a working copy of the college without the period's lessons. The time is
// the started process's, from the window's opening to OK's end; "peak_MB" its resident
// peak above itself with the working file open; "lessons" those imported ("refused" 1
// when the period was refused).
void BM_LessonsImportStarted(benchmark::State& state) {
    const int scale = int(state.range(0));
    const QDate from = state.range(1) == 1 ? kMarch : QDate(2022, 9, 1);
    const QDate to = state.range(1) == 1 ? kMarchEnd : QDate(2023, 6, 30);
    const QString source = CollegeSchedulePath(scale);
    if (source.isEmpty()) return state.SkipWithError("no schedule file");
    CollegeDatabase college(scale, false);
    if (!college.ok()) return state.SkipWithError("no college database");
    auto removePeriod = [&] {
        DbError err;
        std::unique_ptr<Database> db = Database::open(college.path(), true, &err);
        return db && db->execute(QStringLiteral("DELETE FROM UROKI WHERE DAT >= ? AND DAT <= ?"),
                                 {from, to});
    };
    StartedImport last;
    double peak = 0;
    for (auto _ : state) {
        if (!removePeriod()) return state.SkipWithError("the working copy did not open");
        last = runStarted(college.path(), source, from, to);
        if (!last.finished) return state.SkipWithError("the import did not run to its end");
        state.SetIterationTime(last.seconds);
        peak = std::max(peak, double(last.peakBytes) / (1024 * 1024));
    }
    state.counters["peak_MB"] = peak;
    state.counters["lessons"] = double(last.lessons);
    state.counters["refused"] = last.imported ? 0 : 1;
}
BENCHMARK(BM_LessonsImportStarted)
    ->ArgNames({"x", "months"})
    ->ArgsProduct({{1, 5}, {1, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
