// The rules both journals share: hours per lesson, open days and months, the subjects
// of a period, and the indexes the journals' queries lean on.
#include <gtest/gtest.h>

#include <QDate>

#include "db/DatabaseFile.h"
#include "db/JournalRules.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// NormalizedHoursPerLesson keeps 1 and reads the other stored values tried here (zero, negatives,
// 3 and 255) as 2. JournalHoursPerLesson applies the same rule to the shared gHoursPerLesson, so a
// 0 left there still reads as 2.
TEST(JournalHours, OutsideOneToTwoReadsAsTwo) {
    const std::pair<qint64, int> cases[] = {{-1, 2}, {0, 2}, {1, 1}, {2, 2}, {3, 2}, {255, 2}};
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(NormalizedHoursPerLesson(stored), expected) << stored;
    gHoursPerLesson = 0;
    EXPECT_EQ(JournalHoursPerLesson(), 2);
    // The shared value is left at 1 here. OpenDaysFollowTheOption sets its own value before it
    // relies on it.
    gHoursPerLesson = 1;
    EXPECT_EQ(JournalHoursPerLesson(), 1);
}

// ReadHoursPerLesson takes MNJ from the RASP record, normalizes it as above, returns it and stores
// it in gHoursPerLesson. A NULL column reads as 2, like 0.
TEST(JournalHours, ReadFromTheSettingsRecordSetsTheSharedValue) {
    OpenEmptyDatabase();
    ASSERT_TRUE(gDatabase);
    const std::pair<const char*, int> cases[] = {{"0", 2}, {"1", 1}, {"2", 2}, {"NULL", 2}};
    for (const auto& [mnj, expected] : cases) {
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE RASP SET MNJ = ") + mnj));
        // -5 differs from every expected value, so the second check fails if the read returns the
        // right number but leaves the shared value alone.
        gHoursPerLesson = -5;
        EXPECT_EQ(ReadHoursPerLesson(*gDatabase), expected) << mnj;
        EXPECT_EQ(gHoursPerLesson, expected) << mnj;
    }
    CloseTestDatabase();
}

// ---- the open-period rule on rows ----

struct LoadCase {
    const char* what;
    QList<LoadPeriod> rows;
    // 0 asks for all subjects, and any row's subject then matches.
    qint64 subject;
    // 0 is the whole group. A whole-group row opens a day for any subgroup. A subgroup row opens
    // it for its own subgroup and for the whole group, but not for another subgroup.
    int subgroup;
    QDate day;
    bool open;
};

// LoadPeriod reads as subject, subgroup, first day and last day, both days inclusive. A missing
// first day sets no lower limit, but a missing last day keeps that row from opening any day, so
// noStart opens 1 January 1990 and noEnd opens nothing.
TEST(JournalLoads, ADayIsOpenWhenSomeRowOfTheFilterCoversIt) {
    const LoadPeriod math{7, 0, D(2024, 9, 10), D(2024, 9, 20)};
    const LoadPeriod physSub2{8, 2, D(2024, 9, 1), D(2024, 12, 31)};
    const LoadPeriod noStart{9, 0, QDate(), D(2024, 9, 15)};
    const LoadPeriod noEnd{9, 0, D(2024, 9, 1), QDate()};
    const LoadCase cases[] = {
        {"inside the period", {math}, 7, 0, D(2024, 9, 10), true},
        {"last day included", {math}, 7, 0, D(2024, 9, 20), true},
        {"before the start", {math}, 7, 0, D(2024, 9, 9), false},
        {"after the end", {math}, 7, 0, D(2024, 9, 21), false},
        {"another subject", {math}, 8, 0, D(2024, 9, 15), false},
        {"all subjects take any row", {math, physSub2}, 0, 0, D(2024, 9, 25), true},
        {"subgroup row for the whole group", {physSub2}, 8, 0, D(2024, 9, 25), true},
        {"subgroup row for its own subgroup", {physSub2}, 8, 2, D(2024, 9, 25), true},
        {"subgroup row for another subgroup", {physSub2}, 8, 1, D(2024, 9, 25), false},
        {"whole-group row for a subgroup", {math}, 7, 1, D(2024, 9, 15), true},
        {"no start limits nothing", {noStart}, 9, 0, D(1990, 1, 1), true},
        {"no start, after the end", {noStart}, 9, 0, D(2024, 9, 16), false},
        {"no end closes every day", {noEnd}, 9, 0, D(2024, 9, 2), false},
        {"no rows", {}, 0, 0, D(2024, 9, 2), false},
        // The first row closes the day, a later one opens it: the order must not matter.
        {"a later row opens the day", {noEnd, math}, 0, 0, D(2024, 9, 12), true},
        {"a later row of the subgroup", {physSub2, math}, 0, 1, D(2024, 9, 12), true},
    };
    for (const LoadCase& c : cases)
        EXPECT_EQ(LoadsOpenDay(c.rows, c.subject, c.subgroup, c.day), c.open) << c.what;
    // This is the pair from "a later row opens the day" in the other order: the 12th is open
    // whichever row comes first.
    QList<LoadPeriod> reversed = {math, noEnd};
    EXPECT_TRUE(LoadsOpenDay(reversed, 0, 0, D(2024, 9, 12)));
}

