// What the documents dialog and the print command decide without a window: the box
// rules, the requests a Print makes or the message refusing it, the journals'
// requests, and the students of a report card.
#include <gtest/gtest.h>

#include <QDate>

#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "reports/DocumentChoice.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

using B = DocumentBox;

// Boxes as letters in dialog order: "1" Ch1, "k" Ck1, "2" Ch2, "6" Ch6, "t" Check1,
// "3" Ch3, "4" Ch4.
const char kLetters[] = "1k26t34";

// Ticks the box whose kLetters position matches each letter. Letters not in kLetters are ignored,
// and a repeated letter ticks the same box once. Example: "6t" ticks positions 3 and 4, which are
// Ch6 and Check1.
DocumentBoxes boxesOf(const char* letters) {
    DocumentBoxes b;
    for (const char* p = letters; *p; ++p)
        for (int i = 0; i < kDocumentBoxCount; ++i)
            if (kLetters[i] == *p) b.ticked[size_t(i)] = true;
    return b;
}

// Reads the ticks back in dialog order, whatever order they were written in, so "t6" returns as
// "6t". This is why every expected box string in these tests is written in kLetters order.
QString lettersOf(const DocumentBoxes& b) {
    QString s;
    for (int i = 0; i < kDocumentBoxCount; ++i)
        if (b.ticked[size_t(i)]) s += QLatin1Char(kLetters[i]);
    return s;
}

// Maps the kinds to names so a failed comparison prints readable words. A value outside the switch
// gives an empty string.
QString kindName(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::PosMonth:
            return QStringLiteral("PosMonth");
        case DocumentKind::UspMonth:
            return QStringLiteral("UspMonth");
        case DocumentKind::UspBySubject:
            return QStringLiteral("UspBySubject");
        case DocumentKind::ReportCards:
            return QStringLiteral("ReportCards");
        case DocumentKind::Truancy:
            return QStringLiteral("Truancy");
        case DocumentKind::FinalReport:
            return QStringLiteral("FinalReport");
        case DocumentKind::Summary:
            return QStringLiteral("Summary");
    }
    return QString();
}

// The names of the plan's requests in plan order, so a comparison checks the order as well as the
// kinds.
QStringList kindsOf(const DocumentPlan& plan) {
    QStringList out;
    for (const DocumentRequest& r : plan.requests) out << kindName(r.kind);
    return out;
}

// Only passed through into the requests; the tests check that each request carries these dates
// unchanged.
const QDate kStart(2023, 9, 1);
const QDate kEnd(2024, 6, 30);

// Fills every field so that only the ticked boxes decide the plan; the refusal tests then blank
// one field at a time. The "all subjects" tests pass -1 as subjectId.
DocumentChoice choiceOf(const char* letters, const QString& subject = QStringLiteral("Физика"),
                        int subjectId = 7) {
    DocumentChoice c;
    c.boxes = boxesOf(letters);
    c.groupId = 12;
    c.monthIndex = 2;
    // The leading blank checks that the year is read with blanks trimmed, giving 2024 in the
    // requests.
    c.yearText = QStringLiteral(" 2024");
    c.subjectId = subjectId;
    c.subjectText = subject;
    c.periodStart = kStart;
    c.periodEnd = kEnd;
    return c;
}

// Each case starts from the "before" boxes, changes one box to the given state, and checks both
// the resulting set and whether the subject list is enabled. In every case the list is enabled
// exactly when "1" or "k" remains ticked.
TEST(DocumentBoxRules, EachBoxClearsWhatItExcludes) {
    struct Case {
        const char* before;
        B box;
        bool ticked;
        const char* after;
        bool subjects;
    };
    const Case cases[] = {
        {"", B::Ch1, true, "1", true},
        {"6t", B::Ch1, true, "1t", true},
        {"1", B::Ch1, false, "", false},
        {"1k", B::Ch1, false, "k", true},
        {"", B::Ck1, true, "k", true},
        {"6", B::Ck1, true, "k", true},
        {"1k", B::Ck1, false, "1", true},
        {"k", B::Ck1, false, "", false},
        {"6", B::Ch2, true, "2", false},
        {"6", B::Ch3, true, "3", false},
        {"6", B::Ch4, true, "4", false},
        {"23", B::Ch2, false, "3", false},
        // The report card goes alone, the truancy report aside.
        {"1k234t", B::Ch6, true, "6t", false},
        {"6t", B::Ch6, false, "t", false},
        {"6", B::Check1, true, "6t", false},
        {"1t", B::Check1, false, "1", true},
        {"", B::Check1, true, "t", false},
    };
    for (const Case& c : cases) {
        // The rule receives only the changed box and its new state, so ticking and unticking the
        // same box give different results from the same start.
        const DocumentBoxes after = ApplyBoxRule(boxesOf(c.before), c.box, c.ticked);
        EXPECT_EQ(lettersOf(after), QString::fromLatin1(c.after))
            << c.before << " box " << int(c.box) << " " << c.ticked;
        // Checked on the result of the rule, so a box cleared by the rule also turns the list off,
        // as in "1k234t" with Ch6 ticked.
        EXPECT_EQ(SubjectListEnabled(after), c.subjects) << c.before << " box " << int(c.box);
    }
}

