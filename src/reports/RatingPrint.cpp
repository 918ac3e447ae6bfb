/*
 * Turns the rating window's two lists into a printed rating. RatingPrintDataOf copies each list's
 * captions and cell texts, with a heading, a title and a subtitle naming the period and the grade
 * kind. printedDocument keeps only the marked columns and makes one landscape page per list.
 * LayOutDocument splits each table into parts for the paper, and RatingPrintHtml renders those
 * parts under a shared title. PrintRating checks the marks and the window first, then prints the
 * HTML.
 */
#include "reports/RatingPrint.h"

#include <QTextDocument>
#include <QTreeWidget>

#include "platform/PrintForm.h"
#include "platform/Prompt.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentLayout.h"
#include "reports/DocumentRender.h"
#include "reports/LView.h"

namespace {

// Copies every column as text, the hidden key columns too, so a column index means the same cell
// in captions and rows.
RatingPrintTable tableOf(const QTreeWidget* list, const QString& heading) {
    RatingPrintTable table;
    table.heading = heading;
    for (int c = 0; c < list->columnCount(); ++c) table.captions << list->headerItem()->text(c);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << item->text(c);
        table.rows << cells;
    }
    return table;
}

// Mark k selects column k + 1, so column 0, a hidden key, can never be printed. marks.value()
// treats absent marks as unmarked, and marks past kRatingPrintColumns are ignored.
QList<int> markedColumns(const QList<bool>& marks) {
    QList<int> columns;
    for (int k = 0; k < kRatingPrintColumns; ++k)
        if (marks.value(k)) columns << k + 1;
    return columns;
}

// The marked columns of a list as a table of the documents: the name a text, every other
// cell a figure. Without the name no column stands in for it.
DocumentTable printedTable(const RatingPrintTable& table, const QList<int>& columns) {
    DocumentTable printed;
    printed.wordsWhole = true;
    // indexOf gives -1 when column 1 is not marked, and the table then has no name column.
    printed.nameColumn = int(columns.indexOf(1));
    // value() gives an empty caption or cell for a column the list lacks, so any mark can be
    // printed without going out of range.
    for (int c : columns) printed.captions << table.captions.value(c);
    for (const QStringList& row : table.rows) {
        QList<DocumentCell> cells;
        for (int c : columns)
            cells << DocumentCell{row.value(c),
                                  c == 1 ? DocumentCellKind::Text : DocumentCellKind::Number};
        printed.rows << cells;
    }
    return printed;
}

// Both tables as the pages of a landscape document, for the layout.
Document printedDocument(const RatingPrintData& data, const QList<bool>& marks) {
    const QList<int> columns = markedColumns(marks);
    Document doc;
    doc.title = data.title;
    doc.landscape = true;
    // The specialities page comes before the groups page, and both print the same columns.
    for (const RatingPrintTable* table : {&data.specialities, &data.groups})
        doc.pages.append(DocumentPage{{table->heading}, printedTable(*table, columns), {}});
    return doc;
}

}  // namespace

RatingPrintData RatingPrintDataOf(const LView* window) {
    RatingPrintData data;
    data.title = QStringLiteral("Рейтинг специальностей и групп");
    data.subtitle = QStringLiteral("Период ") + window->periodText() + QStringLiteral(". ") +
                    window->gradeKindText() + QLatin1Char('.');
    data.specialities = tableOf(window->Lv1, QStringLiteral("Специальности"));
    const QString speciality = window->selectedSpecialityName();
    data.groups = tableOf(window->LV2, speciality.isEmpty()
                                           ? QStringLiteral("Группы")
                                           : QStringLiteral("Группы специальности: ") + speciality);
    return data;
}

DocumentLayout RatingPrintLayout(const RatingPrintData& data, const QList<bool>& marks,
                                 const DocumentPaper& paper) {
    return LayOutDocument(printedDocument(data, marks), paper);
}

QString RatingPrintHtml(const RatingPrintData& data, const QList<bool>& marks,
                        const DocumentPaper& paper) {
    const Document doc = printedDocument(data, marks);
    const DocumentLayout layout = LayOutDocument(doc, paper);
    // The body font takes the point size the layout chose, so the HTML text matches the size the
    // parts were fitted to.
    QString html = QStringLiteral("<html><body style=\"font-size: ") +
                   QString::number(layout.pointSize) +
                   QStringLiteral("pt\"><h2 align=\"center\">") + data.title.toHtmlEscaped() +
                   QStringLiteral("</h2><p align=\"center\">") + data.subtitle.toHtmlEscaped() +
                   QStringLiteral("</p>");
    for (int p = 0; p < doc.pages.size(); ++p) {
        const DocumentPage& page = doc.pages.at(p);
        html += QStringLiteral("<h3>") + page.heading.value(0).toHtmlEscaped() +
                QStringLiteral("</h3>");
        // A page the layout gives no parts for prints only its heading. Each part is one slice of
        // the same page table.
        for (const TablePart& part : layout.tables.value(p))
            html += DocumentTableHtml(page.table, part);
    }
    return html + QStringLiteral("</body></html>");
}

QString RatingPrintHtml(const RatingPrintData& data, const QList<bool>& marks) {
    return RatingPrintHtml(data, marks, PrinterPaper());
}

bool PrintRating(const QList<bool>& marks, QWidget* parent) {
    // With no column marked there is nothing to print, so the user is warned and the call returns
    // false.
    if (!marks.contains(true)) {
        MsgBox(QStringLiteral("Не выбрано ни одной графы"), vbExclamation);
        return false;
    }
    // The rows are read from the open window at print time, so the print shows what its lists show
    // then.
    const LView* window = FindRatingWindow();
    if (!window) {
        MsgBox(QStringLiteral("Окно рейтинга закрыто: откройте его и повторите печать."),
               vbExclamation);
        return false;
    }
    const RatingPrintData data = RatingPrintDataOf(window);
    QTextDocument document;
    document.setHtml(RatingPrintHtml(data, marks));
    OutputPrintForm(document, data.title, parent, true);
    return true;
}
