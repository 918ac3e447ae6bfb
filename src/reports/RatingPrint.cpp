#include "reports/RatingPrint.h"

#include <QTextDocument>
#include <QTreeWidget>

#include "platform/PrintForm.h"
#include "platform/Prompt.h"
#include "reports/LView.h"

namespace {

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

QString tableHtml(const RatingPrintTable& table, const QList<bool>& marks) {
    QString html = QStringLiteral("<h3>") + table.heading.toHtmlEscaped() + QStringLiteral("</h3>");
    html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    QList<int> columns;
    for (int k = 0; k < kRatingPrintColumns; ++k)
        if (marks.value(k)) columns << k + 1;
    for (int c : columns)
        html += QStringLiteral("<th>") + table.captions.value(c).toHtmlEscaped() +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const QStringList& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (int c : columns)
            html += (c == 1 ? QStringLiteral("<td>") : QStringLiteral("<td align=\"right\">")) +
                    row.value(c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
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

QString RatingPrintHtml(const RatingPrintData& data, const QList<bool>& marks) {
    QString html = QStringLiteral("<html><body><h2 align=\"center\">") +
                   data.title.toHtmlEscaped() + QStringLiteral("</h2><p align=\"center\">") +
                   data.subtitle.toHtmlEscaped() + QStringLiteral("</p>");
    html += tableHtml(data.specialities, marks);
    html += tableHtml(data.groups, marks);
    return html + QStringLiteral("</body></html>");
}

bool PrintRating(const QList<bool>& marks, QWidget* parent) {
    if (!marks.contains(true)) {
        MsgBox(QStringLiteral("Не выбрано ни одной графы"), vbExclamation);
        return false;
    }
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
