// The month grid of the attendance journal, built without a window.
#include <gtest/gtest.h>

#include "AttendanceFixture.h"
#include "attendance/PosGrid.h"
#include "db/SharedState.h"
#include "support/QueryPlans.h"
#include "support/TestSupport.h"

namespace {

class PosGridTest : public AttendanceTest {
protected:
    PosGridFilter filter(int month, qint64 subject, bool lessonView = false, int subgroup = 0) {
        PosGridFilter f;
        f.monthIndex = month - 1;
        f.yearText = QStringLiteral(" 2024");
        f.groupChosen = true;
        f.groupId = 1;
        f.subgroup = subgroup;
        f.subjectId = subject;
        f.lessonView = lessonView;
        f.useSchedule = gUseSchedule;
        f.hoursPerLesson = gHoursPerLesson;
        return f;
    }
    PosGrid build(const PosGridFilter& f) {
        const quint64 before = gDatabase->statementCount();
        PosGrid g = BuildPosGrid(*gDatabase, f);
        statements_ = gDatabase->statementCount() - before;
        return g;
    }
    // Row texts from column `from` on, for `count` columns.
    static QStringList texts(const PosGrid& g, int row, int from, int count) {
        QStringList out;
        for (int c = from; c < from + count; ++c) out << g.cell(row, c).text;
        return out;
    }
    static QList<int> lockedDays(const PosGrid& g, int row) {
        QList<int> days;
        for (int d = 1; d <= g.colCount; ++d)
            if (g.cell(row, d + 2).text == QLatin1String("X")) days << d;
        return days;
    }
    quint64 statements_ = 0;
};

QList<int> range(int from, int to) {
    QList<int> out;
    for (int i = from; i <= to; ++i) out << i;
    return out;
}

TEST_F(PosGridTest, DayViewOfAllSubjects) {
    const PosGrid g = build(filter(9, 0));
    EXPECT_LE(statements_, 10u);
    ASSERT_FALSE(g.refused);
    ASSERT_EQ(g.colCount, 30);
    ASSERT_EQ(g.rows, 3 + 4);  // the expelled student and the other group are left out
    ASSERT_EQ(g.cols, 36);
    EXPECT_EQ(texts(g, 0, 0, 4),
              (QStringList{"№ п.п", "ФИО студента", "На начало месяца, час.", "1"}));
    EXPECT_EQ(texts(g, 0, 33, 3), (QStringList{"ИТОГО за месяц, час.", "На конец месяца, час.",
                                               "в т.ч. неуважительных, час."}));
    EXPECT_EQ(g.cell(0, 35).color, PosColor::Red);
    EXPECT_EQ(g.cell(1, 1).text, QStringLiteral("№ пары"));
    EXPECT_EQ(g.cell(1, 1).color, PosColor::Grey);
    EXPECT_EQ(g.cell(1, 3).text, QString());
    EXPECT_EQ(texts(g, 2, 0, 2), (QStringList{"1", "Антонов Антон Ильич"}));
    EXPECT_EQ(texts(g, 3, 0, 2), (QStringList{"2", "Борисова Вера Олеговна"}));
    EXPECT_EQ(texts(g, 4, 0, 2), (QStringList{"3", "Волков Глеб "}));
    EXPECT_EQ(g.cell(5, 1).text, QStringLiteral("Итого за день, час."));
    EXPECT_EQ(g.cell(6, 1).text, QStringLiteral("в т.ч. неуважительных, час."));
    EXPECT_EQ(g.cell(6, 1).color, PosColor::Red);
    EXPECT_EQ(g.studIds,
              (QVector<qint64>{0, 0, keys_.antonov, keys_.borisova, keys_.volkov, 0, 0}));

    // Days 1 .. 5 and 12 (columns 3 .. 7 and 14); the physics load of subgroup 2 opens
    // every day for the whole group.
    EXPECT_TRUE(lockedDays(g, 2).isEmpty());
    EXPECT_EQ(texts(g, 2, 3, 5), (QStringList{"", "2", "", "", "2"}));
    EXPECT_EQ(g.cell(2, 4).color, PosColor::Red);
    EXPECT_EQ(g.cell(2, 7).color, PosColor::Blue);
    EXPECT_EQ(texts(g, 3, 3, 5), (QStringList{"", "", "2", "", ""}));
    EXPECT_EQ(g.cell(3, 5).color, PosColor::Default);
    EXPECT_EQ(texts(g, 4, 3, 5), (QStringList{"", "2", "", "", ""}));
    EXPECT_EQ(g.cell(4, 14).text, QStringLiteral("1"));
    // Column sums and their unexcused part.
    EXPECT_EQ(texts(g, 5, 3, 5), (QStringList{"", "4", "2", "", "2"}));
    EXPECT_EQ(texts(g, 6, 3, 5), (QStringList{"", "4", "1", "", ""}));
    // September starts the study year: nothing before the month.
    EXPECT_EQ(texts(g, 2, 2, 1), QStringList{""});
    // Month, end and unexcused per student and in total.
    EXPECT_EQ(texts(g, 2, 33, 3), (QStringList{"4", "4", "2"}));
    EXPECT_EQ(texts(g, 3, 33, 3), (QStringList{"2", "2", "1"}));
    EXPECT_EQ(texts(g, 4, 33, 3), (QStringList{"3", "3", "3"}));
    EXPECT_EQ(texts(g, 5, 33, 3), (QStringList{"9", "9", "6"}));
    EXPECT_EQ(texts(g, 6, 33, 3), (QStringList{"6", "", ""}));
    EXPECT_EQ(g.status(), QStringLiteral("Готово."));
    EXPECT_EQ(g.colDates[4], QDate(2024, 9, 2));
}

TEST_F(PosGridTest, LocksFollowTheOption) {
    // Off: the algebra load covers 10 .. 20 September; absences replace their "X".
    PosGrid g = build(filter(9, 1));
    QList<int> locked = range(1, 9) + range(21, 30);
    EXPECT_EQ(lockedDays(g, 3), locked);
    locked.removeAll(2);
    locked.removeAll(5);
    EXPECT_EQ(lockedDays(g, 2), locked);
    EXPECT_EQ(g.cell(5, 3).text, QString());  // the total rows never show "X"
    EXPECT_EQ(g.cell(6, 3).text, QString());
    // On: only days with an algebra lesson (the 2nd and 5th) are open.
    gUseSchedule = true;
    g = build(filter(9, 1));
    locked = range(1, 30);
    locked.removeAll(2);
    locked.removeAll(5);
    EXPECT_EQ(lockedDays(g, 3), locked);
    locked.removeAll(12);
    EXPECT_EQ(lockedDays(g, 4), locked);
    EXPECT_EQ(g.cell(4, 14).text, QStringLiteral("1"));
    EXPECT_LE(statements_, 10u);
}

TEST_F(PosGridTest, TotalsCarryTheStudyYearIntoLaterMonths) {
    // October: Антонов has 4 hours before the month (2 of them unexcused; August belongs
    // to the previous study year) and 2 unexcused in it: 4 / 2 / 6, and 4 unexcused.
    const PosGrid g = build(filter(10, 0));
    const int k = g.colCount;
    ASSERT_EQ(k, 31);
    EXPECT_EQ(texts(g, 2, 2, 1), QStringList{"4"});
    EXPECT_EQ(texts(g, 2, k + 3, 3), (QStringList{"2", "6", "4"}));
    EXPECT_EQ(texts(g, 3, k + 3, 3), (QStringList{"", "2", "1"}));
    EXPECT_EQ(texts(g, 4, 2, 1), QStringList{"3"});
    EXPECT_EQ(texts(g, 4, k + 3, 3), (QStringList{"", "3", "3"}));
    EXPECT_EQ(g.cell(5, 2).text, QStringLiteral("9"));
    EXPECT_EQ(texts(g, 5, k + 3, 3), (QStringList{"2", "11", "8"}));
    EXPECT_EQ(g.cell(2, 7 + 2).color, PosColor::Red);
}

TEST_F(PosGridTest, LessonViewPlacesAbsencesByLessonNumber) {
    gUseSchedule = true;
    const PosGrid g = build(filter(9, 1, true));
    EXPECT_LE(statements_, 10u);
    ASSERT_EQ(g.colCount, 3);
    EXPECT_EQ(texts(g, 0, 3, 3), (QStringList{"2", "2", "5"}));
    EXPECT_EQ(texts(g, 1, 3, 3), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(g.cell(1, 4).color, PosColor::Grey);
    EXPECT_EQ(g.colLessons[4], 3);
    // Антонов's lesson 3 goes to the second column of the 2nd, Волков's lesson 1 to the
    // first; the 12th has no lesson and cannot be shown.
    EXPECT_EQ(texts(g, 2, 3, 3), (QStringList{"", "2", "2"}));
    EXPECT_EQ(texts(g, 4, 3, 3), (QStringList{"2", "", ""}));
    EXPECT_TRUE(lockedDays(g, 2).isEmpty());
    EXPECT_TRUE(
        g.statusTexts.contains(QStringLiteral("Невозможно отобразить пропуск: 12.09.2024.")));
    EXPECT_EQ(g.status(), QStringLiteral("Готово."));
    EXPECT_EQ(texts(g, 4, 6, 3), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(texts(g, 5, 6, 3), (QStringList{"6", "6", "4"}));
}

// Two lessons at one number on one day (two subgroups): the search goes back from the
// day's last column, so the later of the two takes the absence.
TEST_F(PosGridTest, OfTwoColumnsOfOneLessonTheLaterTakesTheAbsence) {
    gUseSchedule = true;
    Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, 1, 1, 2, 1)"),
         {QDate(2024, 9, 2)});
    const PosGrid g = build(filter(9, 1, true));
    ASSERT_EQ(g.colCount, 4);
    EXPECT_EQ(texts(g, 0, 3, 4), (QStringList{"2", "2", "2", "5"}));
    EXPECT_EQ(texts(g, 1, 3, 4), (QStringList{"1", "1", "3", "2"}));
    EXPECT_EQ(texts(g, 4, 3, 4), (QStringList{"", "2", "", ""}));    // Волков, lesson 1
    EXPECT_EQ(texts(g, 2, 3, 4), (QStringList{"", "", "2", "2"}));   // Антонов, lesson 3
    EXPECT_EQ(texts(g, 5, 3, 4), (QStringList{"", "2", "2", "2"}));  // the column totals
}

TEST_F(PosGridTest, LessonViewWithoutASubjectHasNoColumns) {
    gUseSchedule = true;
    const PosGrid g = build(filter(9, 0, true));
    EXPECT_EQ(g.colCount, 0);
    EXPECT_EQ(g.cols, 6);
    EXPECT_EQ(g.statusTexts.at(1), QStringLiteral("Справочник занятий не заполнен на этот месяц."));
    EXPECT_EQ(g.statusTexts.count(QStringLiteral("Невозможно отобразить пропуск: 02.09.2024.")), 2);
    EXPECT_EQ(g.status(), QStringLiteral("Готово."));
    EXPECT_EQ(g.cell(5, 3).text, QString());
}

TEST_F(PosGridTest, ASubgroupLimitsStudentsAndSums) {
    const PosGrid g = build(filter(9, 0, false, 2));
    ASSERT_EQ(g.rows, 1 + 4);
    EXPECT_EQ(g.cell(2, 1).text, QStringLiteral("Борисова Вера Олеговна"));
    EXPECT_EQ(texts(g, 3, 33, 3), (QStringList{"2", "2", "1"}));
    // Subgroup 1 has only the whole-group algebra load: days outside 10..20 locked.
    const PosGrid one = build(filter(9, 0, false, 1));
    ASSERT_EQ(one.rows, 1 + 4);
    EXPECT_EQ(lockedDays(one, 2), (range(1, 1) + range(3, 4) + range(6, 9) + range(21, 30)));
}

TEST_F(PosGridTest, HoursPerLessonLabelAndAnEmptyGroup) {
    PosGridFilter f = filter(9, 0);
    f.hoursPerLesson = 1;
    EXPECT_EQ(BuildPosGrid(*gDatabase, f).cell(1, 1).text, QStringLiteral("№ часа"));
    f.hoursPerLesson = 0;  // the sample settings hold 0: it reads as 2
    EXPECT_EQ(BuildPosGrid(*gDatabase, f).cell(1, 1).text, QStringLiteral("№ пары"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (3, 'Пустая')"));
    f.groupId = 3;
    const PosGrid g = build(f);
    EXPECT_EQ(g.rows, 4);
    EXPECT_EQ(g.cell(2, 1).text, QStringLiteral("Итого за день, час."));
    EXPECT_EQ(g.cell(2, 33).text, QString());
}

TEST_F(PosGridTest, FiltersRefuseInTheirOrder) {
    struct Case {
        int monthIndex;
        const char* year;
        bool group;
        const char* refusal;
    };
    const Case cases[] = {
        {-1, "x", false, "Ошибка: не выбран месяц."},
        {0, "20", false, "Ошибка: неверный год."},
        {0, "1949", true, "Ошибка: неверный год."},
        {0, "2101", true, "Ошибка: неверный год."},
        {0, "abc", true, "Ошибка: неверный год."},
        {0, "2024", false, "Ошибка: не выбрана группа."},
        {12, "2024", true, "Ошибка: неверный месяц."},
        {0, "1950", true, ""},
        {0, " 2100", true, ""},
    };
    for (const Case& c : cases) {
        PosGridFilter f = filter(1, 0);
        f.monthIndex = c.monthIndex;
        f.yearText = QString::fromUtf8(c.year);
        f.groupChosen = c.group;
        const PosGrid g = build(f);
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(g.refused, !refusal.isEmpty()) << c.year;
        EXPECT_EQ(g.status(), refusal.isEmpty() ? QStringLiteral("Готово.") : refusal) << c.year;
        if (g.refused) {
            EXPECT_EQ(g.rows, 0);
            EXPECT_EQ(statements_, 0u);
        }
    }
}

}  // namespace

namespace {

// The grid's reads of absences begin with the group's students (by the group's index)
// and find each student's absences by index: the month's or the subject's absences of
// every other group are never walked, however big the college. Day and lesson view, all
// subjects and one, with and without a subgroup.
TEST_F(PosGridTest, AbsenceReadsStartFromTheGroupsStudents) {
    const QString groupIndex = QStringLiteral("SEARCH SPSTUD USING INDEX ") +
                               Database::storedIndexName("SPSTUD", "ixSpstudIdg");
    for (const PosGridFilter& f :
         {filter(9, 0), filter(10, 1), filter(9, 1, true), filter(9, 0, false, 2)}) {
        SCOPED_TRACE(testing::Message() << "subject " << f.subjectId << ", lesson view "
                                        << f.lessonView << ", subgroup " << f.subgroup);
        JournalReads reads(*gDatabase);
        const PosGrid g = BuildPosGrid(*gDatabase, f);
        ASSERT_FALSE(g.refused);
        const JournalPlans p = reads.plans(groupIndex);
        EXPECT_EQ(p.reads, 2);  // the months before, and the month
        EXPECT_TRUE(p.wrong.isEmpty()) << p.wrong.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