// Box order does not set the request order. "1k2t34" yields the plan's own sequence, with Truancy
// last, as it also is for "6t".
TEST(DocumentPlanTest, TickedBoxesGiveTheirDocumentsInOrderWithTheWholeContext) {
    const DocumentPlan plan = PlanDocuments(choiceOf("1k2t34"));
    EXPECT_TRUE(plan.message.isEmpty());
    EXPECT_EQ(kindsOf(plan), (QStringList{"PosMonth", "UspBySubject", "FinalReport", "UspMonth",
                                          "Summary", "Truancy"}));
    // Every request carries the whole context, including subject 7, even for documents that are
    // not by subject. The flags stay off and the student list stays empty.
    for (const DocumentRequest& r : plan.requests) {
        EXPECT_EQ(r.groupId, 12);
        EXPECT_EQ(r.month, 2);
        EXPECT_EQ(r.year, 2024);
        EXPECT_EQ(r.subjectId, 7);
        EXPECT_EQ(r.periodStart, kStart);
        EXPECT_EQ(r.periodEnd, kEnd);
        EXPECT_FALSE(r.finalGrades);
        EXPECT_TRUE(r.studentIds.isEmpty());
        EXPECT_FALSE(r.withoutGrades);
    }

    // The report cards, then the truancy report; nothing else goes with them.
    EXPECT_EQ(kindsOf(PlanDocuments(choiceOf("6t"))), (QStringList{"ReportCards", "Truancy"}));
    // Ch6 alone gives just the report cards.
    EXPECT_EQ(kindsOf(PlanDocuments(choiceOf("6"))), QStringList{"ReportCards"});

    // Nothing ticked: nothing asked and nothing said.
    const DocumentPlan none = PlanDocuments(choiceOf(""));
    EXPECT_TRUE(none.requests.isEmpty());
    EXPECT_TRUE(none.message.isEmpty());
}

TEST(DocumentPlanTest, AllSubjectsGoOnlyWithTheAttendanceStatementAlone) {
    const QString all = QStringLiteral("Все предметы");
    struct Case {
        const char* boxes;
        QString subject;
        bool refused;
    };
    // A case is refused exactly when the subject list is enabled and anything besides "1" is
    // ticked. Lists that are off ("2", "3", "t4") pass even with "Все предметы" selected.
    const Case cases[] = {
        {"1", all, false},
        {"k", all, true},
        {"12", all, true},
        {"1t", all, true},
        {"1k", all, true},
        // The subject list is off: the rule does not look at it.
        {"2", all, false},
        {"3", all, false},
        {"t4", all, false},
        // Read as the list shows it, blanks and case aside.
        {"k", QStringLiteral("  все ПРЕДМЕТЫ "), true},
        {"k", QStringLiteral("Физика"), false},
    };
    for (const Case& c : cases) {
        // subjectId -1 is passed along with "Все предметы"; the request built from "1" alone keeps
        // that -1.
        const DocumentPlan plan = PlanDocuments(choiceOf(c.boxes, c.subject, -1));
        if (c.refused) {
            EXPECT_EQ(plan.message, QStringLiteral("При выборе \"Все предметы\" доступна печать "
                                                   "только ведомости посещаемости"))
                << c.boxes;
            // This refusal is informational, unlike the exclamation style used for missing fields
            // below.
            EXPECT_EQ(plan.messageStyle, vbOKOnly | vbInformation);
            EXPECT_TRUE(plan.requests.isEmpty()) << c.boxes;
        } else {
            EXPECT_TRUE(plan.message.isEmpty()) << c.boxes;
            EXPECT_FALSE(plan.requests.isEmpty()) << c.boxes;
        }
    }
    // The attendance statement of every subject.
    const DocumentPlan plan = PlanDocuments(choiceOf("1", all, -1));
    // A single request is planned, and its subject id stays -1 rather than naming one subject.
    ASSERT_EQ(plan.requests.size(), 1);
    EXPECT_EQ(plan.requests[0].subjectId, -1);
}