// Overlap counts shared end days. A load ending on 20 September opens a period that starts that
// day, while a load starting on 10 September leaves a period ending on the 9th closed.
TEST(JournalLoads, APeriodIsOpenWhenARowOverlapsIt) {
    const QList<LoadPeriod> rows = {{7, 0, D(2024, 9, 10), D(2024, 9, 20)}};
    EXPECT_TRUE(LoadsOpenPeriod(rows, 7, 0, D(2024, 9, 1), D(2024, 9, 30)));
    EXPECT_TRUE(LoadsOpenPeriod(rows, 7, 0, D(2024, 9, 20), D(2024, 10, 31)));
    EXPECT_FALSE(LoadsOpenPeriod(rows, 7, 0, D(2024, 10, 1), D(2024, 10, 31)));
    EXPECT_FALSE(LoadsOpenPeriod(rows, 7, 0, D(2024, 8, 1), D(2024, 9, 9)));
}

// ---- reads on a database ----

class JournalRulesDb : public ::testing::Test {
protected:
    // Loads go to SPNAGR as group, subject, subgroup, first and last day. Lessons go to UROKI as
    // day, lesson number, group, subgroup and subject. Group 2 holds only subject 6, so seeing any
    // of its rows in a group 1 result would show the group filter failing.
    void SetUp() override {
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        auto& db = *gDatabase;
        run("INSERT INTO SPGRUP (IDG, NAIM) VALUES (1, 'П-11'), (2, 'П-12')");
        run("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Физика'), (2, 'алгебра'), (3, 'Химия'), "
            "(4, 'Биология'), (5, 'Экология'), (6, 'Чужая')");
        // Loads of group 1: algebra 10..20 September; physics in subgroup 2 all term;
        // chemistry ended in August; biology starts in October; ecology has no end.
        const QVariantList loads[] = {
            {1, 2, 0, D(2024, 9, 10), D(2024, 9, 20)}, {1, 1, 2, D(2024, 9, 1), D(2024, 12, 31)},
            {1, 3, 0, D(2024, 3, 1), D(2024, 8, 31)},  {1, 4, 0, D(2024, 10, 1), D(2024, 12, 31)},
            {1, 5, 0, D(2024, 9, 1), QVariant()},      {2, 6, 0, D(2024, 9, 1), D(2024, 9, 30)},
        };
        // The empty QVariant binds as NULL, so ecology's load has no last day and, by the rule
        // above, opens no day.
        for (const QVariantList& l : loads)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO SPNAGR (IDG, IDD, IDGG, DATNN, "
                                                  "DATKK) VALUES (?, ?, ?, ?, ?)"),
                                   l));
        // Lessons of group 1 in September: algebra on the 2nd (twice) and 5th, physics
        // of subgroup 1 on the 3rd, chemistry with an empty subgroup on the 30th.
        const QVariantList lessons[] = {
            {D(2024, 9, 2), 1, 1, 0, 2},           {D(2024, 9, 2), 2, 1, 0, 2},
            {D(2024, 9, 5), 1, 1, 0, 2},           {D(2024, 9, 3), 1, 1, 1, 1},
            {D(2024, 9, 30), 3, 1, QVariant(), 3}, {D(2024, 10, 1), 1, 1, 0, 4},
            {D(2024, 9, 4), 1, 2, 0, 6},
        };
        // The chemistry lesson with a NULL subgroup and the biology lesson of 1 October feed the
        // cases below. The group 2 lesson on the 4th must not show up for group 1.
        for (const QVariantList& l : lessons)
            ASSERT_TRUE(db.execute(
                QStringLiteral(
                    "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, ?, ?, ?, ?)"),
                l));
    }
    void TearDown() override { CloseTestDatabase(); }
    void run(const char* sql) {
        ASSERT_TRUE(gDatabase->execute(QString::fromUtf8(sql)))
            << gDatabase->lastError().description.toStdString();
    }
    // The order the call returned is kept, so the comparisons check sorting as well as content.
    static QStringList names(const QList<SubjectEntry>& list) {
        QStringList out;
        for (const SubjectEntry& s : list) out << s.name;
        return out;
    }
    // The vector is indexed by day of the month and slot 0 is unused, so September's vector has 31
    // slots. Only the numbers of open days are collected.
    static QList<int> openDays(const QVector<bool>& open) {
        QList<int> out;
        for (int d = 1; d < open.size(); ++d)
            if (open[d]) out << d;
        return out;
    }
};

