/*
 * Builds a small database whose figures can be counted by hand, plus helpers that print a document
 * of it to PDF and read it back. OpenDocumentFixture must run first: it fills gDatabase through
 * OpenFilledDatabase with fill, then sets the globals and options that the documents read.
 * FixtureRequest then describes a document. PrintedDocumentText prints it through ShowDocument
 * under a fake shell and scripted answers, and turns the PDF into layout text with pdftotext.
 * PrintedLines and ExpectPrintedFigure pick values out of that text and check them.
 */
#include "reports/DocumentFixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cmath>

#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "reports/CollegeRows.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// Days of September 2023, the month that the fixture's requests ask for.
QDate sep(int day) { return QDate(2023, 9, day); }

// A student who is not expelled gets an empty string as the order rather than Null. An expelled
// one gets a non-empty order text.
void student(int id, int group, const char* fam, const char* im, const QVariant& otch,
             bool expelled = false) {
    FillStatement(
        QStringLiteral("INSERT INTO SPSTUD (ID, IDG, FAM, IM, OTCH, prikazOtch) VALUES (?, ?, ?, "
                       "?, ?, ?)"),
        {id, group, QString::fromUtf8(fam), QString::fromUtf8(im), otch,
         expelled ? QStringLiteral("Приказ 7-к") : QString(QLatin1String(""))});
}

// IDGG is always 0, and the subject number fills both IDD and IDP.
void lesson(int group, int subject, const QDate& day, int number) {
    FillStatement(QStringLiteral(
                      "INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD, IDP) VALUES (?, ?, ?, 0, ?, ?)"),
                  {day, number, group, subject, subject});
}

// UR is always 1, even for physics, whose lessons are number 2.
void absence(int studentId, int subject, const QDate& day, int excused, int unexcused) {
    FillStatement(
        QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, ?, ?, ?, 1, ?)"),
        {studentId, excused, unexcused, day, subject});
}

// kind 0: a lesson grade; 1: the monthly grade; 2: the final grade.
void grade(int studentId, int subject, int mark, const QDate& day, int kind) {
    // "it" is -1 only for final grades and TEK is -1 only for lesson grades, so a monthly grade
    // (kind 1) has both set to 0.
    FillStatement(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, ?, ?, ?, ?, ?)"),
        {studentId, subject, mark, day, kind == 2 ? -1 : 0, kind == 0 ? -1 : 0});
}

// All rows are written in one transaction. The ASSERT on commit returns from fill and fails the
// test if the rows did not land.
void fill() {
    Transaction tx(gDatabase.get());
    FillStatement(QStringLiteral("INSERT INTO RASP (DATR, MNJ) VALUES (?, 2)"), {sep(15)});
    FillSpecialitiesAndGroups();
    FillStatement(
        QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Математика'), (2, 'Физика')"));
    FillStatement(
        QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Петров П.П.'), "
                       "(2, 'Сидорова А.А.'), (3, 'Орлов И.И.')"));
    // Physics passes to another teacher in January.
    FillStatement(
        QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, DATNN, DATKK) VALUES "
                       "(1, 1, 1, '2023-09-01', '2024-06-30'), (3, 1, 2, '2024-01-01', "
                       "'2024-06-30'), (2, 1, 2, '2023-09-01', '2023-12-31')"));

    // Student 4 is the expelled one; students 5 and 6 are in group 2 and student 7 is in group 3.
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

    // For maths in September, student 1 has 2 excused hours (on the 4th) and 2 unexcused hours (on
    // the 11th). The October row falls only within the study period.
    absence(1, kMaths, sep(4), 2, 0);
    absence(1, kMaths, sep(11), 0, 2);
    absence(1, kMaths, QDate(2023, 10, 2), 0, 2);  // October: the final report only
    absence(2, kPhysics, sep(5), 0, 2);
    absence(2, kMaths, sep(6), 0, 2);
    // Student 3's one physics row holds both kinds: 2 excused and 2 unexcused hours.
    absence(3, kPhysics, sep(12), 2, 2);
    absence(4, kMaths, sep(4), 0, 4);  // expelled: counts nowhere
    absence(5, kMaths, sep(4), 0, 2);  // "П-21"

    // Lesson grades of mathematics; the 7th has no lesson.
    grade(1, kMaths, 5, sep(4), 0);
    // Over lesson days, student 1 has maths grades 5 and 4, and student 2 has 3 and 2.
    grade(1, kMaths, 4, sep(6), 0);
    grade(2, kMaths, 3, sep(4), 0);
    grade(2, kMaths, 2, sep(11), 0);
    grade(3, kMaths, 5, sep(6), 0);
    grade(3, kMaths, 4, sep(7), 0);
    // Monthly grades of September.
    grade(1, kMaths, 5, sep(30), 1);
    // Monthly September grades for group 1: maths 5, 3 and 4 (average 4); physics 4, 2 and 1.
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
    // Final grades dated 20.06.2024 fall inside the study period ending 30.06.2024.
    grade(1, kPhysics, 5, QDate(2024, 6, 20), 2);
    grade(2, kMaths, 4, QDate(2024, 6, 20), 2);
    grade(2, kPhysics, 3, QDate(2024, 6, 20), 2);
    grade(3, kMaths, 2, QDate(2024, 6, 20), 2);
    grade(3, kPhysics, 4, QDate(2024, 6, 20), 2);
    // Dated 05.07.2024, which is after kStudyEnd, so it lies outside the study period.
    grade(1, kMaths, 2, QDate(2024, 7, 5), 2);
    ASSERT_TRUE(tx.commit());
}

}  // namespace

