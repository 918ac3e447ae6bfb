#pragma once
// The documents a college office prints from the journals: one request in, the
// document shown in the print preview (print it or save a PDF) out. The documents
// dialog, the report-card choice and the main window's print command build the
// requests; the builders beside this header read the database and lay the pages out.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

enum class DocumentKind {
    PosMonth,      // "Ведомость посещаемости за месяц"
    UspMonth,      // "Ведомость успеваемости за месяц"
    UspBySubject,  // "Ведомость успеваемости по предметам"
    ReportCards,   // "Табель успеваемости за месяц"
    Truancy,  // "Отчет по прогулам по преподавателям/группам"
    FinalReport,  // "Итоговый отчет"
    Summary,      // "Сводный отчет"
};

// A request is a value built afresh for every Print: nothing carries over from an
// earlier one.
struct DocumentRequest {
    DocumentKind kind = DocumentKind::PosMonth;
    int groupId = -1;    // SPGRUP.IDG; the summary report ignores it
    int month = -1;      // 0 January .. 11 December
    int year = 0;        // the calendar year of that month
    int subjectId = -1;  // SPPRED.IDD, -1 for every subject
    QDate periodStart;   // the final report's period (the study period)
    QDate periodEnd;
    bool finalGrades = false;    // UspBySubject: the final grades instead of the month's
    QList<int> studentIds;       // ReportCards: the students chosen, in list order
    bool withoutGrades = false;  // ReportCards: "Печать без оценок"
};

// Builds the document and shows it in the print preview. On a failure shows
// "Произошла непредвиденная ошибка: …" and produces nothing; false then. A build that
// takes longer than the wait's delay (BusyWait.h) shows the wait cursor and
// "Подготовка документа…" in the status line meanwhile.
bool ShowDocument(const DocumentRequest& request);

// Tests put a sink here to receive every request ShowDocument gets instead of
// building and showing it; an empty function restores the real output.
void SetDocumentSink(std::function<void(const DocumentRequest&)> sink);
