#pragma once
// The documents a college office prints, built without widgets: a request in, a titled
// document of one or more pages out. Each builder reads the database in a few set
// queries starting from the group's students and takes its figures by the journals'
// and the ratings' own rules (open days, grade kinds, averages, progress and quality,
// the decimal comma), so a document agrees with the window it is checked against.
//
// The builders read the options in effect from the shared state: the schedule option,
// the hours per lesson, the study period, the institution's name and the wording.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Database.h"
#include "reports/Documents.h"

// A cell keeps the text every output shows; its kind tells a spreadsheet how to store
// it (a number or a date read back from that same text).
enum class DocumentCellKind { Text, Number, Date };

struct DocumentCell {
    QString text;
    DocumentCellKind kind = DocumentCellKind::Text;
};

struct DocumentTable {
    QStringList captions;
    QList<QList<DocumentCell>> rows;
    int totalRows = 0;       // the last rows are totals (set off in print)
    QList<int> headingRows;  // rows that head a part of the table (a speciality)
    // A table of many figure columns (the printed rating): every word of its captions
    // and texts stays whole (but one wider than kLettersOfLongestWord letters), the layout
    // taking a smaller font and then parts of the columns rather than break one.
    bool wordsWhole = false;
    // The column of names, which wraps, takes what is left of the width and is repeated
    // on every part of a split table; -1 for none. Unset: the one of NameColumnOf's rule.
    std::optional<int> nameColumn;
};

struct DocumentPage {
    QStringList heading;  // lines under the title: group, month, subject, student
    DocumentTable table;
    QStringList footer;  // lines under the table: figures, lines to sign
};

struct Document {
    DocumentKind kind = DocumentKind::PosMonth;
    QString institution;
    QString title;
    QString groupName;   // empty for the whole college
    QString periodText;  // "Сентябрь 2023" or "01.09.2023 - 30.06.2024"
    // The subject of a statement of one subject; empty for the other documents.
    QString subjectName;
    QDate made;
    bool landscape = false;
    QList<DocumentPage> pages;

    // Every document but the report cards can also be saved as a workbook.
    bool savesAsSpreadsheet() const { return kind != DocumentKind::ReportCards; }
    // The date made, as the documents print it.
    QString madeText() const;
};

struct DocumentBuild {
    Document document;
    // The request cannot be built (no group, no subject, a wrong year): a message for
    // the user; nothing was read.
    QString refusal;
    // A read failed: nothing of the document is kept.
    DbError error;
    bool ok() const { return refusal.isEmpty() && error.ok(); }
};

DocumentBuild BuildDocument(Database& db, const DocumentRequest& request);

// The month of a request as the documents write it: "Сентябрь 2023".
QString DocumentMonthText(int month, int year);
