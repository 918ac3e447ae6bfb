/*
 * Reads one sheet of a spreadsheet workbook into a TableGrid of text cells, choosing the reader by
 * the file's leading bytes rather than its name: the compound-file signature sends it down the
 * .xls path, a zip holding content.xml to the .ods reader, and any other zip to the .xlsx reader.
 * Each reader turns typed values into display text (numbers through NumberText, dates as
 * dd.MM.yyyy, flags through FlagText, error cells marked unreadable) and passes every cell to a
 * GridBuilder, which keeps rows in order and columns sorted, and counts cells and characters
 * against the grid limits. Failures return a ReadError: tooLargeError for a grid or package limit,
 * formatError for damaged or unrecognised content. The .xls path checks the workbook stream and
 * writes it into a temporary compound file before FreeXL ever opens anything.
 */
#include "import/SpreadsheetReader.h"

#include <freexl.h>

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include "import/XlsWorkbook.h"
#include "import/ZipPackage.h"

namespace {

// The error for anything not readable as a workbook: a package without its marker part, malformed
// XML, a shared-string index out of range, or a FreeXL failure.
ReadError formatError() {
    return {kReadErrFormat, QStringLiteral("Файл поврежден или не является книгой электронной "
                                           "таблицы.")};
}

// kMaxEntryBytes is shown in whole megabytes, rounded down by the integer division.
ReadError tooLargeError() {
    return {kReadErrTooLarge,
            QStringLiteral("Файл слишком велик для импорта (не более %1 строк, частей файла не "
                           "более %2 МБ).")
                .arg(kMaxGridRows)
                .arg(kMaxEntryBytes / (1024 * 1024))};
}

// Collects cells row by row; rows without cells in between are kept empty. The cells
// and their characters are counted against the limits as they come.
class GridBuilder {
public:
    // Constructing a builder empties the grid, so a fresh builder (as ReadOds assigns when it
    // finds the active table) also drops cells gathered earlier, and its counts start again from
    // zero.
    explicit GridBuilder(TableGrid* grid) : grid_(grid) {
        grid_->rows.clear();
        grid_->lastColumn = 0;
    }
    // Whether that many more cells holding that many characters keep within the limits.
    bool fits(qint64 cells, qint64 chars) const {
        // The totals are kept as qint64 so that ReadOds can pass a row's cells and characters
        // multiplied by its repeat count without overflowing int.
        return cells_ + cells <= kMaxGridCells && chars_ + chars <= kMaxGridChars;
    }
    // Adds a cell at a 1-based row and column; false when the row is past the limit or
    // the sheet's cells or characters are.
    bool add(int row, int column, const GridCell& cellIn) {
        // Cells before column 1, past kMaxGridColumns or before row 1 are dropped silently and
        // reading goes on; only a row past kMaxGridRows fails the read.
        if (column < 1 || column > kMaxGridColumns || row < 1) return true;
        if (row > kMaxGridRows) return false;
        // Error text counts as well: a cell with 10 characters of text and 7 of error text counts
        // 17.
        const qint64 chars = cellIn.text.size() + cellIn.errorText.size();
        // One cell over kMaxCellChars fails the whole read, even when the sheet's totals would
        // still fit.
        if (chars > kMaxCellChars || !fits(1, chars)) return false;
        // A cell is counted before it is placed, so a later cell that replaces one in the same
        // column adds to the totals again.
        ++cells_;
        chars_ += chars;
        while (grid_->rows.size() < row) grid_->rows.append(QList<GridCell>());
        // Rows up to this one now exist, with empty ones filling any gap: a first cell at row 3
        // leaves rows 1 and 2 empty.
        QList<GridCell>& cells = grid_->rows[row - 1];
        GridCell cell = cellIn;
        cell.column = column;
        // Cells usually arrive left to right, so appending keeps the row sorted by column without
        // a search.
        if (cells.isEmpty() || cells.last().column < column) {
            cells.append(cell);
        } else {
            // Out of order or repeated: keep the columns sorted, the later cell wins.
            int i = 0;
            while (i < cells.size() && cells.at(i).column < column) ++i;
            if (i < cells.size() && cells.at(i).column == column)
                cells[i] = cell;
            else
                cells.insert(i, cell);
        }
        // lastColumn is the widest column kept in any row; it only grows.
        grid_->lastColumn = qMax(grid_->lastColumn, column);
        return true;
    }

private:
    // The grid belongs to the caller; the builder only fills it.
    TableGrid* grid_;
    // Running totals for the whole sheet, checked by fits against kMaxGridCells and kMaxGridChars.
    qint64 cells_ = 0;
    qint64 chars_ = 0;
};

// ---------------------------------------------------------------- .xlsx

// "B12" → column 2 and row 12; false for anything else.
bool parseCellRef(QStringView ref, int* column, int* row) {
    // Letters build the column in base 26 with A as 1 ("AA" is 27), and digits build the row:
    // "B12" gives column 2, row 12.
    int i = 0, c = 0, r = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        const char16_t ch = ref.at(i).toUpper().unicode();
        // isLetter also accepts letters of other scripts; anything outside A to Z after
        // uppercasing rejects the reference.
        if (ch < u'A' || ch > u'Z') return false;
        c = c * 26 + (ch - u'A' + 1);
        // Both caps stop c and r from overflowing int on a long reference; anything beyond them is
        // rejected.
        if (c > 100000) return false;
        ++i;
    }
    // At least one letter must be followed by at least one digit, so "12" and "B" both fail.
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        const char16_t ch = ref.at(i).unicode();
        if (ch < u'0' || ch > u'9') return false;
        r = r * 10 + (ch - u'0');
        if (r > 10000000) return false;
    }
    *column = c;
    *row = r;
    // A row of 0, as in "A0", is rejected even though it parsed.
    return r > 0;
}