// With loads as the source, only loads of exactly the asked subgroup are listed. Subgroup 0 and -1
// both give algebra alone, and subgroup 2 gives physics without the whole-group algebra.
TEST_F(JournalRulesDb, LoadsListTheSubjectsThatOverlapThePeriod) {
    auto& db = *gDatabase;
    // Whole group: only whole-group loads; chemistry ended, biology not begun, ecology
    // has no end.
    EXPECT_EQ(names(SubjectsOfPeriod(db, 1, 0, D(2024, 9, 1), D(2024, 9, 30), false)),
              QStringList{"алгебра"});
    EXPECT_EQ(names(SubjectsOfPeriod(db, 1, -1, D(2024, 9, 1), D(2024, 9, 30), false)),
              QStringList{"алгебра"});
    EXPECT_EQ(names(SubjectsOfPeriod(db, 1, 2, D(2024, 9, 1), D(2024, 9, 30), false)),
              QStringList{"Физика"});
    EXPECT_EQ(names(SubjectsOfPeriod(db, 1, 0, D(2024, 10, 1), D(2024, 10, 31), false)),
              QStringList{"Биология"});
    EXPECT_EQ(names(SubjectsOfPeriod(db, 1, 0, D(2024, 8, 1), D(2024, 8, 31), false)),
              QStringList{"Химия"});
}

// With lessons as the source, each subject of group 1's lessons in the period is listed once, and
// case is ignored in the order: "алгебра" comes before "Химия", which code-point order would
// reverse. For the whole group, the three algebra lessons and the NULL-subgroup chemistry lesson
// count, but the subgroup 1 physics lesson does not. The id is the subject key.
TEST_F(JournalRulesDb, LessonsListTheirSubjectsOnceByName) {
    auto& db = *gDatabase;
    const QList<SubjectEntry> whole =
        SubjectsOfPeriod(db, 1, 0, D(2024, 9, 1), D(2024, 9, 30), true);
    EXPECT_EQ(names(whole), (QStringList{"алгебра", "Химия"}));
    EXPECT_EQ(whole.first().id, 2);
    EXPECT_EQ(names(SubjectsOfPeriod(db, 1, 1, D(2024, 9, 1), D(2024, 9, 30), true)),
              QStringList{"Физика"});
    EXPECT_TRUE(SubjectsOfPeriod(db, 1, 0, D(2024, 9, 6), D(2024, 9, 29), true).isEmpty());
}

// gHoursPerLesson is fixed here so the result does not depend on an earlier test. statementCount
// shows the whole month is read with one statement.
TEST_F(JournalRulesDb, OpenDaysFollowTheOption) {
    auto& db = *gDatabase;
    gHoursPerLesson = 2;
    const quint64 before = db.statementCount();
    const QVector<bool> byLoad = OpenDaysOfMonth(db, 1, 2, 0, 2024, 9, false);
    EXPECT_EQ(db.statementCount() - before, 1u);
    ASSERT_EQ(byLoad.size(), 31);
    QList<int> tenToTwenty;
    for (int d = 10; d <= 20; ++d) tenToTwenty << d;
    EXPECT_EQ(openDays(byLoad), tenToTwenty);
    // All subjects: physics (subgroup 2) opens the whole month for the whole group...
    EXPECT_EQ(openDays(OpenDaysOfMonth(db, 1, 0, 0, 2024, 9, false)).size(), 30);
    // ...but not for subgroup 1, which keeps the whole-group algebra.
    EXPECT_EQ(openDays(OpenDaysOfMonth(db, 1, 0, 1, 2024, 9, false)), tenToTwenty);

    // By lessons, the whole group sees every lesson day of the group, including the subgroup 1
    // lesson on the 3rd and the NULL-subgroup lesson on the 30th. Subject 2 keeps only its days 2
    // and 5, and group 2 has no subject 2 lesson.
    EXPECT_EQ(openDays(OpenDaysOfMonth(db, 1, 0, 0, 2024, 9, true)), (QList<int>{2, 3, 5, 30}));
    EXPECT_EQ(openDays(OpenDaysOfMonth(db, 1, 2, 0, 2024, 9, true)), (QList<int>{2, 5}));
    EXPECT_TRUE(openDays(OpenDaysOfMonth(db, 2, 2, 0, 2024, 9, true)).isEmpty());
}

