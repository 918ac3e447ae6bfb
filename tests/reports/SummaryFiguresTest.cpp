// The summary report against a plain recomputation: a college of random rows (seeded,
// so every run sees the same ones) with the awkward cases a real file holds — expelled
// students, grades of every kind and of "Зачет", dates on both edges of the period and
// with a time of day, monthly grades entered over, empty hours, a group without
// students, one whose students have no marks, a group of no speciality — summed again
// per group with statements written from the tables, and every figure of the printed
// document compared: for the study year and for a period from the 15th to the 15th,
// each also in a file without the date index the summary reads by.
#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <cmath>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "grades/UspGrid.h"
#include "import/SpreadsheetReader.h"
#include "platform/Database.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentFixture.h"
#include "reports/DocumentXlsx.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

const QDate kFirst(2023, 9, 1);
const QDate kLast(2024, 6, 30);
const QString kDash = QStringLiteral("—");

// A day from a week before the period to a week after it, ends and their neighbours
// often.
QVariant someDay(QRandomGenerator& random) {
    static const QList<QDate> edges = {kFirst.addDays(-1), kFirst, kLast, kLast.addDays(1)};
    const quint32 pick = random.bounded(10);
    if (pick == 0) return edges[random.bounded(int(edges.size()))];
    // The last day with a time of day, as an imported row may hold it.
    if (pick == 1) return kLast.toString(Qt::ISODate) + QStringLiteral(" 13:45:00");
    return kFirst.addDays(random.bounded(-7, int(kFirst.daysTo(kLast)) + 8));
}

// Null now and then, as an old file holds it.
QVariant orNull(QRandomGenerator& random, const QVariant& value) {
    return random.bounded(12) == 0 ? QVariant() : value;
}

