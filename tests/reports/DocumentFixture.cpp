#include "reports/DocumentFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

void run(const QString& sql, const QVariantList& params = {}) {
    ASSERT_TRUE(gDatabase->execute(sql, params))
        << sql.toStdString() << ": " << gDatabase->lastError().description.toStdString();
}

QDate sep(int day) { return QDate(2023, 9, day); }

void student(int id, int group, const char* fam, const char* im, const QVariant& otch,
             bool expelled = false) {
    run(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, IM, OTCH, prikazOtch) VALUES (?, ?, ?, "
                       "?, ?, ?)"),
        {id, group, QString::fromUtf8(fam), QString::fromUtf8(im), otch,
         expelled ? QStringLiteral("Приказ 7-к") : QString(QLatin1String(""))});
}

void lesson(int group, int subject, const QDate& day, int number) {
    run(QStringLiteral(
            "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD, IDP) VALUES (?, ?, ?, 0, ?, ?)"),
        {day, number, group, subject, subject});
}

void absence(int studentId, int subject, const QDate& day, int excused, int unexcused) {
    run(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, ?, ?, ?, 1, ?)"),
        {studentId, excused, unexcused, day, subject});
}

// kind 0: a lesson grade; 1: the monthly grade; 2: the final grade.
void grade(int studentId, int subject, int mark, const QDate& day, int kind) {
    run(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, ?, ?, ?, ?, ?)"),
        {studentId, subject, mark, day, kind == 2 ? -1 : 0, kind == 0 ? -1 : 0});
}

void fill() {
    Transaction tx(gDatabase.get());
    run(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES (?, 2)"), {sep(15)});
    run(
        QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
                       "(1, '09.02.07', 'П', 'Программирование'), "
                       "(2, '38.02.01', 'Э', 'Экономика'), (3, '40.02.01', 'Пр', 'Право')"));
    run(
        QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM, KURS) VALUES "
                       "(1, 1, 'П-11', 1), (2, 1, 'П-21', 2), (3, 2, 'Э-11', 1)"));
    run(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Математика'), (2, 'Физика')"));
    run(
        QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Петров П.П.'), "
                       "(2, 'Сидорова А.А.'), (3, 'Орлов И.И.')"));
    // Physics passes to another teacher in January.
    run(
        QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, DATNN, DATKK) VALUES "
                       "(1, 1, 1, '2023-09-01', '2024-06-30'), (3, 1, 2, '2024-01-01', "
                       "'2024-06-30'), (2, 1, 2, '2023-09-01', '2023-12-31')"));

    student(1, 1, "Аксенов", "Иван", QStringLiteral("Петрович"));
    student(2, 1, "Белова", "Анна", QVariant());
    student(3, 1, "Вершинин", "Олег", QStringLiteral("Ильич"));
    student(4, 1, "Голубев", "Петр", QVariant(), true);
    student(5, 2, "Данилова", "Ева", QVariant());
    student(6, 2, "Ершов", "Лев", QVariant());
    student(7, 3, "Жукова", "Мария", QVariant());

    // Lessons of September: mathematics on the 4th, 6th and 11th, physics on the 5th
    // and 12th.
    for (int day : {4, 6, 11}) lesson(1, kMaths, sep(day), 1);
    for (int day : {5, 12}) lesson(1, kPhysics, sep(day), 2);

    absence(1, kMaths, sep(4), 2, 0);
    absence(1, kMaths, sep(11), 0, 2);
    absence(1, kMaths, QDate(2023, 10, 2), 0, 2);  // October: the final report only
    absence(2, kPhysics, sep(5), 0, 2);
    absence(2, kMaths, sep(6), 0, 2);
    absence(3, kPhysics, sep(12), 2, 2);
    absence(4, kMaths, sep(4), 0, 4);  // expelled: counts nowhere
    absence(5, kMaths, sep(4), 0, 2);  // "П-21"

    // Lesson grades of mathematics; the 7th has no lesson.
    grade(1, kMaths, 5, sep(4), 0);
    grade(1, kMaths, 4, sep(6), 0);
    grade(2, kMaths, 3, sep(4), 0);
    grade(2, kMaths, 2, sep(11), 0);
    grade(3, kMaths, 5, sep(6), 0);
    grade(3, kMaths, 4, sep(7), 0);
    // Monthly grades of September.
    grade(1, kMaths, 5, sep(30), 1);
    grade(2, kMaths, 3, sep(30), 1);
    grade(3, kMaths, 4, sep(30), 1);
    grade(1, kPhysics, 4, sep(30), 1);
    grade(2, kPhysics, 2, sep(30), 1);
    grade(3, kPhysics, 1, sep(30), 1);  // "Зачет"
    grade(4, kMaths, 2, sep(30), 1);    // expelled
    grade(5, kMaths, 5, sep(30), 1);
    grade(6, kMaths, 4, sep(30), 1);
    // Final grades of the study period; one after it.
    grade(1, kMaths, 5, QDate(2024, 6, 20), 2);
    grade(1, kPhysics, 5, QDate(2024, 6, 20), 2);
    grade(2, kMaths, 4, QDate(2024, 6, 20), 2);
    grade(2, kPhysics, 3, QDate(2024, 6, 20), 2);
    grade(3, kMaths, 2, QDate(2024, 6, 20), 2);
    grade(3, kPhysics, 4, QDate(2024, 6, 20), 2);
    grade(1, kMaths, 2, QDate(2024, 7, 5), 2);
    ASSERT_TRUE(tx.commit());
}

// Made once per test build and copied for each test (each test runs in a process of
// its own, and making a database under the sanitizers takes seconds).
QString prototype() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QDir cacheDir(exe.absolutePath() + QStringLiteral("/test-cache"));
    const QString cached = cacheDir.filePath(QStringLiteral("documents-%1-%2.mdb")
                                                 .arg(exe.fileName())
                                                 .arg(exe.lastModified().toMSecsSinceEpoch()));
    if (QFileInfo::exists(cached)) return cached;
    const QString made = OpenEmptyDatabase(QStringLiteral("documents-prototype.mdb"));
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

void OpenDocumentFixture() {
    CloseTestDatabase();
    const QString source = prototype();
    ASSERT_FALSE(source.isEmpty());
    const QString copy = TestFile(QStringLiteral("documents.mdb"));
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(source, copy));
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DbError err;
    gDatabase = Database::open(copy, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
    gUseSchedule = true;
    gHoursPerLesson = 2;
    gPeriodStart = kStudyStart;
    gPeriodEnd = kStudyEnd;
    Options options = CurrentOptions();
    options.instName = QStringLiteral("Колледж связи");
    ApplyOptions(options, true);
    gSchoolMode = 0;
}
