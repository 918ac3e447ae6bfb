// Printed figures of the truancy report and the final report, read from the PDF as its
// reader sees it and compared with a plain recount of the fixture's rows.
#include <gtest/gtest.h>

#include <QMap>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "reports/DocumentFixture.h"
#include "reports/Documents.h"
#include "reports/RatingEngine.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

class PrintedFigures : public testing::Test {
protected:
    void SetUp() override {
        OpenDocumentFixture();
        ASSERT_TRUE(gDatabase);
    }
    void TearDown() override { ResetSharedState(); }

    static DocumentRequest request(DocumentKind kind) { return FixtureRequest(kind); }
};

const QString kStudying = QStringLiteral("coalesce(s.prikazOtch, '') = ''");

// "Астрономия" (4) is taught only by subgroup loads: subgroup 1 by teacher 4, subgroup
// 2 by teacher 5.
void astronomy(const QString& teacher4, const QString& teacher5) {
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (4, 'Астрономия')"));
    Exec(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (4, ?), (5, ?)"),
         {teacher4, teacher5});
    Exec(
        QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, IDGG, DATNN, DATKK) VALUES "
                       "(4, 1, 4, 1, '2023-09-01', '2024-06-30'), "
                       "(5, 1, 4, 2, '2023-09-01', '2024-06-30')"));
}

void unexcused(int student, int day, int hours, const QVariant& subgroup) {
    Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD, IDDG) VALUES "
                        "(?, 0, ?, ?, 3, 4, ?)"),
         {student, hours, QDate(2023, 9, day), subgroup});
}

// The unexcused hours of September of the group's studying students, per teacher key
// of the load that teaches the absence's subgroup (the student's own when the absence
// names none), 0 for hours no load teaches.
QMap<qint64, qint64> recountTruancy() {
    QMap<qint64, qint64> hours;
    auto rs = gDatabase->openRecordset(
        QStringLiteral(
            "SELECT coalesce((SELECT n.IDP FROM SPNAGR n WHERE n.IDG = s.IDG AND n.IDD = p.IDD "
            "AND coalesce(n.IDGG, 0) IN (0, coalesce(nullif(p.IDDG, 0), s.IDGG, 0)) "
            "ORDER BY coalesce(n.IDGG, 0) DESC LIMIT 1), 0), sum(p.nuv) "
            "FROM POS p JOIN SPSTUD s ON s.ID = p.ID WHERE s.IDG = 1 AND p.IDD = 4 "
            "AND p.dat >= '2023-09-01' AND p.dat < '2023-10-01' AND ") +
        kStudying + QStringLiteral(" GROUP BY 1"));
    EXPECT_TRUE(rs != nullptr);
    for (; rs && !rs->eof(); rs->moveNext()) hours[ValKey(rs->value(0))] = ValKey(rs->value(1));
    return hours;
}

qint64 recountTruancyTotal() {
    return ValKey(gDatabase->scalar(
        QStringLiteral("SELECT sum(p.nuv) FROM POS p JOIN SPSTUD s ON s.ID = p.ID WHERE "
                       "s.IDG = 1 AND p.dat >= '2023-09-01' AND p.dat < '2023-10-01' AND ") +
        kStudying));
}

}  // namespace

// Two teachers of one name teach the two subgroups: each keeps his own row and hours,
// in the order of their keys.
TEST_F(PrintedFigures, TruancyKeepsNamesakeTeachersApart) {
    astronomy(QStringLiteral("Павлов Р.А."), QStringLiteral("Павлов Р.А."));
    Exec(QStringLiteral("UPDATE SPSTUD SET IDGG = 1 WHERE ID = 1"));
    Exec(QStringLiteral("UPDATE SPSTUD SET IDGG = 2 WHERE ID IN (2, 3)"));
    unexcused(1, 13, 2, 1);
    unexcused(2, 13, 4, 2);
    unexcused(3, 14, 2, QVariant());  // his own subgroup's teacher

    const QMap<qint64, qint64> hours = recountTruancy();
    ASSERT_EQ(hours.keys(), (QList<qint64>{4, 5}));
    const QString text = PrintedDocumentText(request(DocumentKind::Truancy));
    const QList<QStringList> lines = PrintedLines(text, QStringLiteral("Павлов Р.А."));
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    EXPECT_EQ(lines[0], (QStringList{"Астрономия", "П-11", QString::number(hours[4])}));
    EXPECT_EQ(lines[1], (QStringList{"Астрономия", "П-11", QString::number(hours[5])}));
    EXPECT_EQ(PrintedLines(text, QStringLiteral("Итого по группе")),
              (QList<QStringList>{{"П-11", QString::number(recountTruancyTotal())}}));
}