void fill() {
    Transaction tx(gDatabase.get());
    QRandomGenerator random(20240630);
    FillStatement(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES ('2023-09-15', 2)"));
    FillStatement(QStringLiteral(
        "INSERT INTO SPOTD (IDO, KOD, NAIM) VALUES (1, '09.02.07', 'Программирование'), "
        "(2, '38.02.01', 'Экономика'), (3, '40.02.01', 'Право')"));
    // Group 4: students without marks; 5: no students; 6: a speciality that is gone; 7:
    // the monthly grades below, entered over.
    FillStatement(QStringLiteral(
        "INSERT INTO SPGRUP (IDG, IDO, NAIM) VALUES (1, 1, 'П-11'), (2, 1, 'П-21'), "
        "(3, 2, 'Э-11'), (4, 2, 'Э-21'), (5, 1, 'П-31'), (6, 9, 'Х-11'), (7, 1, 'П-41')"));
    int id = 0;
    for (int group : {1, 2, 3, 4, 6}) {
        const int students = 4 + int(random.bounded(12));
        for (int s = 0; s < students; ++s) {
            ++id;
            QVariant order = QString(QLatin1String(""));
            const quint32 kind = random.bounded(8);
            if (kind == 0) order = QStringLiteral("Приказ %1-к").arg(id);
            if (kind == 1) order = QVariant();
            FillStatement(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, prikazOtch) VALUES "
                                         "(?, ?, ?, ?)"),
                          {id, group, QStringLiteral("Студент %1").arg(id), order});
            const int grades = group == 4 ? 0 : int(random.bounded(30));
            for (int g = 0; g < grades; ++g) {
                // Lesson grades, monthly and final grades; marks 1 ("Зачет") to 5.
                const quint32 k = random.bounded(3);
                FillStatement(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                                             "(?, 1, ?, ?, ?, ?)"),
                              {id, 1 + int(random.bounded(5)), someDay(random), k == 2 ? -1 : 0,
                               k == 0 ? -1 : 0});
            }
            if (group == 4) {
                // Only lesson grades and a "Зачет": no mark of the month.
                FillStatement(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                                             "(?, 1, 5, '2023-10-02', 0, -1), (?, 1, 1, "
                                             "'2023-10-31', 0, 0)"),
                              {id, id});
            }
            const int absences = int(random.bounded(25));
            for (int a = 0; a < absences; ++a)
                FillStatement(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES "
                                             "(?, ?, ?, ?, 1, 1)"),
                              {id, orNull(random, int(random.bounded(3))),
                               orNull(random, 1 + int(random.bounded(4))), someDay(random)});
        }
    }
    // A monthly grade entered twice: the journal shows the later row, the 5.
    const qint64 first = ValKey(gDatabase->scalar(QStringLiteral(
        "SELECT min(ID) FROM SPSTUD WHERE IDG = 1 AND coalesce(prikazOtch, '') = ''")));
    FillStatement(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                                 "(?, 7, 2, '2023-11-30', 0, 0), (?, 7, 5, '2023-11-02', 0, 0)"),
                  {first, first});
    // Monthly grades entered over, each line in the order stored; the later row of a cell
    // is the one the journal shows, wherever in its month it is dated.
    FillStatement(
        QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, prikazOtch) VALUES "
                       "(1001, 7, 'Ершов', ''), (1002, 7, 'Жуков', ''), "
                       "(1003, 7, 'Зуева', '')"));
    FillStatement(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                       // October's 5, November's 5, then October's 2: stored after November's row.
                       "(1001, 8, 5, '2023-10-01', 0, 0), (1001, 8, 5, '2023-11-01', 0, 0), "
                       "(1001, 8, 2, '2023-10-31', 0, 0), "
                       // A 2 dated after the 15th, then the 5 shown, dated before it; and a grade
                       // of the first day alone.
                       "(1002, 8, 2, '2023-09-20', 0, 0), (1002, 8, 5, '2023-09-05', 0, 0), "
                       "(1002, 9, 4, '2023-09-01', 0, 0), "
                       // The 3 shown, dated after the 15th of June; a 4 shown after a 3 of early
                       // September.
                       "(1003, 8, 5, '2024-06-10', 0, 0), (1003, 8, 3, '2024-06-20', 0, 0), "
                       "(1003, 9, 3, '2023-09-05', 0, 0), (1003, 9, 4, '2023-09-25', 0, 0)"));
    // Rows of a student who is no longer in the directory.
    FillStatement(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                       "(999, 1, 2, '2023-10-31', 0, 0)"));
    FillStatement(
        QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES "
                       "(999, 0, 2, '2023-10-02', 1, 1)"));
    ASSERT_TRUE(tx.commit());
}

// The figures of one group or of a sum of groups, counted again.
struct Figures {
    qint64 students = 0;
    qint64 hours = 0;
    qint64 marks = 0;
    qint64 markSum = 0;
    qint64 graded = 0;   // students with a mark of the month
    qint64 failing = 0;  // with a 2
    qint64 good = 0;     // graded, without a 2 or a 3
    void add(const Figures& o) {
        students += o.students;
        hours += o.hours;
        marks += o.marks;
        markSum += o.markSum;
        graded += o.graded;
        failing += o.failing;
        good += o.good;
    }
};

// A monthly grade (x.<field>), and whether it is the row its cell shows in the journal:
// of the rows of one student, subject and month, dated anywhere in that month, the last
// stored, whatever its code.
const QString kMonthly = QStringLiteral("%1.TEK = 0 AND coalesce(%1.it, 0) = 0");
QString shownRow(QChar x) {
    return QStringLiteral(
               "%1.rowid = (SELECT max(v.rowid) FROM USP v WHERE v.ID = %1.ID AND "
               "v.IDD = %1.IDD AND substr(v.DAT, 1, 7) = substr(%1.DAT, 1, 7) AND ")
               .arg(x) +
           kMonthly.arg(QLatin1Char('v')) + QLatin1Char(')');
}

