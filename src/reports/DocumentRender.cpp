#include "reports/DocumentRender.h"

#include <QRegularExpression>

#include "reports/DocumentBuilders.h"

namespace {

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString tableHtml(const DocumentTable& table) {
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
    for (const QString& caption : table.captions)
        html += QStringLiteral("<th>") + escaped(caption) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    const int firstTotal = int(table.rows.size()) - table.totalRows;
    // The names (of students, subjects, teachers) keep to one line on the left; every
    // other cell is centred.
    const int nameColumn = table.captions.value(0) == QStringLiteral("№") ? 1 : 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        const bool strong = r >= firstTotal || table.headingRows.contains(r);
        html += QStringLiteral("<tr>");
        const QList<DocumentCell>& row = table.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            QString text = escaped(row.at(c).text);
            if (strong && !text.isEmpty())
                text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
            html += (c == nameColumn ? QStringLiteral("<td style=\"white-space: nowrap\">")
                                     : QStringLiteral("<td align=\"center\">")) +
                    text + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

QString DocumentHtml(const Document& doc) {
    QString html = QStringLiteral("<html><body style=\"font-size: 8pt\">");
    for (int p = 0; p < doc.pages.size(); ++p) {
        const DocumentPage& page = doc.pages.at(p);
        html += p == 0 ? QStringLiteral("<div>")
                       : QStringLiteral("<div style=\"page-break-before: always\">");
        if (!doc.institution.isEmpty())
            html += QStringLiteral("<p align=\"center\">") + escaped(doc.institution) +
                    QStringLiteral("</p>");
        html +=
            QStringLiteral("<h3 align=\"center\">") + escaped(doc.title) + QStringLiteral("</h3>");
        for (const QString& line : page.heading)
            html += QStringLiteral("<p>") + escaped(line) + QStringLiteral("</p>");
        html += tableHtml(page.table);
        for (const QString& line : page.footer)
            html += QStringLiteral("<p>") + escaped(line) + QStringLiteral("</p>");
        html += QStringLiteral("<p>") + escaped(doc.madeText()) + QStringLiteral("</p></div>");
    }
    return html + QStringLiteral("</body></html>");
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
    name = name.simplified().left(150);
    // No leading dot (a hidden file) and no trailing dot or blank.
    const auto edge = [](QChar ch) { return ch == QLatin1Char('.') || ch == QLatin1Char(' '); };
    while (!name.isEmpty() && edge(name.front())) name.remove(0, 1);
    while (!name.isEmpty() && edge(name.back())) name.chop(1);
    return name.isEmpty() ? QStringLiteral("Документ") : name;
}
