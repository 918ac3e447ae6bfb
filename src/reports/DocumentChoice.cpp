/*
 * Turns what the documents dialog or a journal shows into an ordered list of document requests, or
 * into a message that refuses them. PlanDocuments checks the ticked boxes in a fixed order: the
 * "Все предметы" rule, the group, the month and year, then the subject. It then copies one shared
 * request once per document kind. The journal prints go through journalRequest, which needs a
 * group and a numeric year. ReportCardStudents supplies the students a report card can be made
 * for.
 */
#include "reports/DocumentChoice.h"

#include <QRegularExpression>

#include "db/SchoolTerms.h"
#include "grades/UspGrid.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

namespace {

// The message of "Все предметы" with any document but the attendance statement.
const QString kAllSubjectsMessage =
    QStringLiteral("При выборе \"Все предметы\" доступна печать только ведомости посещаемости");

// Boxes of one month's documents: they need a group, a month and a year.
constexpr DocumentBox kMonthBoxes[] = {DocumentBox::Ch1, DocumentBox::Ck1, DocumentBox::Ch2,
                                       DocumentBox::Ch6, DocumentBox::Check1};

// The order documents are produced in, with what each box asks for.
struct BoxDocument {
    DocumentBox box;
    DocumentKind kind;
};
// Ch6 is absent here because PlanDocuments adds the report cards itself, ahead of everything else.
constexpr BoxDocument kBoxDocuments[] = {
    {DocumentBox::Ch1, DocumentKind::PosMonth},    {DocumentBox::Ch2, DocumentKind::UspBySubject},
    {DocumentBox::Ch3, DocumentKind::FinalReport}, {DocumentBox::Ck1, DocumentKind::UspMonth},
    {DocumentBox::Ch4, DocumentKind::Summary},     {DocumentBox::Check1, DocumentKind::Truancy},
};

// A refusal shown in a message box; the style defaults to an OK button with an exclamation icon.
DocumentPlan refusal(const QString& text, int style = vbOKOnly | vbExclamation) {
    DocumentPlan plan;
    plan.message = ApplySchoolTerms(text, 1);
    plan.messageStyle = style;
    return plan;
}

// A refusal for the status line: messageStyle stays 0.
DocumentPlan statusRefusal(const QString& text) {
    DocumentPlan plan;
    plan.message = ApplySchoolTerms(text, 1);
    return plan;
}

}  // namespace

bool DocumentBoxes::any() const {
    for (bool t : ticked)
        if (t) return true;
    return false;
}

// Clearing a box never touches the others, and Check1 coexists with everything. For example, with
// Ch1 and Check1 ticked, ticking Ch6 clears Ch1 and keeps Check1; ticking Ch2 afterwards clears
// Ch6.
DocumentBoxes ApplyBoxRule(DocumentBoxes boxes, DocumentBox box, bool ticked) {
    boxes[box] = ticked;
    if (!ticked || box == DocumentBox::Check1) return boxes;
    if (box == DocumentBox::Ch6) {
        for (DocumentBox other : {DocumentBox::Ch1, DocumentBox::Ch2, DocumentBox::Ch3,
                                  DocumentBox::Ch4, DocumentBox::Ck1})
            boxes[other] = false;
    } else {
        boxes[DocumentBox::Ch6] = false;
    }
    return boxes;
}

bool SubjectListEnabled(const DocumentBoxes& boxes) {
    return boxes[DocumentBox::Ch1] || boxes[DocumentBox::Ck1];
}

// The pattern allows at most nine digits, so toInt cannot overflow. " 2023 " gives 2023, while
// "2023г" or an empty text gives nullopt.
std::optional<int> WholeYear(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch()) return std::nullopt;
    return t.toInt();
}

DocumentPlan PlanDocuments(const DocumentChoice& choice) {
    const DocumentBoxes& boxes = choice.boxes;
    if (!boxes.any()) return {};

    int counted = 0;
    for (const BoxDocument& d : kBoxDocuments)
        if (boxes[d.box]) ++counted;
    // Trimmed and upper-cased, so any letter case of the list entry counts.
    const bool allSubjects =
        choice.subjectText.trimmed().toUpper() == QStringLiteral("ВСЕ ПРЕДМЕТЫ");
    // Allowed only when Ch1 is the sole counted box. Ch1 with Ch4 (counted 2) is refused, and Ck1
    // alone is refused too.
    if (SubjectListEnabled(boxes) && allSubjects &&
        (counted >= 2 || (counted == 1 && !boxes[DocumentBox::Ch1])))
        return refusal(kAllSubjectsMessage, vbOKOnly | vbInformation);

    bool monthly = false;
    for (DocumentBox b : kMonthBoxes) monthly = monthly || boxes[b];
    // Ch4 alone needs no group; its request carries groupId -1.
    const bool needsGroup = monthly || boxes[DocumentBox::Ch3];
    if (needsGroup && !choice.groupId) return refusal(QStringLiteral("Выберите группу."));
    const std::optional<int> year = WholeYear(choice.yearText);
    // The month and year are checked only for the monthly documents; otherwise a missing year
    // becomes 0 in the request.
    if (monthly) {
        if (choice.monthIndex < 0 || choice.monthIndex > 11)
            return refusal(QStringLiteral("Выберите месяц."));
        if (!year) return refusal(QStringLiteral("Введите год целым числом."));
    }
    // "Все предметы" arrives as -1, which has a value and so passes this check.
    if (SubjectListEnabled(boxes) && !choice.subjectId)
        return refusal(QStringLiteral("Выберите предмет."));

    DocumentRequest context;
    context.groupId = choice.groupId.value_or(-1);
    context.month = choice.monthIndex;
    context.year = year.value_or(0);
    context.subjectId = choice.subjectId.value_or(-1);
    context.periodStart = choice.periodStart;
    context.periodEnd = choice.periodEnd;

    DocumentPlan plan;
    auto add = [&](DocumentKind kind) {
        DocumentRequest r = context;
        r.kind = kind;
        plan.requests << r;
    };
    // Returning here keeps the report cards first and ignores every other box except Check1.
    if (boxes[DocumentBox::Ch6]) {
        // The report cards first; the truancy report is the one box that goes with them.
        add(DocumentKind::ReportCards);
        if (boxes[DocumentBox::Check1]) add(DocumentKind::Truancy);
        return plan;
    }
    for (const BoxDocument& d : kBoxDocuments)
        if (boxes[d.box]) add(d.kind);
    return plan;
}