// Before looking for unit letters it strips what names no unit: quoted literals, the character
// after a backslash and bracketed sections. "0.00" is a number, "dd.mm.yyyy" a date, and in 0
// "days" the quoted d is ignored. A code whose only unit letter is m counts as a number.
bool isDateFormatCode(const QString& code) {
    QString s;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && ch == QLatin1Char('\\')) {
            ++i;
        } else if (!quoted && ch == QLatin1Char('[')) {
            const int end = int(code.indexOf(QLatin1Char(']'), i));
            // An unclosed bracket ends the scan, so only what came before it is judged.
            if (end < 0) break;
            i = end;
        } else if (!quoted) {
            s += ch.toLower();
        }
    }
    return s.contains(QLatin1Char('d')) || s.contains(QLatin1Char('y')) ||
           s.contains(QLatin1Char('h')) || s.contains(QLatin1Char('s'));
}

// Used only on codes already judged a date or a time. It reads the raw code with quoted and
// bracketed parts included, so "h:mm" is Time, while h "d" is a Date because the quoted d is seen
// here.
bool isTimeOnlyFormatCode(const QString& code) {
    const QString s = code.toLower();
    return !s.contains(QLatin1Char('d')) && !s.contains(QLatin1Char('y'));
}

enum class NumKind { Number, Date, Time };

// Gives a kind to a numFmtId that has no custom numFmt entry, from fixed id ranges; any id not
// listed, including 0 from a missing attribute, is a plain Number.
NumKind builtinKind(int id) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return NumKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return NumKind::Time;
    return NumKind::Number;
}

// The end of a part's read: whole, or cut short by the package's size limit, or
// stopped on malformed XML.
bool partReadWhole(const ZipPackage& zip, const QXmlStreamReader& xml, ReadError* err) {
    // The size limit is checked before the XML error, so a part cut short at the limit is reported
    // as too large and not as damaged.
    if (zip.overLimit()) {
        *err = tooLargeError();
        return false;
    }
    if (xml.hasError()) {
        *err = formatError();
        return false;
    }
    return true;
}

// Indexed by a cell's s attribute; ReadXlsx treats an index past the end as Number.
struct XlsxStyles {
    QList<NumKind> cellKinds;  // by cell style index
};