// A student in no subgroup, absent from a subject that only subgroups are taught, at a
// lesson of no subgroup: no load is his, and the hours print without a teacher; the
// subgroup's teacher keeps only his own.
TEST_F(PrintedFigures, TruancyChargesNoSubgroupTeacherWithHoursOfAStudentInNone) {
    astronomy(QStringLiteral("Павлов Р.А."), QStringLiteral("Волков С.А."));
    Exec(QStringLiteral("UPDATE SPSTUD SET IDGG = 1 WHERE ID = 2"));
    Exec(QStringLiteral("UPDATE SPSTUD SET IDGG = NULL WHERE ID IN (1, 3)"));
    unexcused(1, 13, 2, QVariant());
    unexcused(3, 14, 4, 0);
    unexcused(2, 13, 2, 1);

    const QMap<qint64, qint64> hours = recountTruancy();
    ASSERT_EQ(hours.keys(), (QList<qint64>{0, 4}));
    const QString text = PrintedDocumentText(request(DocumentKind::Truancy));
    EXPECT_EQ(PrintedLines(text, QStringLiteral("Павлов Р.А.")),
              (QList<QStringList>{{"Астрономия", "П-11", QString::number(hours[4])}}));
    EXPECT_EQ(PrintedLines(text, QStringLiteral("Преподаватель не указан")),
              (QList<QStringList>{{"Астрономия", "П-11", QString::number(hours[0])}}));
    EXPECT_TRUE(PrintedLines(text, QStringLiteral("Волков С.А.")).isEmpty());
    EXPECT_EQ(PrintedLines(text, QStringLiteral("Итого по группе")),
              (QList<QStringList>{{"П-11", QString::number(recountTruancyTotal())}}));
}

// Progress and quality of the final report count the students with a final mark
// only; a group where nobody has one prints a dash.
TEST_F(PrintedFigures, FinalReportCountsOnlyStudentsWithFinalGrades) {
    struct Case {
        const char* what;
        QString removed;  // the students whose final grades are deleted
    };
    for (const Case& c : {Case{"one without grades", QStringLiteral("1")},
                          Case{"none with grades", QStringLiteral("1, 2, 3")}}) {
        SCOPED_TRACE(c.what);
        OpenDocumentFixture();
        Exec(QStringLiteral("DELETE FROM USP WHERE it <> 0 AND ID IN (") + c.removed +
             QLatin1Char(')'));
        // Per studying student with a shown final mark (the later row of June's): a 2,
        // a 3.
        auto rs = gDatabase->openRecordset(
            QStringLiteral("SELECT max(u.OC = 2), max(u.OC = 3) FROM USP u JOIN SPSTUD s ON "
                           "s.ID = u.ID WHERE s.IDG = 1 AND u.it <> 0 AND u.TEK = 0 AND "
                           "u.OC BETWEEN 2 AND 5 AND u.DAT >= '2024-06-01' AND u.DAT < "
                           "'2024-07-01' AND u.rowid = (SELECT max(v.rowid) FROM USP v WHERE "
                           "v.ID = u.ID AND v.IDD = u.IDD AND v.it <> 0 AND v.TEK = 0 AND "
                           "v.DAT >= '2024-06-01' AND v.DAT < '2024-07-01') AND ") +
            kStudying + QStringLiteral(" GROUP BY u.ID"));
        ASSERT_TRUE(rs);
        qint64 graded = 0;
        qint64 failing = 0;
        qint64 good = 0;
        for (; !rs->eof(); rs->moveNext()) {
            ++graded;
            const bool two = ValKey(rs->value(0)) != 0;
            if (two) ++failing;
            if (!two && ValKey(rs->value(1)) == 0) ++good;
        }
        const QString text = PrintedDocumentText(request(DocumentKind::FinalReport));
        const QList<QStringList> progress = PrintedLines(text, QStringLiteral("Успеваемость:"));
        const QList<QStringList> quality = PrintedLines(text, QStringLiteral("Качество:"));
        ASSERT_EQ(progress.size(), 1) << text.toStdString();
        ASSERT_EQ(quality.size(), 1) << text.toStdString();
        EXPECT_EQ(PrintedLines(text, QStringLiteral("Студентов:")), (QList<QStringList>{{"3"}}));
        if (graded == 0) {
            EXPECT_EQ(progress[0], QStringList{"—"});
            EXPECT_EQ(quality[0], QStringList{"—"});
            continue;
        }
        ASSERT_EQ(progress[0].size(), 2);
        ASSERT_EQ(quality[0].size(), 2);
        EXPECT_EQ(progress[0][1], QStringLiteral("%"));
        ExpectPrintedFigure(progress[0][0], 100.0 * double(graded - failing) / double(graded),
                            QStringLiteral("progress"));
        ExpectPrintedFigure(quality[0][0], 100.0 * double(good) / double(graded),
                            QStringLiteral("quality"));
    }
}