void OpenDocumentFixture() {
    OpenFilledDatabase(QStringLiteral("documents"), fill);
    // ASSERT in a void function only returns, so on failure the globals below are left unset.
    ASSERT_TRUE(gDatabase);
    gUseSchedule = true;
    // Absences in fill are recorded in hours of 2 or 4, consistent with 2 hours per lesson.
    gHoursPerLesson = 2;
    gPeriodStart = kStudyStart;
    gPeriodEnd = kStudyEnd;
    // Starts from the current options and changes only the institution name before applying them.
    Options options = CurrentOptions();
    options.instName = QStringLiteral("Колледж связи");
    ApplyOptions(options, true);
    gSchoolMode = 0;
}

// The default subject of -1 stands for every subject, as in the print plans.
DocumentRequest FixtureRequest(DocumentKind kind, int subject) {
    DocumentRequest q;
    q.kind = kind;
    q.groupId = kFixtureGroup;
    q.month = 8;  // September
    q.year = 2023;
    // The period is the whole study period, while the month and year select September 2023.
    q.subjectId = subject;
    q.periodStart = kStudyStart;
    q.periodEnd = kStudyEnd;
    return q;
}

QString PrintedDocumentText(const DocumentRequest& request) {
    // Without pdftotext the test fails at once with an empty text, instead of failing later on a
    // missing tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        ADD_FAILURE() << "pdftotext (poppler-utils) is not installed";
        return QString();
    }
    // The counter gives each call its own file name, so documents printed in one run do not
    // overwrite each other.
    static int printed = 0;
    const QString pdf = TestFile(QStringLiteral("printed-%1.pdf").arg(++printed));
    // The fake shell is installed for this call only, through the scoped object.
    FakeShell shell;
    ScopedShell scoped(&shell);
    PromptScript script;
    // The answers are consumed in order: "Нет" to the first prompt, then the file name to the text
    // prompt. They must be scripted before ShowDocument asks.
    script.answer(vbNo).answerText(pdf);
    EXPECT_TRUE(ShowDocument(request));
    QProcess p;
    // -layout keeps each table row on one text line, and "-" sends the text to standard output.
    // This is what lets PrintedLines split rows by blanks.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // After a 20-second wait the conversion counts as failed and an empty text is returned.
    if (!p.waitForFinished(20000)) {
        ADD_FAILURE() << "pdftotext did not finish";
        return QString();
    }
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(text.isEmpty()) << pdf.toStdString();
    return text;
}

// Lines without the name are skipped. On a line holding the name more than once, only the text
// after its first occurrence is kept.
QList<QStringList> PrintedLines(const QString& text, const QString& name) {
    QList<QStringList> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int at = int(line.indexOf(name));
        // Example: "  Аксенов Иван   4   2" with the name "Аксенов" gives {"Иван", "4", "2"},
        // because runs of blanks produce no empty words.
        if (at >= 0)
            lines << line.mid(at + name.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return lines;
}

void ExpectPrintedFigure(const QString& printed, double exact, const QString& what) {
    const int comma = int(printed.indexOf(QLatin1Char(',')));
    // The decimals are the characters after the comma; a printed value with no comma has 0
    // decimals.
    const int decimals = comma < 0 ? 0 : int(printed.size()) - comma - 1;
    bool ok = false;
    const double shown = QString(printed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    EXPECT_TRUE(ok) << what.toStdString() << ": " << printed.toStdString();
    // A whole share ("80") stands for one decimal dropped.
    const double half = 0.5 * std::pow(10.0, -std::max(decimals, 1));
    // The tolerance is half a unit of the last shown digit, and never less than 0.05. For example,
    // "66,7" against 66.667 differs by 0.033, within 0.05. "3,83" against 3.8333 has a tolerance
    // of 0.005. The extra 1e-9 absorbs floating-point error at the boundary.
    EXPECT_LE(std::abs(shown - exact), half + 1e-9)
        << what.toStdString() << ": printed " << printed.toStdString() << " for " << exact;
}