namespace {

// What both journals need: a group, and the year as a number.
DocumentPlan journalRequest(const JournalChoice& journal, DocumentKind kind,
                            const std::optional<int>& year, const QDate& periodStart,
                            const QDate& periodEnd) {
    // A groupId of 0 means no group was chosen. A subjectId of 0 ("Все дисциплины") becomes -1 in
    // the request.
    if (journal.groupId <= 0) return statusRefusal(QStringLiteral("Ошибка: не выбрана группа."));
    if (!year) return statusRefusal(QStringLiteral("Ошибка: неверный год."));
    DocumentRequest r;
    r.kind = kind;
    r.groupId = int(journal.groupId);
    r.month = journal.monthIndex;
    r.year = *year;
    r.subjectId = journal.subjectId > 0 ? int(journal.subjectId) : -1;
    r.periodStart = periodStart;
    r.periodEnd = periodEnd;
    DocumentPlan plan;
    plan.requests << r;
    return plan;
}

}  // namespace

DocumentPlan PlanPosJournalPrint(const JournalChoice& journal, const QDate& periodStart,
                                 const QDate& periodEnd) {
    // The month is checked only once a group is chosen, so with no group the group error comes
    // first.
    if (journal.groupId > 0 && (journal.monthIndex < 0 || journal.monthIndex > 11))
        return statusRefusal(QStringLiteral("Ошибка: не выбран месяц."));
    return journalRequest(journal, DocumentKind::PosMonth, WholeYear(journal.yearText), periodStart,
                          periodEnd);
}

DocumentPlan PlanUspJournalPrint(const JournalChoice& journal, bool finalGrades,
                                 const QDate& periodStart, const QDate& periodEnd) {
    if (finalGrades) {
        // The study year the journal shows ("2023 - 2024" when it spans two calendar
        // years), which need not be the one of the options: their study period moved to
        // the years the journal's grid shows.
        UspFilters shown;
        // The journal writes a two-year study year as "2023 - 2024", which selects view mode 2.
        shown.viewMode = journal.yearText.contains(QStringLiteral(" - ")) ? 2 : 1;
        shown.periodStart = periodStart;
        shown.periodEnd = periodEnd;
        std::optional<int> year;
        QDate start = periodStart;
        QDate end = periodEnd;
        // If the text does not parse, year stays nullopt and journalRequest refuses with "неверный
        // год". The month is never checked on this path.
        if (ParseUspYearText(journal.yearText, shown.viewMode, &shown.year1, &shown.year2)) {
            year = shown.year1;
            const UspRange range = UspShownRange(shown);
            if (range.isValid()) {
                // Only the years move, and the day and month are kept. For example, a start of
                // 01.09.2023 with the shown range beginning in 2024 becomes 01.09.2024.
                start = periodStart.addYears(range.first.year() - periodStart.year());
                end = periodEnd.addYears(range.last.year() - periodEnd.year());
            }
        }
        DocumentPlan plan = journalRequest(journal, DocumentKind::UspBySubject, year, start, end);
        for (DocumentRequest& r : plan.requests) r.finalGrades = true;
        return plan;
    }
    // The month and subject are required only once a group is chosen, so a missing group is
    // reported first.
    if (journal.groupId > 0) {
        if (journal.monthIndex < 0 || journal.monthIndex > 11)
            return statusRefusal(QStringLiteral("Ошибка: не выбран месяц."));
        if (journal.subjectId <= 0)
            return statusRefusal(QStringLiteral("Ошибка: не выбрана дисциплина."));
    }
    return journalRequest(journal, DocumentKind::UspMonth, WholeYear(journal.yearText), periodStart,
                          periodEnd);
}

QList<ReportCardStudent> ReportCardStudents(Database& db, int groupId) {
    QList<ReportCardStudent> students;
    // Students count as not expelled when prikazOtch is NULL or empty. Ordering by ID after FAM
    // keeps students with the same surname in a stable order.
    std::unique_ptr<Recordset> rs = db.openRecordset(
        QStringLiteral("SELECT ID, FAM, IM, OTCH FROM SPSTUD WHERE IDG = ?"
                       " AND (prikazOtch IS NULL OR prikazOtch = '') ORDER BY FAM, ID"),
        {groupId});
    if (!rs) return students;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        ReportCardStudent s;
        s.id = rs->value(0).toInt();
        // Gives "FAM IM" when the patronymic is blank, or "FAM IM OTCH" when it is present.
        s.text = rs->value(1).toString() + QLatin1Char(' ') + rs->value(2).toString();
        const QString patronymic = rs->value(3).toString().trimmed();
        if (!patronymic.isEmpty()) s.text += QLatin1Char(' ') + patronymic;
        students << s;
    }
    return students;
}
