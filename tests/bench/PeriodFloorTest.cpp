// The floors of the reports that sum a period per group read what those reports count:
// on a small generated college, whose monthly grades include cells entered over, each
// floor's figures equal the program's own load of the same query, group by group.
#include <gtest/gtest.h>

#include "PeriodFloorRead.h"
#include "bench/SmallCollege.h"
#include "platform/Database.h"
#include "reports/RatingEngine.h"
#include "support/TestSupport.h"

TEST(PeriodFloor, CountsWhatTheProgramCounts) {
    const QString path = TestFile(QStringLiteral("college.mdb"));
    CollegeCounts counts;
    QString error;
    ASSERT_TRUE(GenerateCollegeDatabase(path, SmallCollege(), 7, &counts, &error))
        << error.toStdString();
    ASSERT_GT(counts.regradedMonthly, 0);
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    ASSERT_TRUE(db) << err.description.toStdString();

    // The summary report's load of the study year, and of a period from the 15th; the
    // rating's of monthly and of final grades.
    RatingQuery summary;
    summary.periodStart = QDate(2022, 9, 1);
    summary.periodEnd = QDate(2023, 7, 1);
    summary.countLessons = false;
    summary.shownMonthGrades = true;
    RatingQuery fifteenth = summary;
    fifteenth.periodStart = QDate(2022, 9, 15);
    fifteenth.periodEnd = QDate(2023, 6, 16);
    RatingQuery month = summary;
    month.countLessons = true;
    month.shownMonthGrades = false;
    RatingQuery final = month;
    final.gradeKind = RatingGradeKind::Final;
    FinalGradeWindow(QDate(2023, 6, 15), final.periodStart, &final.finalStart, &final.finalEnd);
    qint64 shown = 0;  // marks of the study year: the summary's, the rating's
    qint64 every = 0;
    struct Case {
        const char* what;
        RatingQuery query;
        qint64* marks;
    };
    for (const Case& c :
         {Case{"summary", summary, &shown}, Case{"summary from the 15th", fifteenth, nullptr},
          Case{"rating, monthly grades", month, &every},
          Case{"rating, final grades", final, nullptr}}) {
        SCOPED_TRACE(c.what);
        const RatingData data = RatingData::load(*db, c.query);
        ASSERT_TRUE(data.ok());
        PeriodFloorFigures figures;
        ASSERT_GT(ReadPeriodFloor(*db, PeriodFloorQueryOf(c.query), &figures), 0);
        EXPECT_EQ(PeriodFloorDifference(figures, data).toStdString(), "");
        qint64 marks = 0;
        for (const PeriodFloorGroup& g : std::as_const(figures))
            for (qint64 m : g.marks) marks += m;
        EXPECT_GT(marks, 0);
        if (c.marks) *c.marks = marks;
    }
    // The cells entered over count once in the summary, with both rows in the rating.
    EXPECT_GT(every, shown);
}