TEST(DocumentPlanTest, AMissingChoiceOrAYearThatIsNoWholeNumberRefusesThePrint) {
    struct Case {
        const char* boxes;
        const char* field;
        QString value;
        QString message;  // empty: printed
    };
    const QString group = QStringLiteral("Выберите группу.");
    const QString month = QStringLiteral("Выберите месяц.");
    const QString year = QStringLiteral("Введите год целым числом.");
    const QString subject = QStringLiteral("Выберите предмет.");
    // Each case blanks one field and states the message, or an empty string if the print goes
    // ahead. The field is needed only by some documents: "4" needs no group, "3" needs no month,
    // "34" needs no valid year, and "2" needs no subject.
    const Case cases[] = {
        {"2", "group", QString(), group},
        {"3", "group", QString(), group},
        {"6", "group", QString(), group},
        // The summary is of the whole college.
        {"4", "group", QString(), QString()},
        {"t", "month", QString(), month},
        {"3", "month", QString(), QString()},
        {"1", "year", QStringLiteral("20x4"), year},
        {"6", "year", QStringLiteral("2024.5"), year},
        {"2", "year", QString(), year},
        {"34", "year", QStringLiteral("год"), QString()},
        // A whole number the up-down cannot show goes on as typed.
        {"2", "year", QStringLiteral("2100"), QString()},
        {"1", "subject", QString(), subject},
        {"2", "subject", QString(), QString()},
    };
    for (const Case& c : cases) {
        DocumentChoice choice = choiceOf(c.boxes);
        const QString field = QString::fromLatin1(c.field);
        // groupId and subjectId are reset to mean "not chosen", while the month uses -1 for the
        // same purpose.
        if (field == QLatin1String("group")) choice.groupId.reset();
        if (field == QLatin1String("month")) choice.monthIndex = -1;
        if (field == QLatin1String("year")) choice.yearText = c.value;
        if (field == QLatin1String("subject")) choice.subjectId.reset();
        const DocumentPlan plan = PlanDocuments(choice);
        EXPECT_EQ(plan.message, c.message) << c.boxes << " " << c.field;
        // A refusal always comes with no requests, and a print always comes with no message.
        EXPECT_EQ(plan.requests.isEmpty(), !c.message.isEmpty()) << c.boxes << " " << c.field;
        if (!c.message.isEmpty()) {
            // Each missing-field refusal uses the exclamation style.
            EXPECT_EQ(plan.messageStyle, vbOKOnly | vbExclamation);
        }
    }
    // value(0) returns a default request if the plan is empty, so a refused plan fails this
    // comparison instead of crashing.
    EXPECT_EQ(PlanDocuments(choiceOf("2")).requests.value(0).year, 2024);
    DocumentChoice far = choiceOf("2");
    far.yearText = QStringLiteral("2100");
    // 2100 is outside what the up-down shows, yet the request keeps it exactly as typed.
    EXPECT_EQ(PlanDocuments(far).requests.value(0).year, 2100);

    // The school wording asks for the class.
    gSchoolMode = 1;
    // With gSchoolMode set to 1, the same missing group asks for the class instead.
    // ResetSharedState runs afterwards even if the check fails, because EXPECT does not abort, so
    // later tests see the default mode.
    DocumentChoice noGroup = choiceOf("2");
    noGroup.groupId.reset();
    EXPECT_EQ(PlanDocuments(noGroup).message, QStringLiteral("Выберите класс."));
    ResetSharedState();
}

// Blanks are accepted only around the digits. Anything else is refused, including an inner blank,
// a separator, a decimal or exponent form, and an eleven-digit number.
TEST(DocumentPlanTest, WholeYearReadsDigitsWithBlanksAroundOnly) {
    EXPECT_EQ(WholeYear(QStringLiteral(" 2024")), 2024);
    EXPECT_EQ(WholeYear(QStringLiteral("2024 ")), 2024);
    EXPECT_EQ(WholeYear(QStringLiteral("1999")), 1999);
    // The empty and blank-only strings show that no default year is made up.
    for (const char* bad : {"", " ", "2024г", "20 24", "2,024", "2024.0", "1e3", "99999999999"})
        EXPECT_FALSE(WholeYear(QString::fromUtf8(bad))) << bad;
}