// A period is open when some day in it is open. Algebra's load opens September but not October,
// and ecology's load with no last day opens nothing. By lessons, the biology lesson of 1 October
// opens October but not September.
TEST_F(JournalRulesDb, AMonthIsOpenBySomeDay) {
    auto& db = *gDatabase;
    EXPECT_TRUE(IsPeriodOpen(db, 1, 2, 0, D(2024, 9, 1), D(2024, 9, 30), false));
    EXPECT_FALSE(IsPeriodOpen(db, 1, 2, 0, D(2024, 10, 1), D(2024, 10, 31), false));
    EXPECT_FALSE(IsPeriodOpen(db, 1, 5, 0, D(2024, 9, 1), D(2024, 9, 30), false));
    EXPECT_TRUE(IsPeriodOpen(db, 1, 4, 0, D(2024, 10, 1), D(2024, 10, 31), true));
    EXPECT_FALSE(IsPeriodOpen(db, 1, 4, 0, D(2024, 9, 1), D(2024, 9, 30), true));
}

// ---- indexes ----

bool hasIndex(Database& db, const QString& table, const QString& name, const QString& fields) {
    // The index is found by name, then its field list is compared as the database reports it. An
    // absent name or different fields give false.
    for (const IndexInfo& ix : db.indexes(table))
        if (ix.name == name) return ix.fields == fields;
    return false;
}

// A new file must get every speed index. The test then drops them all, adds a foreign POS index
// and the two older, narrower USP indexes, and runs the structure check. The speed indexes must
// return, the two older ones must go and the foreign one must stay.
TEST(JournalIndexes, NewAndUpgradedFilesGetThemAndTheCheckMindsExtraOnes) {
    const QString path = OpenEmptyDatabase();
    ASSERT_TRUE(gDatabase);
    auto check = [](Database& db) {
        EXPECT_TRUE(hasIndex(db, "POS", "ixPosIdDat", "+ID;+dat"));
        EXPECT_TRUE(hasIndex(db, "POS", "ixPosDat", "+dat"));
        EXPECT_TRUE(hasIndex(db, "UROKI", "ixUrokiIdgDat", "+IDG;+DAT"));
        EXPECT_TRUE(hasIndex(db, "SPSTUD", "ixSpstudIdg", "+IDG"));
        EXPECT_TRUE(hasIndex(db, "USP", "ixUspIddIdDat", "+IDD;+ID;+DAT"));
        EXPECT_TRUE(hasIndex(db, "USP", "ixUspIdDat", "+ID;+DAT"));
        EXPECT_TRUE(hasIndex(db, "USP", "ixUspDatOcIdd", "+DAT;+OC;+TEK;+it;+ID;+IDD"));
        // Replaced by the wider ones above.
        EXPECT_FALSE(hasIndex(db, "USP", "ixUspId", "+ID"));
        EXPECT_FALSE(hasIndex(db, "USP", "ixUspDatOc", "+DAT;+OC;+TEK;+it;+ID"));
    };
    check(*gDatabase);
    // An older file without them, and with an index of someone else's.
    for (const SpeedIndexDef& def : SpeedIndexes())
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("DROP INDEX \"") +
                                       Database::storedIndexName(def.table, def.index.name) +
                                       QLatin1Char('"')));
    // Made with plain SQL as POS__Mine, this index reads back as index Mine of POS, the name
    // hasIndex looks for at the end.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("CREATE INDEX POS__Mine ON POS (nuv)")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("CREATE INDEX \"") +
                                   Database::storedIndexName("USP", "ixUspId") +
                                   QStringLiteral("\" ON USP (ID)")));
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("CREATE INDEX \"") +
                                   Database::storedIndexName("USP", "ixUspDatOc") +
                                   QStringLiteral("\" ON USP (DAT, OC, TEK, it, ID)")));
    CloseTestDatabase();
    // PromptScript records the prompts shown while it lives. An empty record means the check asked
    // the user nothing.
    PromptScript script;
    ASSERT_TRUE(CreateOrCheckDatabase(path, false));
    EXPECT_TRUE(script.records().isEmpty()) << script.texts().join('\n').toStdString();
    DbError err;
    auto db = Database::open(path, true, &err);
    ASSERT_TRUE(db);
    check(*db);
    EXPECT_TRUE(hasIndex(*db, "POS", "Mine", "+nuv"));
}

}  // namespace
