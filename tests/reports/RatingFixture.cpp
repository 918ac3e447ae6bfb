#include "reports/RatingFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

void run(const QString& sql, const QVariantList& params = {}) {
    ASSERT_TRUE(gDatabase->execute(sql, params))
        << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
}

void student(int id, int group, const char* surname, bool expelled = false) {
    run(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, prikazOtch) VALUES (?, ?, ?, ?)"),
        {id, group, QString::fromUtf8(surname),
         expelled ? QStringLiteral("Приказ 12-к") : QString(QLatin1String(""))});
}

// A grade: kind 0 monthly, 1 final, 2 a lesson grade.
void grade(int studentId, int mark, const QDate& date, int kind = 0) {
    run(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, 1, ?, ?, ?, ?)"),
        {studentId, mark, date, kind == 1 ? -1 : 0, kind == 2 ? -1 : 0});
}

void lessons(int group, const QVariant& subgroup, const QDate& date, int count) {
    for (int i = 0; i < count; ++i)
        run(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, 1)"),
            {date, 1 + i % 6, group, subgroup});
}

void absence(int studentId, const QDate& date, int excused, int unexcused) {
    run(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, ?, ?, ?, 1, 1)"),
        {studentId, excused, unexcused, date});
}

QDate sep(int day) { return QDate(2023, 9, day); }

void fill() {
    Transaction tx(gDatabase.get());
    run(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES (?, 2)"), {kFixtureWorkDate});
    run(
        QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
                       "(1, '09.02.07', 'П', 'Программирование'), "
                       "(2, '38.02.01', 'Э', 'Экономика'), (3, '40.02.01', 'Пр', 'Право')"));
    run(
        QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM, KURS) VALUES "
                       "(1, 1, 'П-11', 1), (2, 1, 'П-21', 2), (3, 2, 'Э-11', 1)"));
    student(1, 1, "Аксенов");
    student(2, 1, "Белова");
    student(3, 1, "Вершинин");
    student(4, 1, "Голубев", true);
    student(5, 2, "Данилова");
    student(6, 2, "Ершов");
    student(7, 3, "Жукова");
    student(8, 3, "Зайцев");
    student(9, 3, "Ильина");

    // Monthly grades of September.
    grade(1, 5, sep(5));
    grade(1, 4, sep(10));
    grade(2, 3, sep(12));
    grade(2, 5, sep(13));
    grade(3, 2, sep(14));
    grade(3, 4, sep(15));
    grade(4, 2, sep(16));      // expelled: counts nowhere
    grade(1, 5, kFixtureEnd);  // on the end date: outside the period
    grade(2, 1, sep(20));      // "Зачет": counts nowhere
    grade(1, 2, sep(20), 2);   // a lesson grade
    grade(5, 5, sep(6));
    grade(5, 5, sep(7));
    grade(6, 4, sep(8));
    grade(7, 3, sep(9));
    grade(7, 3, sep(11));
    grade(8, 2, sep(12));

    // Final grades; the window for 15.09.2023 and 01.09.2023 is 01.09.2023–31.08.2024.
    grade(1, 5, QDate(2024, 8, 31), 1);  // the window's last day counts
    grade(2, 2, QDate(2024, 9, 1), 1);   // the day after does not
    grade(5, 4, QDate(2023, 9, 1), 1);
    grade(7, 1, QDate(2023, 12, 25), 1);
    grade(8, 3, QDate(2024, 1, 15), 1);

    // Lessons: the whole group (empty or 0) and subgroup 1 count, subgroup 2 does not.
    lessons(1, QVariant(), sep(4), 5);
    lessons(1, 0, sep(5), 5);
    lessons(1, 1, sep(6), 3);
    lessons(1, 2, sep(6), 4);
    lessons(1, 0, kFixtureEnd, 1);
    lessons(1, 0, QDate(2023, 8, 31), 1);
    lessons(2, QVariant(), sep(4), 5);
    lessons(3, 0, sep(7), 8);

    absence(1, sep(4), 2, 0);
    absence(2, sep(5), 0, 2);
    absence(2, sep(6), 0, 2);
    absence(3, sep(7), 2, 2);
    absence(4, sep(7), 0, 6);  // expelled
    absence(1, kFixtureEnd, 0, 2);
    absence(5, sep(8), 0, 2);
    absence(7, sep(8), 4, 0);
    absence(8, sep(9), 0, 4);
    ASSERT_TRUE(tx.commit());
}

// Made once per test build and copied for each test (every test runs in a process of
// its own, and making a database under the sanitizers takes seconds). Keyed by the
// test program's time stamp; written under a temporary name, then renamed.
QString prototype() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QDir cacheDir(exe.absolutePath() + QStringLiteral("/test-cache"));
    const QString cached = cacheDir.filePath(QStringLiteral("rating-%1-%2.mdb")
                                                 .arg(exe.fileName())
                                                 .arg(exe.lastModified().toMSecsSinceEpoch()));
    if (QFileInfo::exists(cached)) return cached;
    const QString made = OpenEmptyDatabase(QStringLiteral("rating-prototype.mdb"));
    if (!gDatabase) return QString();
    fill();
    CloseTestDatabase();
    if (testing::Test::HasFatalFailure()) return QString();
    QDir().mkpath(cacheDir.path());
    const QString part =
        cached + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    if (QFile::copy(made, part) && std::rename(QFile::encodeName(part).constData(),
                                               QFile::encodeName(cached).constData()) == 0)
        return cached;
    QFile::remove(part);
    return made;
}

}  // namespace

void OpenRatingFixture() {
    CloseTestDatabase();
    const QString proto = prototype();
    ASSERT_FALSE(proto.isEmpty());
    const QString path = TestFile(QStringLiteral("rating.mdb"));
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(proto, path));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbError err;
    gDatabase = Database::open(path, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
}

RatingQuery FixtureMonthQuery() {
    RatingQuery q;
    q.periodStart = kFixtureStart;
    q.periodEnd = kFixtureEnd;
    q.gradeKind = RatingGradeKind::Month;
    return q;
}

RatingQuery FixtureFinalQuery() {
    RatingQuery q = FixtureMonthQuery();
    q.gradeKind = RatingGradeKind::Final;
    FinalGradeWindow(kFixtureWorkDate, kFixtureStart, &q.finalStart, &q.finalEnd);
    return q;
}

QString RowText(const RatingRow& row) {
    QStringList cells;
    for (int c = 2; c <= kFinalPlaceColumn; ++c) cells << RatingCellText(c, row.value(c));
    return row.name + QStringLiteral(": ") + cells.join(QLatin1Char('|'));
}

QStringList RowTexts(const QList<RatingRow>& rows) {
    QStringList texts;
    for (const RatingRow& row : rows) texts << RowText(row);
    return texts;
}

RatingMainWindowTest::RatingMainWindowTest() = default;
RatingMainWindowTest::~RatingMainWindowTest() = default;

void RatingMainWindowTest::SetUp() {
    gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
    gAskWorkDate = false;
    OpenRatingFixture();
    gDbReady = true;
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"), QStringLiteral("01.09.2023"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"), QStringLiteral("01.10.2023"));
    main_ = std::make_unique<frmMain>();
    main_->show();
    gWorkDate = kFixtureWorkDate;
}

void RatingMainWindowTest::TearDown() {
    if (main_) main_->close();
    main_.reset();
    CloseTestDatabase();
    gDbReady = false;
    ProcessEvents();
}
