// The directory window's print command and the form it prints.

#include "directories/DirectoryPrint.h"

#include <QComboBox>
#include <QTextDocument>
#include <QTreeWidget>

#include "db/SharedState.h"
#include "directories/LessonListModel.h"
#include "directories/frmSPRAV.h"
#include "directories/frmUrDial.h"
#include "platform/PrintForm.h"
#include "platform/Prompt.h"

QString DirectoryPrintHtml(const DirectoryPrintData& data, const QString& mask) {
    // Index 0 of the mask is the row-number column, and index c + 1 is caption c. For mask "101"
    // with the captions A and B, the row numbers and B are printed and A is not.
    auto printed = [&](int column) {  // column 0: the row numbers
        return column < mask.size() && mask.at(column) == QLatin1Char('1');
    };
    QString html = QStringLiteral("<html><body><h2 align=\"center\">") +
                   data.title.toHtmlEscaped() + QStringLiteral("</h2>");
    if (!data.subtitle.isEmpty())
        html += QStringLiteral("<p align=\"center\">") + data.subtitle.toHtmlEscaped() +
                QStringLiteral("</p>");
    html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    if (printed(0)) html += QStringLiteral("<th>№ п/п</th>");
    for (int c = 0; c < data.captions.size(); ++c)
        if (printed(c + 1))
            html += QStringLiteral("<th>") + data.captions.at(c).toHtmlEscaped() +
                    QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int r = 0; r < data.rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        // Rows are numbered from 1 in the order they are printed.
        if (printed(0))
            html += QStringLiteral("<td align=\"center\">") + QString::number(r + 1) +
                    QStringLiteral("</td>");
        const QStringList& row = data.rows.at(r);
        for (int c = 0; c < data.captions.size(); ++c)
            if (printed(c + 1))
                html +=
                    QStringLiteral("<td>") + row.value(c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

// Collects the window's caption, the filter shown in the first combo box, and the shown columns
// with their texts. It asks in frmUrDial which columns to print, then sends the HTML form to
// OutputPrintForm.
void frmSPRAV::ПечатьСправочников() {
    DirectoryPrintData data;
    data.title = windowTitle();
    // The filter text becomes the subtitle only when its combo box is visible in this window.
    if (Cm1[0]->isVisibleTo(this)) data.subtitle = Cm1[0]->currentText().trimmed();
    QList<int> shown;
    // The loop starts at 1, so the hidden sort-key column 0 is never printed. Columns hidden in
    // the list are left out as well.
    for (int c = 1; c < Спр->columnCount(); ++c) {
        if (Спр->isColumnHidden(c)) continue;
        shown << c;
        data.captions << Спр->headerItem()->text(c);
    }
    if (LessonModel) {
        // The whole list is printed, not only the rows read so far.
        while (LessonModel->canFetchMore(QModelIndex())) LessonModel->fetchMore(QModelIndex());
        for (int i = 0; i < LessonModel->rowCount(); ++i) {
            QStringList row;
            for (int c : shown) row << LessonModel->cellText(i, c);
            data.rows << row;
        }
    }
    // The tree widget's rows are added after the lesson model's rows.
    for (int i = 0; i < Спр->topLevelItemCount(); ++i) {
        QStringList row;
        for (int c : shown) row << Спр->topLevelItem(i)->text(c);
        data.rows << row;
    }

    // The chooser leaves out the first and the last entry: the row numbers take the
    // first place.
    QVariantList columns{QString()};
    for (const QString& caption : data.captions) columns << caption;
    columns << QString();
    // The chooser is keyed by "SprPrint" followed by the kind number, for example "SprPrint3" for
    // kind 3.
    const PrintColumnsResult chosen = ShowPrintColumns(
        frmUrDial::univers(columns,
                           QStringLiteral("SprPrint") + QString::number(KindNumber(WindowKind)), 0,
                           QString(), 0, false),
        this);
    // When the chooser is cancelled, nothing is printed.
    if (!chosen.confirmed) return;

    QTextDocument document;
    document.setHtml(DirectoryPrintHtml(data, chosen.mask));

    OutputPrintForm(document, data.title, this);
}
