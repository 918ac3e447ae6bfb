#include "reports/DocumentRender.h"

#include <QRegularExpression>
#include <QTextDocument>

#include "db/TextRules.h"
#include "platform/FileWrite.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentLayout.h"

namespace {

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

// A part of a table with its columns as wide as the layout says: a share each of what
// the table has for its columns once their borders are taken.
QString DocumentTableHtml(const DocumentTable& table, const TablePart& part) {
    // The padding and the border of one pixel that kCellFrame counts.
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\"><thead><tr>");
    double columns = 0;
    for (double width : part.widths) columns += width - 2 * kTablePixel;
    for (int i = 0; i < part.columns.size(); ++i) {
        const double share =
            columns > 0 ? (part.widths.at(i) - 2 * kTablePixel) / columns * 100.0 : 0.0;
        html += QStringLiteral("<th width=\"") + QString::number(share, 'f', 3) +
                QStringLiteral("%\">") + escaped(table.captions.value(part.columns.at(i))) +
                QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead>");
    const int firstTotal = int(table.rows.size()) - table.totalRows;
    // The names (of students, subjects, teachers) on the left, every other cell centred;
    // a figure keeps to one line.
    const int nameColumn = NameColumnOf(table);
    for (int r = 0; r < table.rows.size(); ++r) {
        const bool strong = r >= firstTotal || table.headingRows.contains(r);
        html += QStringLiteral("<tr>");
        const QList<DocumentCell>& row = table.rows.at(r);
        for (int i = 0; i < part.columns.size(); ++i) {
            const int c = part.columns.at(i);
            QString text = escaped(row.value(c).text);
            if (strong && !text.isEmpty())
                text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
            html +=
                (c == nameColumn       ? QStringLiteral("<td>")
                 : part.wraps.value(i) ? QStringLiteral("<td align=\"center\">")
                                       : QStringLiteral("<td align=\"center\" style=\"white-space: "
                                                        "nowrap\">")) +
                text + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString DocumentHtml(const Document& doc, const DocumentLayout& layout) {
    QString html = QStringLiteral("<html><body style=\"font-size: ") +
                   QString::number(layout.pointSize) + QStringLiteral("pt\">");
    bool firstSheet = true;
    for (int p = 0; p < doc.pages.size(); ++p) {
        const DocumentPage& page = doc.pages.at(p);
        const QList<TablePart> parts = layout.tables.value(p);
        for (int i = 0; i < parts.size(); ++i) {
            html += firstSheet ? QStringLiteral("<div>")
                               : QStringLiteral("<div style=\"page-break-before: always\">");
            firstSheet = false;
            if (!doc.institution.isEmpty())
                html += QStringLiteral("<p align=\"center\">") + escaped(doc.institution) +
                        QStringLiteral("</p>");
            html += QStringLiteral("<h3 align=\"center\">") + escaped(doc.title) +
                    QStringLiteral("</h3>");
            for (const QString& line : page.heading)
                html += QStringLiteral("<p>") + escaped(line) + QStringLiteral("</p>");
            html += DocumentTableHtml(page.table, parts.at(i));
            // The lines under the table follow its last part.
            if (i + 1 == parts.size()) {
                for (const QString& line : page.footer)
                    html += QStringLiteral("<p>") + escaped(line) + QStringLiteral("</p>");
                html += QStringLiteral("<p>") + escaped(doc.madeText()) + QStringLiteral("</p>");
            }
            html += QStringLiteral("</div>");
        }
    }
    return html + QStringLiteral("</body></html>");
}

QString DocumentHtml(const Document& doc) {
    return DocumentHtml(doc, LayOutDocument(doc, PrinterPaper()));
}

bool FillDocumentForm(QTextDocument& form, const Document& doc) {
    const DocumentLayout layout = LayOutDocument(doc, PrinterPaper());
    form.setHtml(DocumentHtml(doc, layout));
    return layout.landscape;
}

QString DocumentFileName(const Document& doc) {
    QStringList parts{doc.title};
    if (!doc.groupName.isEmpty()) parts << doc.groupName;
    if (!doc.periodText.isEmpty()) parts << doc.periodText;
    if (!doc.subjectName.isEmpty()) parts << doc.subjectName;
    QString name = parts.join(QLatin1Char(' '));
    // Refused on one file system or another: path separators, wildcards, quotes,
    // device-name punctuation and control characters.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f\\x7f]"));
    name.replace(refused, QStringLiteral("_"));
    name = name.simplified();
    name = NameWithinBytes(name, kDocumentFileNameBytes);
    // No leading dot (a hidden file) and no trailing dot or blank.
    const auto edge = [](QChar ch) { return ch == QLatin1Char('.') || ch == QLatin1Char(' '); };
    while (!name.isEmpty() && edge(name.front())) name.remove(0, 1);
    while (!name.isEmpty() && edge(name.back())) name.chop(1);
    return name.isEmpty() ? QStringLiteral("Документ") : name;
}