bool readStyles(ZipPackage& zip, XlsxStyles* styles, ReadError* err) {
    QIODevice* dev = zip.stream(QStringLiteral("xl/styles.xml"));
    if (!dev) return true;  // no styles: every number is a number
    QXmlStreamReader xml(dev);
    // Custom formats seen so far; an xf finds only the numFmt entries read before it.
    QHash<int, NumKind> custom;
    // Only xf elements inside cellXfs are collected, so list positions match the style indexes
    // cells refer to.
    bool inCellXfs = false;
    while (NextXmlToken(xml)) {
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("numFmt")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                const QString code = xml.attributes().value(QLatin1String("formatCode")).toString();
                custom.insert(id, !isDateFormatCode(code)      ? NumKind::Number
                                  : isTimeOnlyFormatCode(code) ? NumKind::Time
                                                               : NumKind::Date);
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (name == QLatin1String("xf") && inCellXfs) {
                // The list stops at 65536 entries; cells that refer to a later xf read as Number.
                if (styles->cellKinds.size() >= 65536) continue;
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // A custom entry with the same id takes precedence over the built-in kind.
                styles->cellKinds << custom.value(id, builtinKind(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    // Malformed XML in this part is not an error: the styles read before it stand, and only the
    // package limit fails the read.
    if (zip.overLimit()) {
        *err = tooLargeError();
        return false;
    }
    return true;
}

// The text of a string item: its runs' texts, phonetic readings left out.
QString xlsxStringText(QXmlStreamReader& xml) {
    static const XmlTextRules rules{{QStringLiteral("rPh")}, false, -1, &DecodeXlsxEscapes};
    return ElementText(xml, rules);
}

// Items are appended in document order, so the n-th si is shared index n. A missing part leaves
// the list empty, and any shared-string cell then fails in ReadXlsx.
bool readSharedStrings(ZipPackage& zip, QStringList* strings, ReadError* err) {
    QIODevice* dev = zip.stream(QStringLiteral("xl/sharedStrings.xml"));
    if (!dev) return true;
    QXmlStreamReader xml(dev);
    while (NextXmlToken(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            *strings << xlsxStringText(xml);
    }
    return partReadWhole(zip, xml, err);
}

// The path of the active sheet's part, or of the first sheet.
QString activeSheetPath(ZipPackage& zip, bool* date1904) {
    bool ok = false;
    // Without workbook.xml, sheetIds stays empty and the first sheet's usual path is returned.
    const QByteArray workbook = zip.read(QStringLiteral("xl/workbook.xml"), &ok);
    QStringList sheetIds;
    int activeTab = 0;
    if (ok) {
        QXmlStreamReader xml(workbook);
        while (NextXmlToken(xml)) {
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("workbookView")) {
                // toInt gives 0 when the attribute is absent or not a number, which selects the
                // first sheet.
                activeTab = xml.attributes().value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                // The attribute is matched by its local name, so the relationship id is found
                // whatever namespace prefix the file uses.
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id")) sheetIds << a.value().toString();
            } else if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                *date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
    }
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    if (sheetIds.isEmpty()) return fallback;
    // An activeTab that is negative or past the last sheet falls back to the first sheet.
    const QString wanted =
        sheetIds.value(activeTab >= 0 && activeTab < sheetIds.size() ? activeTab : 0);
    const QByteArray rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &ok);
    if (!ok) return fallback;
    QXmlStreamReader xml(rels);
    while (NextXmlToken(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
            xml.attributes().value(QLatin1String("Id")) == wanted) {
            QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // An absolute target loses its leading slash to become a package path; a relative one
            // is taken under xl/, so "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
            if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    // Even this path may be absent from the package; ReadXlsx then fails with formatError when the
    // stream cannot be opened.
    return fallback;
}

}  // namespace

// Replaces each _xHHHH_ with the UTF-16 unit its four hex digits give, so "a_x0041_b" becomes
// "aAb". A sequence with a non-hex digit, or without its closing underscore, is copied unchanged.
QString DecodeXlsxEscapes(QStringView text) {
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= '0' && u <= '9'   ? u - '0'
               : u >= 'A' && u <= 'F' ? u - 'A' + 10
               : u >= 'a' && u <= 'f' ? u - 'a' + 10
                                      : -1;
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // The closing underscore sits six characters after the opening one, so seven characters
        // must remain from i.
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() &&
            text.at(i + 1) == QLatin1Char('x') && text.at(i + 6) == QLatin1Char('_')) {
            int unit = 0;
            for (qsizetype k = i + 2; k < i + 6 && unit >= 0; ++k) {
                const int d = hex(text.at(k));
                // The first non-hex digit sets unit to -1, which also ends the loop.
                unit = d < 0 ? -1 : unit * 16 + d;
            }
            if (unit >= 0) {
                // Each escape gives one UTF-16 unit; a character outside the basic plane needs two
                // escapes, one for each half of its surrogate pair.
                out += QChar(char16_t(unit));
                i += 7;
                continue;
            }
        }
        out += text.at(i++);
    }
    return out;
}

// Styles and shared strings are read in full before the sheet is streamed, because its cells refer
// to both by index.
bool ReadXlsx(QIODevice* device, TableGrid* grid, ReadError* err) {
    ZipPackage zip(device);
    // The package must hold xl/workbook.xml to count as a workbook at all.
    if (!zip.isOpen() || !zip.contains(QStringLiteral("xl/workbook.xml"))) {
        *err = formatError();
        return false;
    }
    bool date1904 = false;
    const QString sheetPath = activeSheetPath(zip, &date1904);
    XlsxStyles styles;
    QStringList shared;
    // The failing reader has already filled err.
    if (!readStyles(zip, &styles, err) || !readSharedStrings(zip, &shared, err)) return false;
    QIODevice* dev = zip.stream(sheetPath);
    if (!dev) {
        *err = formatError();
        return false;
    }
    GridBuilder builder(grid);
    QXmlStreamReader xml(dev);
    // These track the position for rows and cells that carry no r attribute.
    int row = 0, column = 0;
    while (NextXmlToken(xml)) {
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            // A row's r is used when it lies past the current row; otherwise the row is the next
            // one. After r=5, a row with no r, or with r=3, becomes row 6.
            row = r > row ? r : row + 1;
            // Resetting column makes a cell without r in the new row land in column 1.
            column = 0;
        } else if (xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attrs = xml.attributes();
            int c = 0, r = 0;
            if (parseCellRef(attrs.value(QLatin1String("r")), &c, &r)) {
                // A cell reference never moves the row backwards: a cell naming an earlier row is
                // placed in the current one.
                row = qMax(row, r);
                column = c;
            } else {
                // Without a usable reference the cell takes the column after the previous cell.
                ++column;
            }
            const QString type = attrs.value(QLatin1String("t")).toString();
            const int style = attrs.value(QLatin1String("s")).toInt();
            QString value;
            bool hasValue = false;
            // The cell's children: <v>, <is>, <f>.
            while (NextXmlToken(xml)) {
                if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
                if (!xml.isStartElement()) continue;
                if (xml.name() == QLatin1String("v")) {
                    value = ElementText(xml);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = xlsxStringText(xml);
                    hasValue = true;
                }
            }
            // A cell with neither <v> nor <is> (a styled empty cell) adds nothing, but it has
            // still moved the column on.
            if (!hasValue) continue;
            GridCell cell;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                // A bad shared-string index fails the whole read rather than skipping the cell.
                if (!ok || index < 0 || index >= shared.size()) {
                    *err = formatError();
                    return false;
                }
                cell.text = shared.at(index);
            } else if (type == QLatin1String("str")) {
                // A str value comes from a plain <v> read, so its escapes are decoded here; inline
                // and shared strings were already decoded as they were read.
                cell.text = DecodeXlsxEscapes(value);
            } else if (type == QLatin1String("inlineStr")) {
                cell.text = value;
            } else if (type == QLatin1String("b")) {
                // Only "1" is true; any other value is false.
                cell.text = FlagText(value.trimmed() == QLatin1String("1"));
            } else if (type == QLatin1String("e")) {
                cell.unreadable = true;
                cell.errorText = value;
            } else if (type == QLatin1String("d")) {
                bool ok = false;
                // A value at midnight shows the date alone; an unparseable value keeps its raw
                // text.
                const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                ok = dt.isValid();
                cell.text = !ok ? value
                            : dt.time() == QTime(0, 0)
                                ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            } else {
                bool ok = false;
                // Untyped and n cells are parsed as double; a value that does not parse is kept as
                // text.
                const double number = value.trimmed().toDouble(&ok);
                if (!ok) {
                    cell.text = value;
                } else {
                    // A style index past the styles list reads as Number.
                    const NumKind kind = styles.cellKinds.value(style, NumKind::Number);
                    cell.text = kind == NumKind::Number
                                    ? NumberText(number)
                                    : SerialDateText(number, date1904, kind == NumKind::Time);
                }
            }
            if (!builder.add(row, column, cell)) {
                *err = tooLargeError();
                return false;
            }
        }
    }
    return partReadWhole(zip, xml, err);
}

// ---------------------------------------------------------------- .ods

namespace {

// A cell's paragraphs as text: <text:s text:c="n"/> is n blanks, tabs and line breaks
// as themselves, paragraphs joined by line breaks. Notes are left out. Reading stops,
// with tooLong set, once the text would pass kMaxCellChars.
QString odfCellText(QXmlStreamReader& xml, bool* tooLong) {
    static const XmlTextRules rules{
        {QStringLiteral("annotation"), QStringLiteral("table")}, true, kMaxCellChars, nullptr};
    return ElementText(xml, rules, tooLong);
}

QString odsActiveTable(ZipPackage& zip) {
    bool ok = false;
    const QByteArray settings = zip.read(QStringLiteral("settings.xml"), &ok);
    if (!ok) return QString();
    QXmlStreamReader xml(settings);
    while (NextXmlToken(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("config-item") &&
            XmlAttr(xml.attributes(), QLatin1String("name")) == QLatin1String("ActiveTable"))
            return ElementText(xml);
    }
    return QString();
}

int repeatCount(const QXmlStreamAttributes& attrs, QLatin1String name) {
    const int n = XmlAttr(attrs, name).toInt();
    return n > 1 ? n : 1;
}

}  // namespace

// content.xml must be present; the settings part only decides which table is read.
bool ReadOds(QIODevice* device, TableGrid* grid, ReadError* err) {
    ZipPackage zip(device);
    if (!zip.isOpen() || !zip.contains(QStringLiteral("content.xml"))) {
        *err = formatError();
        return false;
    }
    // The active table's name has to be known before content.xml is streamed, because the choice
    // of table depends on it.
    const QString active = odsActiveTable(zip);
    QIODevice* dev = zip.stream(QStringLiteral("content.xml"));
    if (!dev) {
        *err = formatError();
        return false;
    }
    GridBuilder builder(grid);
    QXmlStreamReader xml(dev);
    // The first table, unless another is the active one; the chosen table's name.
    bool inTable = false;
    bool firstTaken = false;  // the table being read is the one wanted
    // Used only to tell the first table apart, for the fallback below.
    int tablesSeen = 0;
    int row = 0;
    while (NextXmlToken(xml)) {
        // Leaving the wanted table ends the read; leaving the fallback table goes on scanning for
        // the active one, with the fallback's cells still in the grid.
        if (xml.isEndElement() && inTable && xml.name() == QLatin1String("table")) {
            if (firstTaken) break;
            inTable = false;
            continue;
        }
        if (!xml.isStartElement()) continue;
        const QStringView name = xml.name();
        if (!inTable) {
            if (name == QLatin1String("table")) {
                const QString tableName =
                    XmlAttr(xml.attributes(), QLatin1String("name")).toString();
                // When no active table is named, the first table is taken as the wanted one.
                if (active.isEmpty() || tableName == active) {
                    inTable = true;
                    firstTaken = true;
                    row = 0;
                    // The fresh builder empties the grid, dropping any cells kept from the
                    // fallback table and restarting the counts.
                    builder = GridBuilder(grid);
                } else if (tablesSeen == 0) {
                    // Keep the first table in case the active one is missing.
                    inTable = true;
                    row = 0;
                }
                ++tablesSeen;
            }
            continue;
        }
        // Other elements are not skipped, so rows nested inside grouping elements are still
        // reached.
        if (name != QLatin1String("table-row")) continue;
        const int rowRepeat = repeatCount(xml.attributes(), QLatin1String("number-rows-repeated"));
        // A row's cells are gathered first, so that a repeated row can be judged and expanded as a
        // whole.
        QList<std::pair<int, GridCell>> cells;  // column, cell of this row
        int column = 0;
        while (NextXmlToken(xml)) {
            if (xml.isEndElement() && xml.name() == QLatin1String("table-row")) break;
            if (!xml.isStartElement()) continue;
            const QStringView cellName = xml.name();
            if (cellName != QLatin1String("table-cell") &&
                cellName != QLatin1String("covered-table-cell")) {
                // Anything else inside a row is skipped together with its children.
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attrs = xml.attributes();
            const int repeat = repeatCount(attrs, QLatin1String("number-columns-repeated"));
            // LibreOffice marks a failed formula in an attribute of its own namespace.
            QString type, calcType;
            for (const QXmlStreamAttribute& a : attrs) {
                if (a.name() != QLatin1String("value-type")) continue;
                // An error marked under the calcext prefix makes the cell unreadable even when the
                // plain value-type names another type.
                if (a.qualifiedName().startsWith(QLatin1String("calcext:")))
                    calcType = a.value().toString();
                else
                    type = a.value().toString();
            }
            GridCell cell;
            bool tooLong = false;
            // Typed cells have their text read as well; it is the fallback when the typed
            // attribute does not parse.
            const QString text = odfCellText(xml, &tooLong);
            if (tooLong) {
                *err = tooLargeError();
                return false;
            }
            // A cell with no text and no type is empty and only moves the column on; a typed cell
            // counts even when its text is empty.
            bool has = !text.isEmpty() || !type.isEmpty();
            if (calcType == QLatin1String("error") || type == QLatin1String("error")) {
                cell.unreadable = true;
                cell.errorText = text;
                has = true;
            } else if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
                       type == QLatin1String("currency")) {
                bool ok = false;
                const double v = XmlAttr(attrs, QLatin1String("value")).toDouble(&ok);
                // The value attribute is used, not the shown text, so display formatting is not
                // carried; an unparseable value keeps the shown text.
                cell.text = ok ? NumberText(v) : text;
            } else if (type == QLatin1String("date")) {
                const QString v = XmlAttr(attrs, QLatin1String("date-value")).toString();
                const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
                const QDate d = QDate::fromString(v, Qt::ISODate);
                // date-value may hold a date alone or a date and time, so the date-only form is
                // tried first.
                cell.text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy"))
                            : dt.isValid()
                                ? (dt.time() == QTime(0, 0)
                                       ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                       : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                                : text;
            } else if (type == QLatin1String("time")) {
                // Only an hours-minutes-seconds duration is read: fractional seconds are dropped
                // and hours wrap at 24, so PT25H30M00S shows as 01:30:00. Any other shape keeps
                // the shown text.
                static const QRegularExpression re(
                    QStringLiteral("^PT(\\d+)H(\\d+)M(\\d+)(?:[.,]\\d+)?S$"));
                const auto m = re.match(XmlAttr(attrs, QLatin1String("time-value")).toString());
                cell.text = m.hasMatch() ? QTime(m.captured(1).toInt() % 24, m.captured(2).toInt(),
                                                 m.captured(3).toInt())
                                               .toString(QStringLiteral("HH:mm:ss"))
                                         : text;
            } else if (type == QLatin1String("boolean")) {
                cell.text = FlagText(XmlAttr(attrs, QLatin1String("boolean-value")) ==
                                     QLatin1String("true"));
            } else {
                cell.text = text;
            }
            // Repeats are expanded only up to kMaxGridColumns: at column kMaxGridColumns - 2, a
            // repeat of 1000 adds 2 cells.
            if (has && column < kMaxGridColumns) {
                const int times = qMin(repeat, kMaxGridColumns - column);
                for (int i = 1; i <= times; ++i) cells.append({column + i, cell});
            }
            // The advance is capped at kMaxGridColumns + 1 so that large repeat counts of empty
            // cells cannot overflow column; once it is past the limit, every later cell in the row
            // is dropped.
            column += qMin(repeat, kMaxGridColumns + 1);
        }
        if (cells.isEmpty()) {
            // Empty rows, however many a file repeats, cost nothing.
            row += rowRepeat;
            // The clamp at ten times kMaxGridRows keeps row from overflowing int under many large
            // repeats; a non-empty row after that still fails the row check below.
            if (row > kMaxGridRows * 10) row = kMaxGridRows * 10;
            continue;
        }
        // What the repeated row comes to is judged before it is expanded.
        qint64 rowChars = 0;
        // The characters of one copy of the row.
        for (const auto& [col, c] : std::as_const(cells))
            rowChars += c.text.size() + c.errorText.size();
        // The whole expansion is judged before any copy is added: a row of 3 cells repeated 1000
        // times counts as 3000 cells and 1000 rows, in qint64 so the products cannot overflow.
        if (qint64(row) + rowRepeat > kMaxGridRows ||
            !builder.fits(qint64(rowRepeat) * cells.size(), qint64(rowRepeat) * rowChars)) {
            *err = tooLargeError();
            return false;
        }
        // Each copy takes the next row number and holds the same cells.
        for (int i = 0; i < rowRepeat; ++i) {
            ++row;
            for (const auto& [col, c] : cells) {
                if (!builder.add(row, col, c)) {
                    *err = tooLargeError();
                    return false;
                }
            }
        }
    }
    return partReadWhole(zip, xml, err);
}

// ---------------------------------------------------------------- .xls

namespace {

// Little-endian reads of 16 and 32 bits from raw bytes.
quint16 le16(const char* p) { return quint16(uchar(p[0]) | uchar(p[1]) << 8); }
quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }

}  // namespace

// Returns true whenever the file cannot be checked this way (too short, another signature, an
// unexpected sector shift, a failed seek or a short sector), leaving such files to the later
// checks; false only when an entry of the first directory sector claims a name longer than 64
// bytes.
bool XlsDirectoryNamesFit(QIODevice* device) {
    // FreeXL converts the name of each entry in the first directory sector of a
    // compound file taking the entry's stored name length on trust: a damaged length
    // makes it read up to 64 KB past its sector buffer on the stack. The format keeps
    // a name within its 64 bytes; a file that says otherwise is not read at all.
    static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (!device->seek(0)) return true;
    const QByteArray header = device->read(512);
    // Not a compound file (an older single-stream workbook), or a header FreeXL
    // refuses by itself.
    if (header.size() < 512 || !header.startsWith(QByteArray(kSignature, 8))) return true;
    const quint16 shift = le16(header.constData() + 0x1E);
    // Only shifts 9 and 12 (sectors of 512 and 4096 bytes) are checked.
    if (shift != 9 && shift != 12) return true;
    const quint32 sectorSize = 1u << shift;
    // The sector's place as FreeXL computes it, in 32 bits.
    const quint32 offset = (le32(header.constData() + 0x30) + 1u) * sectorSize;
    if (!device->seek(offset)) return true;
    const QByteArray sector = device->read(sectorSize);
    if (quint32(sector.size()) != sectorSize) return true;  // FreeXL refuses a short sector
    // Directory entries are 128 bytes, each with its name length at offset 0x40, so a 512-byte
    // sector holds 4 entries and a 4096-byte sector 32.
    for (quint32 entry = 0; entry + 128 <= sectorSize; entry += 128)
        if (le16(sector.constData() + entry + 0x40) > 64) return false;
    return true;
}

bool ReadXls(const QString& path, TableGrid* grid, ReadError* err) {
    // FreeXL reads a compound file written here from the workbook stream once that
    // stream has passed the checks (see XlsWorkbook.h), never the file as it came.
    QByteArray stream;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *err = formatError();
            return false;
        }
        // The whole file is limited to twice kMaxEntryBytes before it is read into memory.
        if (file.size() > 2 * kMaxEntryBytes) {
            *err = tooLargeError();
            return false;
        }
        if (!XlsDirectoryNamesFit(&file)) {
            *err = formatError();
            return false;
        }
        // The directory check moved the file position, so the read starts again from 0.
        file.seek(0);
        switch (ReadXlsWorkbookStream(file.readAll(), &stream)) {
            case XlsStreamResult::Ok:
                break;
            case XlsStreamResult::TooLarge:
                *err = tooLargeError();
                return false;
            case XlsStreamResult::Damaged:
                *err = formatError();
                return false;
        }
    }
    // The record check runs after the file is closed at the end of the block above, on the
    // extracted stream only.
    switch (CheckXlsRecords(stream)) {
        case XlsStreamResult::Ok:
            break;
        case XlsStreamResult::TooLarge:
            *err = tooLargeError();
            return false;
        case XlsStreamResult::Damaged:
            *err = formatError();
            return false;
    }
    // The temporary file lasts until the function returns, after freexl_close; the flush makes
    // every byte visible to FreeXL, which opens the file by name.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(XlsCompoundFile(stream)) < 0 || !copy.flush()) {
        *err = {kReadErrOpen, QStringLiteral("Не удается открыть файл \"%1\".").arg(path)};
        return false;
    }
    // The stream is freed before FreeXL loads its own copy.
    stream.clear();
    const void* handle = nullptr;
    const QByteArray native = QFile::encodeName(copy.fileName());
    if (freexl_open(native.constData(), &handle) != FREEXL_OK) {
        // A handle FreeXL returned is closed even when opening failed.
        if (handle) freexl_close(handle);
        *err = formatError();
        return false;
    }
    GridBuilder builder(grid);
    unsigned int sheets = 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Only sheet 0 is selected. No sheets, or any failing call, leaves ok false, which ends in
    // formatError after the handle is closed.
    bool ok = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK &&
              sheets > 0 && freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
              freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
    // The row count comes from the sheet's dimensions, so too many rows are reported as too large
    // before any cell is read.
    if (ok && rows > unsigned(kMaxGridRows)) {
        freexl_close(handle);
        *err = tooLargeError();
        return false;
    }
    // Columns past kMaxGridColumns are never asked for.
    const unsigned int lastColumn = qMin<unsigned int>(columns, kMaxGridColumns);
    for (unsigned int r = 0; ok && r < rows; ++r) {
        for (unsigned int c = 0; c < lastColumn; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, static_cast<unsigned short>(c), &value) !=
                FREEXL_OK) {
                ok = false;
                break;
            }
            GridCell cell;
            switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.text = QString::number(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.text = NumberText(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE: {
                    const QDate d =
                        QDate::fromString(QString::fromLatin1(value.value.text_value), Qt::ISODate);
                    cell.text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy"))
                                            : QString::fromUtf8(value.value.text_value);
                    break;
                }
                case FREEXL_CELL_DATETIME: {
                    const QDateTime dt =
                        QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    cell.text = !dt.isValid() ? QString::fromUtf8(value.value.text_value)
                                : dt.time() == QTime(0, 0)
                                    ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                    : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
                    break;
                }
                case FREEXL_CELL_TIME:
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                // Empty cells and any other type add nothing; continue moves to the next column.
                default:
                    continue;
            }
            // FreeXL counts from 0 and the builder from 1. A builder failure here leaves ok false
            // and is reported as formatError, like a FreeXL failure.
            if (!builder.add(int(r) + 1, int(c) + 1, cell)) {
                ok = false;
                break;
            }
        }
    }
    freexl_close(handle);
    if (!ok) {
        *err = formatError();
        return false;
    }
    return true;
}

// The reader is chosen by the first eight bytes, whatever the file's extension.
bool ReadSpreadsheetFile(const QString& path, TableGrid* grid, ReadError* err) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *err = {kReadErrOpen, QStringLiteral("Не удается открыть файл \"%1\".").arg(path)};
        return false;
    }
    // peek leaves the position at the start for the readers.
    const QByteArray head = file.peek(8);
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // ReadXls opens the file again by its path.
        file.close();
        return ReadXls(path, grid, err);
    }
    if (!LooksLikeZip(head)) {
        *err = formatError();
        return false;
    }
    {
        // The probe lives in its own scope, so it is gone before ReadOds opens its own package
        // over the same file; the seek undoes the probe's reads.
        ZipPackage probe(&file);
        if (probe.contains(QStringLiteral("content.xml"))) {
            file.seek(0);
            return ReadOds(&file, grid, err);
        }
    }
    file.seek(0);
    // Any zip without content.xml is taken as .xlsx; ReadXlsx then requires xl/workbook.xml.
    return ReadXlsx(&file, grid, err);
}