// The figures of each group for the period from `first` to `last`: a monthly mark counts
// when the row its cell shows is dated within the period.
QHash<qint64, Figures> recount(const QDate& first, const QDate& last) {
    QHash<qint64, Figures> groups;
    const QString studying = QStringLiteral("(s.prikazOtch IS NULL OR s.prikazOtch = '')");
    const QVariantList period{first, last.addDays(1)};
    auto rs =
        gDatabase->openRecordset(QStringLiteral("SELECT s.IDG, count(*) FROM SPSTUD s WHERE ") +
                                 studying + QStringLiteral(" GROUP BY s.IDG"));
    EXPECT_TRUE(rs != nullptr);
    for (; rs && !rs->eof(); rs->moveNext())
        groups[rs->value(0).toLongLong()].students = rs->value(1).toLongLong();
    rs = gDatabase->openRecordset(
        QStringLiteral("SELECT s.IDG, total(p.uv) + total(p.nuv) FROM POS p, SPSTUD s "
                       "WHERE s.ID = p.ID AND p.dat >= ? AND p.dat < ? AND ") +
            studying + QStringLiteral(" GROUP BY s.IDG"),
        period);
    EXPECT_TRUE(rs != nullptr);
    for (; rs && !rs->eof(); rs->moveNext())
        groups[rs->value(0).toLongLong()].hours = rs->value(1).toLongLong();
    // The marks of the month the journal shows, student by student.
    rs = gDatabase->openRecordset(
        QStringLiteral("SELECT s.IDG, count(*), sum(u.OC), sum(u.OC = 2), sum(u.OC = 3) "
                       "FROM USP u, SPSTUD s WHERE s.ID = u.ID AND u.OC IN (2, 3, 4, 5) AND "
                       "u.DAT >= ? AND u.DAT < ? AND ") +
            kMonthly.arg(QLatin1Char('u')) + QStringLiteral(" AND ") + shownRow(QLatin1Char('u')) +
            QStringLiteral(" AND ") + studying + QStringLiteral(" GROUP BY u.ID"),
        period);
    EXPECT_TRUE(rs != nullptr);
    for (; rs && !rs->eof(); rs->moveNext()) {
        Figures& g = groups[rs->value(0).toLongLong()];
        g.marks += rs->value(1).toLongLong();
        g.markSum += rs->value(2).toLongLong();
        ++g.graded;
        const bool twos = rs->value(3).toLongLong() > 0;
        const bool threes = rs->value(4).toLongLong() > 0;
        if (twos) ++g.failing;
        if (!twos && !threes) ++g.good;
    }
    return groups;
}

// A printed figure against the exact value, within the rounding of its decimals.
void expectFigure(const QString& printed, double exact, double half, const QString& what) {
    bool ok = false;
    const double shown = QString(printed).replace(',', '.').toDouble(&ok);
    EXPECT_TRUE(ok) << what.toStdString() << ": " << printed.toStdString();
    EXPECT_LE(std::abs(shown - exact), half + 1e-9)
        << what.toStdString() << ": " << printed.toStdString() << " for " << exact;
}

// The figures of a row after its name, as built or as printed.
void expectFigures(const QStringList& row, const QString& name, const Figures& f) {
    ASSERT_EQ(row.size(), 6) << name.toStdString();
    EXPECT_EQ(row[0], QString::number(f.students)) << name.toStdString();
    EXPECT_EQ(row[1], QString::number(f.hours)) << name.toStdString();
    if (f.students > 0)
        expectFigure(row[2], double(f.hours) / double(f.students), 0.05, name);
    else
        EXPECT_EQ(row[2], QStringLiteral("0")) << name.toStdString();
    if (f.graded == 0) {
        EXPECT_EQ(row[3], kDash) << name.toStdString();
        EXPECT_EQ(row[4], kDash) << name.toStdString();
        EXPECT_EQ(row[5], kDash) << name.toStdString();
        return;
    }
    expectFigure(row[3], double(f.markSum) / double(f.marks), 0.005, name + " average");
    expectFigure(row[4], 100.0 * double(f.graded - f.failing) / double(f.graded), 0.05,
                 name + " progress");
    expectFigure(row[5], 100.0 * double(f.good) / double(f.graded), 0.05, name + " quality");
}

