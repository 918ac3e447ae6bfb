// Filling a directory list from a large database: the students of one big group, and
// a teacher's teaching load with many linked loads.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QTreeWidget>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "db/SharedState.h"
#include "directories/DirectoryKinds.h"
#include "directories/frmSPRAV.h"

namespace {

// Each fill inserts this many rows, so both lists rebuild over 2,000 students or 2,000 loads.
constexpr int kRows = 2000;

const QStringList kSurnames = {
    "Иванов",  "Смирнов", "Кузнецов", "Попов",    "Васильев", "Петров",  "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов",  "Волков",   "Алексеев", "Лебедев", "Семёнов", "Егоров",
    "Павлов",  "Козлов",  "Степанов", "Николаев", "Орлов",    "Андреев", "Макаров", "Никитин"};
// Names advance every third row and patronymics every seventh, so the full names keep changing
// across the 2,000 rows. For example, row 7 takes kSurnames[7], kNames[2] and kPatronymics[1].
const QStringList kNames = {"Александр", "Дмитрий", "Максим", "Сергей", "Андрей", "Алексей",
                            "Артём",     "Илья",    "Кирилл", "Михаил", "Никита", "Матвей"};
const QStringList kPatronymics = {"Александрович", "Дмитриевич", "Сергеевич", "Андреевич",
                                  "Алексеевич",    "Иванович",   "Петрович",  "Николаевич"};

// Puts all students in one group (IDG 1) inside one transaction. Only the student inserts are
// checked: the first one that fails returns false before the commit. The department and group
// inserts go unchecked.
bool fillStudents() {
    Transaction tx(gDatabase.get());
    Database& db = *gDatabase;
    db.execute(QStringLiteral(
        "INSERT INTO SPOTD (SOKR, KOD, NAIM) VALUES ('П', '090305', 'Программирование')"));
    db.execute(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM, KURS) VALUES (1, 'П 11', 1)"));
    // Row 10, for example, gets IDGG 1, birth date 2005-01-11, POL true and the surname
    // "Морозова". Every fifth row gets a two-line MEMO.
    for (int i = 0; i < kRows; ++i) {
        const bool ok = db.execute(
            QStringLiteral(
                "INSERT INTO SPSTUD (IDG, IDGG, D_R, DOC, POL, FAM, IM, OTCH, MEMO, ADR, TEL) "
                "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {i % 3, QDate(2005, 1, 1).addDays(i % 700),
             QStringLiteral("Паспорт 45 %1").arg(100000 + i), i % 2 == 0,
             kSurnames[i % kSurnames.size()] + (i % 2 ? QString() : QStringLiteral("а")),
             kNames[(i / 3) % kNames.size()], kPatronymics[(i / 7) % kPatronymics.size()],
             i % 5 == 0 ? QStringLiteral("староста\r\nгруппы") : QString(),
             QStringLiteral("г. Энск, ул. Садовая, д. %1").arg(i % 90),
             QStringLiteral("+7 900 %1").arg(i)});
        if (!ok) return false;
    }
    return tx.commit();
}

bool fillLoads() {
    Transaction tx(gDatabase.get());
    Database& db = *gDatabase;
    db.execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Иванов И.И.')"));
    db.execute(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES ('Математика')"));
    // Creates 40 groups named "Г 00" to "Г 39", with the number padded to two digits.
    for (int g = 0; g < 40; ++g)
        db.execute(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM, KURS) VALUES (1, ?, 1)"),
                   {QStringLiteral("Г %1").arg(g, 2, 10, QLatin1Char('0'))});
    for (int i = 0; i < kRows; ++i) {
        // Every other load is linked, three loads to a link.
        const int link = i % 2 ? 0 : 1 + i / 6;
        const bool ok = db.execute(
            QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, CHSEM, DATNN, DATKK, IDGG, IDNN) "
                           "VALUES (1, ?, 1, ?, ?, ?, 0, ?)"),
            {1 + i % 40, 32 + i % 50, QDate(2022, 9, 1), QDate(2022, 12, 28), link});
        if (!ok) return false;
    }
    return tx.commit();
}

// The scratch database must stay alive through the whole loop, since the window reads from it.
// Only ref() is timed; the first build in Form_Activate happens before the loop.
void fillList(benchmark::State& state, DirectoryKind kind, bool (*fill)()) {
    ScratchDatabase database;
    if (!database.ok() || !fill()) {
        state.SkipWithError("no database");
        return;
    }
    gSprKind = kind;
    auto* w = new frmSPRAV;
    w->Form_Activate();  // chooses the first teacher or group and builds once
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        w->ref();
        meter.stop();
    }
    meter.report(state);
    // Rows left by the last rebuild.
    state.counters["rows"] = w->Спр->topLevelItemCount();
    delete w;
}

void BM_StudentsList2000(benchmark::State& state) { fillList(state, kKindStudents, fillStudents); }
BENCHMARK(BM_StudentsList2000)->Unit(benchmark::kMillisecond);

void BM_TeachingLoadList2000(benchmark::State& state) { fillList(state, kKindNagr, fillLoads); }
BENCHMARK(BM_TeachingLoadList2000)->Unit(benchmark::kMillisecond);

}  // namespace
