/*
 * Turns a directory query into the rows a list shows, without widgets. BuildDirectoryRows opens
 * the recordset once, finds each list column's field, and formats every cell through
 * DirectoryCellText. For the teaching load it also gives each link number a colour in the order
 * the numbers first appear, builds the column-0 sort key from loadSortKey and sortPart, and adds
 * up the CHSEM hours. The colour table and the group counter live only for one call, so colours
 * start again from the first one on each rebuild.
 */
#include "directories/DirectoryRows.h"

#include <QDateTime>
#include <QHash>
#include <optional>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/ListView.h"
#include "platform/Numbers.h"

namespace {

// The part of a load's sort key that orders loads within one link group: the sort
// column's value, so that numbers and dates keep their own order, cut or padded to
// 100 characters.
QString sortPart(const QString& cell, int sortType) {
    QString part = cell;
    // An empty number cell counts as 0. Text that parses as no number, or as no date, is kept as
    // it stands, so it sorts as plain text among the keys.
    if (sortType == kSortNumber) {
        const std::optional<double> v =
            cell.trimmed().isEmpty() ? std::optional<double>(0.0) : NumberFromText(cell);
        if (v) part = NumberSortKey(*v);
    } else if (sortType == kSortDate) {
        bool ok = false;
        const QDateTime dt = ParseDateText(cell.trimmed(), &ok);
        if (ok) part = dt.date().toString(QStringLiteral("yyyyMMdd"));
    }
    // The part is always exactly 100 characters: longer text is cut and shorter text is padded
    // with blanks. This keeps the keys of equal link numbers comparable column by column.
    return part.leftJustified(100, QLatin1Char(' '), true);
}

QString loadSortKey(qint64 link, const QString& cell, int sortType) {
    // The link fills a fixed 19-character field with three decimals, for example link 42 becomes
    // "000000000000042.000". String order then follows the numeric order of non-negative links,
    // and unlinked loads (link 0) sort first.
    return QString::asprintf("%019.3f", double(link)) + sortPart(cell, sortType);
}

}  // namespace

QString DirectoryCellText(const QVariant& v) {
    // An invalid or null value shows as an empty cell.
    if (!v.isValid() || v.isNull()) return QString();
    QString text;
    switch (v.typeId()) {
        case QMetaType::QDate:
            text = v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // A date-time at exactly midnight shows as the date alone.
            text = dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                            : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            break;
        }
        case QMetaType::Bool:
            text = v.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
            break;
        default:
            text = v.toString();
            break;
    }
    // Only the CR LF pair is joined into a blank; a lone LF stays in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

DirectoryRows BuildDirectoryRows(const DirectoryQuery& query, const QList<DirectoryColumn>& columns,
                                 bool linkGroups, int sortColumn) {
    DirectoryRows result;
    // With no database or an empty query the result has no rows and 0 hours.
    if (!gDatabase || query.sql.isEmpty()) return result;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(query.sql, query.params);
    if (!rs) return result;
    // n is the index of the last column. Column 0 has no field, so fieldAt[0] stays -1. A field
    // the recordset lacks also gives -1 and leaves that column's cells empty.
    const int n = int(columns.size()) - 1;
    QList<int> fieldAt(n + 1, -1);
    for (int c = 1; c <= n; ++c) fieldAt[c] = rs->fieldIndex(columns.at(c).field);
    const int linkAt = linkGroups ? rs->fieldIndex(QStringLiteral("IDNN")) : -1;
    const int hoursAt = linkGroups ? rs->fieldIndex(QStringLiteral("CHSEM")) : -1;
    // Sort keys are built only when the sort column is one of the list's columns 1..n; otherwise
    // column 0 stays empty.
    const bool keyed = linkGroups && sortColumn >= 1 && sortColumn <= n;
    const int sortType = keyed ? columns.at(sortColumn).sortType : kSortText;
    QHash<qint64, long> linkColours;  // colour of each link number met so far
    int groups = 0;
    result.rows.reserve(rs->recordCount());
    for (; !rs->eof(); rs->moveNext()) {
        DirectoryRow row;
        row.texts.resize(n + 1);
        for (int c = 1; c <= n; ++c)
            if (fieldAt[c] >= 0) row.texts[c] = DirectoryCellText(rs->value(fieldAt[c]));
        if (linkGroups) {
            const qint64 link = linkAt >= 0 ? ValKey(rs->value(linkAt)) : 0;
            // A link of 0 or less leaves the row unlinked with colour 0. For the links 7, 0, 9, 7,
            // link 7 takes LinkColour(0), link 9 takes LinkColour(1), and the second 7 reuses
            // colour 0.
            if (link > 0) {
                auto found = linkColours.constFind(link);
                if (found == linkColours.constEnd())
                    found = linkColours.insert(link, LinkColour(groups++));
                row.linked = true;
                row.colour = *found;
            }
            // The key is built from the cell's already formatted text, so sortPart has to parse
            // numbers and dates back out of it.
            if (keyed) row.texts[0] = loadSortKey(link, row.texts.at(sortColumn), sortType);
            // The hours of every row are summed, linked or not.
            if (hoursAt >= 0) result.hours += ValZero(rs->value(hoursAt));
        }
        result.rows << row;
    }
    // CloseRecordset releases the recordset before the rows are returned.
    CloseRecordset(rs);
    return result;
}