void expectRow(const QList<DocumentCell>& row, const QString& name, const Figures& f) {
    ASSERT_FALSE(row.isEmpty()) << name.toStdString();
    EXPECT_EQ(row[0].text, name);
    QStringList figures;
    for (int c = 1; c < row.size(); ++c) figures << row[c].text;
    expectFigures(figures, name, f);
}

// The printed line of a row: its figures as the reader sees them.
void expectPrinted(const QString& text, const QString& name, const Figures& f) {
    const QList<QStringList> lines = PrintedLines(text, name);
    ASSERT_EQ(lines.size(), 1) << name.toStdString();
    expectFigures(lines.first(), name + " printed", f);
}

}  // namespace

class SummaryFigures : public testing::Test {
protected:
    void TearDown() override { ResetSharedState(); }
};

// The figures printed for a period, in a file with or without the date index, against
// the plain recount: every line of the printed summary.
TEST_F(SummaryFigures, EveryFigureAgreesWithAPlainRecount) {
    const QDate fifteenth(2023, 9, 15);
    const QDate fifteenthOfJune(2024, 6, 15);
    struct Case {
        const char* what;
        QDate first;
        QDate last;
        bool dateIndex;
    };
    const Case cases[] = {
        {"the study year", kFirst, kLast, true},
        {"the study year, no date index", kFirst, kLast, false},
        {"from the 15th to the 15th", fifteenth, fifteenthOfJune, true},
        {"from the 15th to the 15th, no date index", fifteenth, fifteenthOfJune, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFilledDatabase(QStringLiteral("summary-figures"), fill);
        ASSERT_TRUE(gDatabase);
        // A file where the index could not be made when it was opened.
        if (!c.dateIndex) {
            ASSERT_TRUE(gDatabase->execute(
                QStringLiteral("DROP INDEX \"") +
                Database::storedIndexName(QStringLiteral("USP"), QStringLiteral("ixUspDatOcIdd")) +
                QLatin1Char('"')));
        }
        gPeriodStart = kFirst;
        gPeriodEnd = kLast;
        DocumentRequest q;
        q.kind = DocumentKind::Summary;
        q.periodStart = c.first;
        q.periodEnd = c.last;
        QList<Database::LoggedStatement> log;
        gDatabase->setStatementLog(&log);
        const DocumentBuild b = BuildDocument(*gDatabase, q);
        gDatabase->setStatementLog(nullptr);
        ASSERT_TRUE(b.ok()) << b.refusal.toStdString() << b.error.description.toStdString();
        // The lessons are in no figure of the summary, and are not read.
        for (const Database::LoggedStatement& s : log)
            EXPECT_FALSE(s.sql.contains(QStringLiteral("UROKI"))) << s.sql.toStdString();
        const DocumentTable& t = b.document.pages.first().table;

        const QHash<qint64, Figures> groups = recount(c.first, c.last);
        // Specialities in key order, each with its groups in key order; a speciality
        // without groups and a group without a speciality are left out.
        struct Part {
            QString name;
            QList<std::pair<QString, qint64>> groups;
        };
        const QList<Part> parts = {
            {"Программирование", {{"П-11", 1}, {"П-21", 2}, {"П-31", 5}, {"П-41", 7}}},
            {"Экономика", {{"Э-11", 3}, {"Э-21", 4}}},
        };
        const QString printed = PrintedDocumentText(q);
        int r = 0;
        Figures college;
        for (const Part& part : parts) {
            Figures own;
            for (const auto& [name, key] : part.groups) own.add(groups.value(key));
            expectRow(t.rows.value(r++), part.name, own);
            expectPrinted(printed, part.name, own);
            for (const auto& [name, key] : part.groups) {
                expectRow(t.rows.value(r++), QStringLiteral("    ") + name, groups.value(key));
                expectPrinted(printed, name, groups.value(key));
            }
            college.add(own);
        }
        expectRow(t.rows.value(r++), QStringLiteral("Итого по учебному заведению"), college);
        expectPrinted(printed, QStringLiteral("Итого по учебному заведению"), college);
        EXPECT_EQ(t.rows.size(), r);
        EXPECT_EQ(t.headingRows, (QList<int>{0, 5}));

        // The fixture holds what it is meant to: marks and students without them, hours,
        // and both kinds of share below 100.
        EXPECT_GT(college.graded, 10);
        EXPECT_GT(college.students, college.graded);
        EXPECT_GT(college.failing, 0);
        EXPECT_GT(college.graded - college.failing, college.good);
        EXPECT_GT(college.hours, 100);
        EXPECT_EQ(groups.value(4).graded, 0);
        EXPECT_GT(groups.value(4).students, 0);
    }
}

// The recount's rule is the journal's: every monthly grade the study-year journal of a
// group and subject shows is the row the recount takes for that cell, and a cell the
// recount has no row for shows none.
TEST_F(SummaryFigures, TheRecountTakesTheGradeTheJournalShows) {
    OpenFilledDatabase(QStringLiteral("summary-figures"), fill);
    ASSERT_TRUE(gDatabase);
    QHash<QString, int> shown;  // "student subject yyyy-MM" -> code
    auto rs = gDatabase->openRecordset(
        QStringLiteral("SELECT u.ID, u.IDD, substr(u.DAT, 1, 7), u.OC FROM USP u WHERE ") +
        kMonthly.arg(QLatin1Char('u')) + QStringLiteral(" AND ") + shownRow(QLatin1Char('u')));
    ASSERT_TRUE(rs);
    for (; !rs->eof(); rs->moveNext())
        shown.insert(
            QStringList{rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString()}
                .join(QLatin1Char(' ')),
            int(ValKey(rs->value(3))));
    int compared = 0;
    for (qint64 group : {1, 2, 3, 4, 6, 7}) {
        for (qint64 subject : {1, 7, 8, 9}) {
            UspFilters f;
            f.viewMode = 2;
            f.year1 = kFirst.year();
            f.year2 = kLast.year();
            f.groupId = group;
            f.subjectId = subject;
            f.periodStart = kFirst;
            f.periodEnd = kLast;
            const UspGridData g = BuildUspGrid(*gDatabase, f);
            ASSERT_TRUE(g.error.isEmpty()) << g.error.toStdString();
            for (int r = 0; r < g.rows.size(); ++r) {
                for (int c = 0; c < g.columns.size(); ++c) {
                    const UspColumn& column = g.columns[c];
                    if (column.final) continue;
                    const QString key =
                        QStringList{QString::number(g.studentIds[r]), QString::number(subject),
                                    column.first.toString(QStringLiteral("yyyy-MM"))}
                            .join(QLatin1Char(' '));
                    const QString text = g.rows[r][c + 2];
                    if (shown.contains(key)) {
                        EXPECT_EQ(text, UspGradeText(shown.value(key))) << key.toStdString();
                        ++compared;
                    } else {
                        EXPECT_TRUE(text.isEmpty() || text == kLockedCellText)
                            << key.toStdString() << ": " << text.toStdString();
                    }
                }
            }
        }
    }
    // Cells of every group with marks were compared, the ones entered over among them.
    EXPECT_GT(compared, 100);
    EXPECT_EQ(shown.value(QStringLiteral("1002 8 2023-09")), 5);
    EXPECT_EQ(shown.value(QStringLiteral("1001 8 2023-10")), 2);
}

namespace {

// A group of 80 studying students, each with one mark of the month and one final mark of
// the same subject: `good` with a 5 or a 4, `threes` with a 3, the rest with a 2.
void fillEighty(int good, int threes) {
    Transaction tx(gDatabase.get());
    FillStatement(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES ('2023-10-15', 2)"));
    FillStatement(QStringLiteral(
        "INSERT INTO SPOTD (IDO, KOD, NAIM) VALUES (1, '09.02.07', 'Информационные системы')"));
    FillStatement(QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM) VALUES (1, 1, 'ИС-21')"));
    FillStatement(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Математика')"));
    for (int id = 1; id <= 80; ++id) {
        const int mark = id <= good ? 4 + id % 2 : id <= good + threes ? 3 : 2;
        FillStatement(QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, prikazOtch) VALUES "
                                     "(?, 1, ?, '')"),
                      {id, QStringLiteral("Студент %1").arg(id)});
        FillStatement(
            QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES "
                           "(?, 1, ?, '2023-10-31', 0, 0), (?, 1, ?, '2024-06-20', -1, 0)"),
            {id, mark, id, mark});
    }
    ASSERT_TRUE(tx.commit());
}

}  // namespace