// For journals, group 0 means no group and subject 0 means every subject. Month 10 and the year,
// trimmed of its blank, pass through unchanged.
TEST(JournalPrintPlanTest, TheAttendanceJournalAsksForItsStatement) {
    JournalChoice j;
    j.groupId = 4;
    j.monthIndex = 10;
    j.yearText = QStringLiteral(" 2023");
    j.subjectId = 9;
    DocumentPlan plan = PlanPosJournalPrint(j, kStart, kEnd);
    ASSERT_EQ(kindsOf(plan), QStringList{"PosMonth"});
    const DocumentRequest& r = plan.requests[0];
    EXPECT_EQ(r.groupId, 4);
    EXPECT_EQ(r.month, 10);
    EXPECT_EQ(r.year, 2023);
    EXPECT_EQ(r.subjectId, 9);
    EXPECT_EQ(r.periodStart, kStart);
    EXPECT_EQ(r.periodEnd, kEnd);

    // "Все дисциплины" is every subject.
    j.subjectId = 0;
    // Subject 0 becomes -1 in the request, the same id the documents dialog uses for every
    // subject.
    EXPECT_EQ(PlanPosJournalPrint(j, kStart, kEnd).requests.value(0).subjectId, -1);

    struct Case {
        qint64 group;
        int month;
        const char* year;
        const char* message;
    };
    // The second case is missing all three fields and still gets the group message, so the group
    // is checked first, then the month, then the year.
    const Case refusals[] = {
        {0, 10, "2023", "Ошибка: не выбрана группа."},
        {0, -1, "x", "Ошибка: не выбрана группа."},
        {4, -1, "2023", "Ошибка: не выбран месяц."},
        {4, 10, "20x3", "Ошибка: неверный год."},
    };
    // The same JournalChoice is reused, so each case overwrites the group, month and year.
    for (const Case& c : refusals) {
        j.groupId = c.group;
        j.monthIndex = c.month;
        j.yearText = QString::fromLatin1(c.year);
        plan = PlanPosJournalPrint(j, kStart, kEnd);
        EXPECT_EQ(plan.message, QString::fromUtf8(c.message));
        EXPECT_TRUE(plan.requests.isEmpty());
    }
}

// finalGrades chooses between the month statement (UspMonth) and the final one (UspBySubject, with
// finalGrades set).
TEST(JournalPrintPlanTest, TheGradesJournalAsksForOneOfItsTwoStatements) {
    JournalChoice j;
    j.groupId = 4;
    j.monthIndex = 1;
    j.yearText = QStringLiteral(" 2024");
    j.subjectId = 9;
    // The month statement copies the group, month, year and subject straight from the choice.
    DocumentPlan plan = PlanUspJournalPrint(j, false, kStart, kEnd);
    ASSERT_EQ(kindsOf(plan), QStringList{"UspMonth"});
    EXPECT_EQ(plan.requests[0].groupId, 4);
    EXPECT_EQ(plan.requests[0].month, 1);
    EXPECT_EQ(plan.requests[0].year, 2024);
    EXPECT_EQ(plan.requests[0].subjectId, 9);
    EXPECT_FALSE(plan.requests[0].finalGrades);

    // "Итоговые": the study year over two calendar years, its first year taken.
    j.yearText = QStringLiteral("2023 - 2024");
    // The final statement needs no month. From "2023 - 2024" the first year, 2023, becomes the
    // year.
    j.monthIndex = -1;
    plan = PlanUspJournalPrint(j, true, kStart, kEnd);
    ASSERT_EQ(kindsOf(plan), QStringList{"UspBySubject"});
    EXPECT_TRUE(plan.requests[0].finalGrades);
    EXPECT_EQ(plan.requests[0].year, 2023);
    EXPECT_EQ(plan.requests[0].groupId, 4);
    EXPECT_EQ(plan.requests[0].subjectId, 9);
    EXPECT_EQ(plan.requests[0].periodStart, kStart);
    EXPECT_EQ(plan.requests[0].periodEnd, kEnd);
    // Another study year than the options' one: the study period moved to its years,
    // as the journal shows it, whichever way the year text was written.
    for (const char* text : {"2022 - 2023", "2022 -  2023", " 2022"}) {
        SCOPED_TRACE(text);
        j.yearText = QString::fromLatin1(text);
        // A period unlike kStart/kEnd is used so that a shift is visible; with year 2023 and
        // kStart/kEnd, the dates above stay as given.
        plan = PlanUspJournalPrint(j, true, QDate(2023, 9, 2), QDate(2024, 6, 25));
        ASSERT_EQ(plan.requests.size(), 1);
        EXPECT_EQ(plan.requests[0].year, 2022);
        EXPECT_EQ(plan.requests[0].periodStart, QDate(2022, 9, 2));
        EXPECT_EQ(plan.requests[0].periodEnd, QDate(2023, 6, 25));
    }
    // A single-year text is accepted as well, and with finalGrades set, subject 0 is allowed.
    j.yearText = QStringLiteral("2024");
    j.subjectId = 0;
    EXPECT_EQ(PlanUspJournalPrint(j, true, kStart, kEnd).requests.value(0).year, 2024);

    // The month's statement is of one subject.
    j.monthIndex = 1;
    // The same subject 0 refuses the month statement, which is of one subject only.
    plan = PlanUspJournalPrint(j, false, kStart, kEnd);
    EXPECT_EQ(plan.message, QStringLiteral("Ошибка: не выбрана дисциплина."));
    EXPECT_TRUE(plan.requests.isEmpty());
    // With the group also missing, both statements give the group message, so the group is checked
    // before the subject.
    j.groupId = 0;
    EXPECT_EQ(PlanUspJournalPrint(j, true, kStart, kEnd).message,
              QStringLiteral("Ошибка: не выбрана группа."));
    EXPECT_EQ(PlanUspJournalPrint(j, false, kStart, kEnd).message,
              QStringLiteral("Ошибка: не выбрана группа."));
}

