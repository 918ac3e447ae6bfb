#pragma once
// What the documents dialog and the print command decide without a window: the rules
// of the dialog's boxes, the requests a Print makes of what is chosen (or the message
// that refuses it), the request a journal's print makes of what the journal shows,
// and the students a report card can be made for.

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "reports/Documents.h"

class Database;

// The dialog's document boxes, top to bottom.
enum class DocumentBox {
    Ch1,     // "Ведомость посещаемости за месяц"
    Ck1,     // "Ведомость успеваемости за месяц"
    Ch2,     // "Ведомость успеваемости по предметам"
    Ch6,     // "Табель успеваемости за месяц"
    Check1,  // "Отчет по прогулам по преподавателям/группам"
    Ch3,     // "Итоговый отчет"
    Ch4,     // "Сводный отчет"
};
inline constexpr int kDocumentBoxCount = 7;

struct DocumentBoxes {
    std::array<bool, kDocumentBoxCount> ticked{};

    bool operator[](DocumentBox box) const { return ticked[size_t(box)]; }
    bool& operator[](DocumentBox box) { return ticked[size_t(box)]; }
    bool any() const;
    bool operator==(const DocumentBoxes&) const = default;
};

// The boxes after `box` became ticked (or clear), with what that clears in the
// others: the report card goes alone (the truancy report aside), every other
// document clears it.
DocumentBoxes ApplyBoxRule(DocumentBoxes boxes, DocumentBox box, bool ticked);
// The subject list is offered exactly while a monthly statement is ticked.
bool SubjectListEnabled(const DocumentBoxes& boxes);

// What the dialog shows when Print is pressed.
struct DocumentChoice {
    DocumentBoxes boxes;
    std::optional<int> groupId;    // none chosen: nullopt
    int monthIndex = -1;           // 0 January .. 11 December, -1 none
    QString yearText;              // as typed
    std::optional<int> subjectId;  // none chosen: nullopt; "Все предметы": -1
    QString subjectText;           // as the list shows it
    QDate periodStart;
    QDate periodEnd;
};

// The documents a Print or a print command produces, in order, or the message that
// refuses them (nothing is produced then).
struct DocumentPlan {
    QList<DocumentRequest> requests;
    QString message;
    int messageStyle = 0;  // MsgBox buttons and icon
};

// A year text as a whole number: blanks around it are allowed, nothing else.
std::optional<int> WholeYear(const QString& text);

// The documents of the ticked boxes, in the order Ch1, Ch2, Ch3, Ck1, Ch4, Check1; the
// report cards (to be given their students) followed by the truancy report when it is
// ticked too. No box ticked: no request and no message.
DocumentPlan PlanDocuments(const DocumentChoice& choice);

// What a journal shows, as its print takes it.
struct JournalChoice {
    qint64 groupId = 0;  // 0: none chosen
    int monthIndex = -1;
    QString yearText;
    qint64 subjectId = 0;  // 0: "Все дисциплины" in the attendance journal, none in grades
};

// The monthly attendance statement of what the attendance journal shows; its "Все
// дисциплины" asks for every subject. A refusal comes as the message, meant for the
// status line.
DocumentPlan PlanPosJournalPrint(const JournalChoice& journal, const QDate& periodStart,
                                 const QDate& periodEnd);
// The grades journal's statement: with the final grades shown ("Итоговые") the
// statement by subjects of the study year, otherwise the month's statement of the
// subject shown.
DocumentPlan PlanUspJournalPrint(const JournalChoice& journal, bool finalGrades,
                                 const QDate& periodStart, const QDate& periodEnd);

struct ReportCardStudent {
    int id = 0;
    QString text;  // "Фамилия Имя Отчество", the patronymic only when there is one
};

// The students of the group who are not expelled, by surname; an empty list when the
// query fails.
QList<ReportCardStudent> ReportCardStudents(Database& db, int groupId);