// A share that is exactly a half of its last decimal goes to the even digit, as every
// average and share of the documents does: 23 of 80 is 28,8 %, 49 of 80 is 61,2 % and 51
// of 80 is 63,8 %, printed on the group's line, the speciality's and the college's, saved
// in the workbook, and under the final report.
TEST_F(SummaryFigures, ASharesHalfGoesToTheEvenDigit) {
    struct Case {
        int good;    // with a 5 or a 4
        int threes;  // with a 3; the rest of the 80 with a 2
        QString average;
        QString progress;  // of the 80, the ones without a 2
        QString quality;   // the good ones
    };
    const Case cases[] = {
        {23, 26, "3,05", "61,2", "28,8"},
        {49, 2, "3,56", "63,8", "61,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.good);
        OpenFilledDatabase(QStringLiteral("summary-eighty-%1").arg(c.good),
                           [&c] { fillEighty(c.good, c.threes); });
        ASSERT_TRUE(gDatabase);
        gPeriodStart = kFirst;
        gPeriodEnd = kLast;
        DocumentRequest q;
        q.kind = DocumentKind::Summary;
        q.periodStart = kFirst;
        q.periodEnd = kLast;
        const QStringList figures{"80", "0", "0", c.average, c.progress, c.quality};
        const QString printed = PrintedDocumentText(q);
        for (const QString& name :
             {QStringLiteral("Информационные системы"), QStringLiteral("ИС-21"),
              QStringLiteral("Итого по учебному заведению")})
            EXPECT_EQ(PrintedLines(printed, name), QList<QStringList>{figures})
                << name.toStdString();

        // The workbook read back: the same three lines.
        const DocumentBuild built = BuildDocument(*gDatabase, q);
        ASSERT_TRUE(built.ok());
        const QString xlsx = TestFile(QStringLiteral("сводный %1.xlsx").arg(c.good));
        QString error;
        ASSERT_TRUE(WriteDocumentXlsx(built.document, xlsx, &error)) << error.toStdString();
        TableGrid grid;
        ReadError readError;
        ASSERT_TRUE(ReadSpreadsheetFile(xlsx, &grid, &readError))
            << readError.description.toStdString();
        int lines = 0;
        for (int r = 0; r < grid.rows.size(); ++r) {
            const GridCell* name = grid.cell(r, 1);
            if (!name ||
                !QStringList{"Информационные системы", "ИС-21", "Итого по учебному заведению"}
                     .contains(name->text.trimmed()))
                continue;
            ++lines;
            QStringList saved;
            for (int col = 2; col <= 7; ++col)
                saved << (grid.cell(r, col) ? grid.cell(r, col)->text : QString());
            EXPECT_EQ(saved, figures) << name->text.toStdString();
        }
        EXPECT_EQ(lines, 3);

        // The final report of the group counts the same students by their final marks.
        q.kind = DocumentKind::FinalReport;
        q.groupId = 1;
        const QString final = PrintedDocumentText(q).simplified();
        EXPECT_TRUE(final.contains(QStringLiteral("Успеваемость: ") + c.progress + " %"))
            << final.toStdString();
        EXPECT_TRUE(final.contains(QStringLiteral("Качество: ") + c.quality + " %"))
            << final.toStdString();
    }
}