// Each test starts from the sample database with SPSTUD emptied, so only the students inserted
// here are counted.
class ReportCardStudentsTest : public testing::Test {
protected:
    void SetUp() override {
        OpenSampleDatabase();
        Exec(QStringLiteral("DELETE FROM SPSTUD"));
    }
    void TearDown() override { CloseTestDatabase(); }
    // Inserts one student and returns the new row's id. The order defaults to Null, which means
    // not expelled.
    static qint64 student(int group, const QVariant& fam, const QVariant& im, const QVariant& otch,
                          const QVariant& order = QVariant()) {
        return Insert(QStringLiteral("INSERT INTO SPSTUD (IDG, FAM, IM, OTCH, prikazOtch) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {group, fam, im, otch, order});
    }
};

// Students with a non-empty order text (prikazOtch) are left out, and so is another group's
// student. An empty-string order, as Ёлкин has, counts as not expelled.
TEST_F(ReportCardStudentsTest, TheGroupsStudentsNotExpelledBySurname) {
    const qint64 zh =
        student(1, QStringLiteral("Жуков"), QStringLiteral("Олег"), QStringLiteral("Петрович"));
    // The lowercase surname tests the sorting: by code points the order would be Ёлкин, Жуков,
    // абрамова, but the list expects alphabetical order with case ignored.
    const qint64 ab = student(1, QStringLiteral("абрамова"), QStringLiteral("Анна"), QVariant());
    student(1, QStringLiteral("Бойко"), QStringLiteral("Иван"), QStringLiteral("Ильич"),
            QStringLiteral("Приказ №12"));
    // An empty patronymic gives no trailing blank, just like a Null one.
    const qint64 em = student(1, QStringLiteral("Ёлкин"), QStringLiteral("Юрий"),
                              QStringLiteral(""), QStringLiteral(""));
    const qint64 nn = student(1, QVariant(), QStringLiteral("Без фамилии"), QVariant());
    student(2, QStringLiteral("Андреев"), QStringLiteral("Пётр"), QVariant());

    QStringList texts;
    QList<int> ids;
    for (const ReportCardStudent& s : ReportCardStudents(*gDatabase, 1)) {
        texts << s.text;
        ids << s.id;
    }
    // A Null surname shows as empty text; the patronymic only when there is one.
    EXPECT_EQ(texts,
              (QStringList{" Без фамилии", "абрамова Анна", "Ёлкин Юрий", "Жуков Олег Петрович"}));
    // The ids follow the same order as the texts, so each text stays paired with its student.
    EXPECT_EQ(ids, (QList<int>{int(nn), int(ab), int(em), int(zh)}));
    // A group with no students gives an empty list rather than an error.
    EXPECT_TRUE(ReportCardStudents(*gDatabase, 99).isEmpty());
}

}  // namespace