// The summary counts the monthly grade the journal shows (the later of two rows of a
// cell), printed on its group's, speciality's and college's lines; the rating window
// still counts every row.
TEST_F(PrintedFigures, SummaryCountsTheMonthlyGradeTheJournalShows) {
    Exec(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                       "(6, 2, 2, '2023-10-31', 0, 0), (6, 2, 5, '2023-10-30', 0, 0)"));
    // Per group: marks, their sum, students with marks, with a 2, without a 2 or a 3.
    struct Figures {
        qint64 marks = 0, sum = 0, graded = 0, failing = 0, good = 0;
    };
    QMap<qint64, Figures> groups;
    const QString monthly = QStringLiteral(
        "%1.it = 0 AND %1.TEK = 0 AND %1.DAT >= '2023-09-01' AND %1.DAT < '2024-07-01'");
    auto rs = gDatabase->openRecordset(
        QStringLiteral("SELECT s.IDG, count(*), sum(u.OC), max(u.OC = 2), max(u.OC = 3) FROM USP "
                       "u JOIN SPSTUD s ON s.ID = u.ID WHERE u.OC BETWEEN 2 AND 5 AND ") +
        monthly.arg(QLatin1Char('u')) +
        QStringLiteral(" AND u.rowid = (SELECT max(v.rowid) FROM USP v WHERE v.ID = u.ID AND "
                       "v.IDD = u.IDD AND substr(v.DAT, 1, 7) = substr(u.DAT, 1, 7) AND ") +
        monthly.arg(QLatin1Char('v')) + QStringLiteral(") AND ") + kStudying +
        QStringLiteral(" GROUP BY u.ID"));
    ASSERT_TRUE(rs);
    for (; !rs->eof(); rs->moveNext()) {
        Figures& f = groups[ValKey(rs->value(0))];
        f.marks += ValKey(rs->value(1));
        f.sum += ValKey(rs->value(2));
        ++f.graded;
        const bool two = ValKey(rs->value(3)) != 0;
        if (two) ++f.failing;
        if (!two && ValKey(rs->value(4)) == 0) ++f.good;
    }
    const QString text = PrintedDocumentText(request(DocumentKind::Summary));
    auto expectLine = [&](const QString& name, const QList<qint64>& keys) {
        Figures f;
        for (qint64 k : keys) {
            const Figures g = groups.value(k);
            f.marks += g.marks;
            f.sum += g.sum;
            f.graded += g.graded;
            f.failing += g.failing;
            f.good += g.good;
        }
        const QList<QStringList> lines = PrintedLines(text, name);
        ASSERT_EQ(lines.size(), 1) << name.toStdString() << text.toStdString();
        ASSERT_EQ(lines[0].size(), 6) << name.toStdString();
        ASSERT_GT(f.graded, 0);
        ExpectPrintedFigure(lines[0][3], double(f.sum) / double(f.marks), name + " average");
        ExpectPrintedFigure(lines[0][4], 100.0 * double(f.graded - f.failing) / double(f.graded),
                            name + " progress");
        ExpectPrintedFigure(lines[0][5], 100.0 * double(f.good) / double(f.graded),
                            name + " quality");
    };
    expectLine(QStringLiteral("П-21"), {2});
    expectLine(QStringLiteral("Программирование"), {1, 2});
    expectLine(QStringLiteral("Итого по учебному заведению"), {1, 2, 3});

    RatingQuery rating;
    rating.periodStart = kStudyStart;
    rating.periodEnd = kStudyEnd.addDays(1);
    const RatingData data = RatingData::load(*gDatabase, rating);
    ASSERT_TRUE(data.ok());
    qint64 twos = -1;
    for (const RatingGroup& g : data.groups())
        if (g.key == 2) twos = g.grades[3];
    EXPECT_EQ(twos, 1);  // the 2 entered over
}
