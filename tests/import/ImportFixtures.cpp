/*
 * Builds spreadsheet, word-processor and text fixtures in memory for import tests: xlsx, ods, docx
 * and odt zip packages, a one-sheet BIFF8 xls inside a hand-built compound file, CP1251 bytes and
 * a sample group roster. Input is Rows, a list of string rows in which a cell may start with a
 * marker such as "#NUM:", "#DATE:", "#BOOL:", "#ERR:" or "#MERGE:". Each writer turns the markers
 * it knows into typed, error or merged cells and writes any other cell as plain text. The
 * zip-based writers build their XML parts as strings and hand them to MakeZip, while MakeXls
 * assembles binary records and sectors with the little-endian helpers.
 */
#include "import/ImportFixtures.h"

#include <iconv.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDate>
#include <QtEndian>
#include <cstring>

namespace {

// Text and error values placed inside XML elements pass through this, so a cell holding &, < or
// quotes does not break the markup.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Matches only at the start of the cell and is case-sensitive. On a match the remainder goes to
// rest, so "#NUM:3.5" with tag "#NUM:" yields "3.5". On a miss, rest is left as it was.
bool marker(const QString& cell, const char* tag, QString* rest) {
    const QString prefix = QString::fromLatin1(tag);
    if (!cell.startsWith(prefix)) return false;
    *rest = cell.mid(prefix.size());
    return true;
}

// Whole days counted from 1899-12-30, returned as a double. For example, "1900-01-01" gives 2. The
// result is used as the stored date value in both the xlsx and the xls writers.
double dateSerial(const QString& iso) {
    return double(QDate(1899, 12, 30).daysTo(QDate::fromString(iso, Qt::ISODate)));
}

// Turns a zero-based column into letters in bijective base 26. c=0 gives n=1 and "A". c=25 gives
// "Z". c=26 gives n=27, so (27-1)%26=0 adds "A", then n=(27-1)/26=1 adds another "A", making "AA".
QString colName(int c) {
    QString s;
    for (int n = c + 1; n > 0; n = (n - 1) / 26) s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

// Writes one worksheet part. The shared list is both input and output: new plain strings are
// appended, and each string cell stores an index into that list. Other markers, such as "#MERGE:",
// are not recognised here and are stored as literal text.
QByteArray xlsxSheet(const Rows& rows, QStringList* shared) {
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (int r = 0; r < rows.size(); ++r) {
        xml += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString cell = rows.at(r).at(c);
            // An empty cell produces no <c> element at all. Its column letter is still used up, so
            // the next cell keeps its true reference, for example C1 after an empty B1.
            if (cell.isEmpty()) continue;
            const QString ref = colName(c) + QString::number(r + 1);
            QString v;
            // Number values are written unescaped, exactly as given after the marker.
            if (marker(cell, "#NUM:", &v))
                xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, v);
            else if (marker(cell, "#DATE:", &v))
                xml +=
                    QStringLiteral("<c r=\"%1\" s=\"1\"><v>%2</v></c>").arg(ref).arg(dateSerial(v));
            else if (marker(cell, "#BOOL:", &v))
                xml += QStringLiteral("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref, v);
            else if (marker(cell, "#ERR:", &v))
                xml +=
                    QStringLiteral("<c r=\"%1\" t=\"e\"><f>1/0</f><v>%2</v></c>").arg(ref, esc(v));
            else {
                // The lookup is linear, and a string already seen, even on the other sheet, reuses
                // its first index instead of being added again.
                int index = int(shared->indexOf(cell));
                if (index < 0) {
                    index = int(shared->size());
                    *shared << cell;
                }
                xml += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(index);
            }
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml.toUtf8();
}

// Builds one ODF table cell. Empty cells still emit an element, because ODF cells are positional
// and carry no reference.
QString odfCell(const QString& cell) {
    QString v;
    if (cell.isEmpty()) return QStringLiteral("<table:table-cell/>");
    if (marker(cell, "#NUM:", &v))
        return QStringLiteral(
                   "<table:table-cell office:value-type=\"float\" office:value=\"%1\">"
                   "<text:p>%1</text:p></table:table-cell>")
            .arg(v);
    if (marker(cell, "#DATE:", &v))
        return QStringLiteral(
                   "<table:table-cell office:value-type=\"date\" "
                   "office:date-value=\"%1\"><text:p>%1</text:p></table:table-cell>")
            .arg(v);
    // Only the exact text "1" becomes true; any other value, including "true", becomes false. The
    // shown text "x" differs from the stored boolean.
    if (marker(cell, "#BOOL:", &v))
        return QStringLiteral(
                   "<table:table-cell office:value-type=\"boolean\" "
                   "office:boolean-value=\"%1\"><text:p>x</text:p></table:table-cell>")
            .arg(v == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false"));
    // The cell reports a value of 0 as a float alongside an error value-type, and the text shows
    // the escaped marker remainder.
    if (marker(cell, "#ERR:", &v))
        return QStringLiteral(
                   "<table:table-cell table:formula=\"of:=1/0\" "
                   "office:value-type=\"float\" office:value=\"0\" "
                   "calcext:value-type=\"error\"><text:p>%1</text:p></table:table-cell>")
            .arg(esc(v));
    // A "#MERGE:" cell spans two columns and is followed by a covered cell, so it takes up two
    // positions in the row.
    if (marker(cell, "#MERGE:", &v))
        return QStringLiteral(
                   "<table:table-cell table:number-columns-spanned=\"2\" "
                   "office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>"
                   "<table:covered-table-cell/>")
            .arg(esc(v));
    return QStringLiteral(
               "<table:table-cell office:value-type=\"string\"><text:p>%1</text:p>"
               "</table:table-cell>")
        .arg(esc(cell));
}

// The table name is inserted without escaping.
QString odfTable(const QString& name, const Rows& rows) {
    QString xml = QStringLiteral("<table:table table:name=\"%1\">").arg(name);
    for (const QStringList& row : rows) {
        xml += QStringLiteral("<table:table-row>");
        for (const QString& cell : row) xml += odfCell(cell);
        // Spreadsheet programs end every row with a run of repeated empty cells.
        xml += QStringLiteral("<table:table-cell table:number-columns-repeated=\"16000\"/>");
        xml += QStringLiteral("</table:table-row>");
    }
    // After the data rows comes one repeated block describing 1,048,000 rows of 16,384 empty cells
    // each, over 17 billion cells. A reader that expands repeats literally would face that many.
    xml += QStringLiteral(
        "<table:table-row table:number-rows-repeated=\"1048000\">"
        "<table:table-cell table:number-columns-repeated=\"16384\"/>"
        "</table:table-row></table:table>");
    return xml;
}

// Shared by content.xml and settings.xml in both MakeOds and MakeOdt, so every prefix those parts
// use is declared here.
const char* const kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"";

// Writes in place without bounds checks, so the buffer must already extend to offset+2 (or
// offset+4 for put32).
void put16(QByteArray& b, int offset, quint16 v) { qToLittleEndian<quint16>(v, b.data() + offset); }
void put32(QByteArray& b, int offset, quint32 v) { qToLittleEndian<quint32>(v, b.data() + offset); }

// Frames a BIFF record as a 2-byte type and a 2-byte data length, both little-endian, followed by
// the data. The length is cut to 16 bits.
QByteArray record(quint16 type, const QByteArray& data) {
    QByteArray r(4, '\0');
    put16(r, 0, type);
    put16(r, 2, quint16(data.size()));
    return r + data;
}

QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    put16(b, 0, v);
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

// Writes one little-endian UTF-16 code unit per QChar, with no length prefix or terminator.
QByteArray utf16(const QString& s) {
    QByteArray b;
    for (QChar c : s) b += le16(c.unicode());
    return b;
}

}  // namespace

// Entries are written in the order given, each with default QuaZipNewInfo settings.
QByteArray MakeZip(const QList<std::pair<QString, QByteArray>>& parts) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // The inner scope destroys the QuaZip objects before the buffer is read, so all archive
        // data has been flushed into it by then.
        QuaZip zip(&buffer);
        zip.open(QuaZip::mdCreate);
        for (const auto& [name, content] : parts) {
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
            file.write(content);
            file.close();
        }
        zip.close();
    }
    return buffer.data();
}

// Both sheets are always written. The second one is simply empty when secondSheet has no rows.
QByteArray MakeXlsx(const Rows& rows, const Rows& secondSheet, int activeSheet) {
    QStringList shared;
    const QByteArray sheet1 = xlsxSheet(rows, &shared);
    // Passing the same list keeps one index space across both sheets. Strings from the first sheet
    // take the low indices, and repeats on the second sheet reuse them.
    const QByteArray sheet2 = xlsxSheet(secondSheet, &shared);
    QString sst = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString& s : shared) sst += QStringLiteral("<si><t>%1</t></si>").arg(esc(s));
    sst += QStringLiteral("</sst>");
    // activeTab is zero-based, so activeSheet 1 selects Лист2.
    const QByteArray workbook =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<bookViews><workbookView activeTab=\"%1\"/></bookViews><sheets>"
            "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
            "<sheet name=\"Лист2\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>")
            .arg(activeSheet)
            .toUtf8();
    // The relationships are listed out of id order, so sheets must be resolved through r:id rather
    // than by list position.
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Type=\"worksheet\" Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"styles\" Target=\"styles.xml\"/></Relationships>";
    // cellXfs entry 0 is the default, and entry 1 applies numFmt 164. Date cells reference entry 1
    // through s="1".
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
        "</cellXfs></styleSheet>";
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    return MakeZip({{QStringLiteral("[Content_Types].xml"), types},
                    {QStringLiteral("xl/workbook.xml"), workbook},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                    {QStringLiteral("xl/styles.xml"), styles},
                    {QStringLiteral("xl/sharedStrings.xml"), sst.toUtf8()},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), sheet1},
                    {QStringLiteral("xl/worksheets/sheet2.xml"), sheet2}});
}

// Both tables are always written. The settings part chooses which one is active.
QByteArray MakeOds(const Rows& rows, const Rows& secondSheet, int activeSheet) {
    const QString content =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content %1>"
            "<office:body><office:spreadsheet>%2%3</office:spreadsheet></office:body>"
            "</office:document-content>")
            .arg(QString::fromLatin1(kOdfNamespaces), odfTable(QStringLiteral("Лист1"), rows),
                 odfTable(QStringLiteral("Лист2"), secondSheet));
    // activeSheet 1 names Лист2 as active; any other value, including 0 or out-of-range numbers,
    // names Лист1.
    const QString settings =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings %1>"
            "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
            "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">%2"
            "</config:config-item></config:config-item-set></office:settings>"
            "</office:document-settings>")
            .arg(QString::fromLatin1(kOdfNamespaces),
                 activeSheet == 1 ? QStringLiteral("Лист2") : QStringLiteral("Лист1"));
    // The mimetype entry goes first in the archive, ahead of content.xml.
    return MakeZip(
        {{QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
         {QStringLiteral("content.xml"), content.toUtf8()},
         {QStringLiteral("settings.xml"), settings.toUtf8()}});
}

// A heading paragraph always comes first. When withTable is false, the body holds only that
// paragraph.
QByteArray MakeDocx(const Rows& table, bool withTable) {
    QString body = QStringLiteral("<w:p><w:r><w:t>Список группы</w:t></w:r></w:p>");
    if (withTable) {
        body += QStringLiteral("<w:tbl><w:tblGrid/>");
        for (const QStringList& row : table) {
            body += QStringLiteral("<w:tr>");
            for (const QString& cell : row) {
                QString v;
                // A "#MERGE:" cell becomes one grid-spanning cell with no extra placeholder cell.
                // Other cells keep leading and trailing spaces through xml:space, and no typed
                // markers are recognised.
                if (marker(cell, "#MERGE:", &v))
                    body += QStringLiteral(
                                "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p>"
                                "<w:r><w:t>%1</w:t></w:r></w:p></w:tc>")
                                .arg(esc(v));
                else
                    body += QStringLiteral(
                                "<w:tc><w:p><w:r><w:t xml:space=\"preserve\">%1</w:t>"
                                "</w:r></w:p></w:tc>")
                                .arg(esc(cell));
            }
            body += QStringLiteral("</w:tr>");
        }
        body += QStringLiteral("</w:tbl>");
        // A second table, which the import never reads.
        body += QStringLiteral(
            "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Фамилия</w:t></w:r></w:p></w:tc>"
            "</w:tr></w:tbl>");
    }
    const QString doc =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:body>%1</w:body></w:document>")
            .arg(body);
    // The package holds only word/document.xml.
    return MakeZip({{QStringLiteral("word/document.xml"), doc.toUtf8()}});
}

// As in MakeDocx, a heading paragraph comes first, and the table exists only when withTable is
// true.
QByteArray MakeOdt(const Rows& table, bool withTable) {
    QString body = QStringLiteral("<text:p>Список группы</text:p>");
    if (withTable) {
        body += QStringLiteral("<table:table table:name=\"Таблица1\">");
        for (const QStringList& row : table) {
            body += QStringLiteral("<table:table-row>");
            for (const QString& cell : row) {
                QString v;
                // Merged cells reuse odfCell to get the spanned cell and its covered cell. Plain
                // cells carry no value-type, and rows end without the repeated empty-cell run that
                // odfTable adds.
                if (marker(cell, "#MERGE:", &v))
                    body += odfCell(cell);
                else
                    body +=
                        QStringLiteral("<table:table-cell><text:p>%1</text:p></table:table-cell>")
                            .arg(esc(cell));
            }
            body += QStringLiteral("</table:table-row>");
        }
        body += QStringLiteral("</table:table>");
    }
    const QString content =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content %1>"
            "<office:body><office:text>%2</office:text></office:body>"
            "</office:document-content>")
            .arg(QString::fromLatin1(kOdfNamespaces), body);
    return MakeZip(
        {{QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.text")},
         {QStringLiteral("content.xml"), content.toUtf8()}});
}

// A BIFF8 workbook of one sheet inside a compound file of 512-byte sectors: sector 0
// holds the allocation table, sector 1 the directory, the rest the "Workbook" stream.
QByteArray MakeXls(const Rows& rows, int sstSplit) {
    // Only plain text cells enter the shared-string list, deduplicated and in row-major order. Any
    // cell starting with '#' is left out.
    QStringList shared;
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            if (!cell.isEmpty() && !cell.startsWith(QLatin1Char('#')) && !shared.contains(cell))
                shared << cell;
    // kind separates the globals BOF from the sheet BOF. The remaining fields are fixed constants.
    auto bof = [](quint16 kind) {
        return record(0x0809,
                      le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6));
    };
    // Each format record is 20 bytes, with the format number at offset 2 and 0x0001 at offset 4.
    auto xf = [](quint16 format) {
        QByteArray d(20, '\0');
        put16(d, 2, format);
        put16(d, 4, 0x0001);
        return record(0x00E0, d);
    };
    // The string-table data opens with two 32-bit counts, both equal to the number of unique
    // strings, because each string is listed once.
    QByteArray sst = le32(quint32(shared.size())) + le32(quint32(shared.size()));
    QByteArray sstRecords;
    for (const QString& s : shared) {
        // Each string header is a 16-bit character count plus a flags byte 0x01 that marks
        // two-byte characters, matching utf16().
        const QByteArray head = le16(quint16(s.size())) + QByteArray(1, '\x01');
        const QByteArray chars = utf16(s);
        // inChars is how many character bytes of this string still fit before sstSplit bytes of
        // record data. For example, with sstSplit=20, the 8 count bytes and a 3-byte head give 9,
        // so a 7-character string (14 bytes) straddles the split.
        const int inChars = sstSplit - int(sst.size() + head.size());
        if (sstSplit > 0 && inChars >= 0 && inChars < chars.size()) {
            // The record ends inside the characters: the CONTINUE record goes on with
            // a flags byte of its own.
            const int cut = inChars & ~1;
            // cut is rounded down to an even number, so no UTF-16 unit is split. In the example,
            // cut=8 gives a 19-byte first record, and the continuation holds 1 flag byte plus 6
            // character bytes.
            sstRecords += record(0x00FC, sst + head + chars.left(cut));
            sst = QByteArray(1, '\x01') + chars.mid(cut);
            // Setting sstSplit to -1 allows only one split and also tells the final write to use
            // the continuation type.
            sstSplit = -1;
        } else if (sstSplit > 0 && inChars < 0 && sst.size() >= sstSplit) {
            // The record ends between strings.
            sstRecords += record(0x00FC, sst);
            sst.clear();
            sstSplit = -1;
            sst += head + chars;
        } else {
            sst += head + chars;
        }
    }
    // With no split (sstSplit of 0 or less, or larger than the data), the whole table goes out as
    // a single 0x00FC record.
    sstRecords += record(sstSplit == -1 ? 0x003C : 0x00FC, sst);
    const QString sheetName = QStringLiteral("Лист1");
    // 1200 is stored as the workbook code page in the 0x0042 record.
    QByteArray globals = bof(0x0005) + record(0x0042, le16(1200));
    // Sixteen default format records, indices 0 to 15, come before the date one. Plain cells below
    // use index 15.
    for (int i = 0; i < 16; ++i) globals += xf(0);
    globals += xf(14);  // index 16: dates
    // The offset of the bound-sheet record is saved so its sheet-position field can be filled in
    // once the globals are complete.
    const int boundSheetAt = int(globals.size());
    // The record holds a 32-bit sheet offset (a placeholder of 0 for now), two zero bytes, the
    // name length in characters as one byte, flag 0x01 and the UTF-16 name.
    globals += record(0x0085, le32(0) + QByteArray(1, '\0') + QByteArray(1, '\0') +
                                  QByteArray(1, char(sheetName.size())) + QByteArray(1, '\x01') +
                                  utf16(sheetName));
    globals += sstRecords + record(0x000A, {});
    QByteArray sheet = bof(0x0010);
    int lastCol = 0;
    for (const QStringList& row : rows) lastCol = qMax(lastCol, int(row.size()));
    // Rows run from 0 to rows.size() and columns from 0 to the widest row's length, both as
    // exclusive upper bounds.
    sheet += record(
        0x0200, le32(0) + le32(quint32(rows.size())) + le16(0) + le16(quint16(lastCol)) + le16(0));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString cell = rows.at(r).at(c);
            if (cell.isEmpty()) continue;
            // Row and column are zero-based 16-bit indices, so empty cells simply leave gaps.
            const QByteArray at = le16(quint16(r)) + le16(quint16(c));
            QString v;
            if (marker(cell, "#NUM:", &v) || marker(cell, "#DATE:", &v)) {
                // After the short-circuit OR, v holds the remainder of whichever marker matched.
                // The date flag is computed again because marker does not say which one that was.
                const bool date = cell.startsWith(QLatin1String("#DATE:"));
                double d = date ? dateSerial(v) : v.toDouble();
                QByteArray bits(8, '\0');
                std::memcpy(bits.data(), &d, 8);
                sheet += record(0x0203, at + le16(date ? 16 : 15) + bits);
            } else {
                // Every other cell refers to its shared-string index with format record 15.
                sheet += record(0x00FD, at + le16(15) + le32(quint32(shared.indexOf(cell))));
            }
        }
    }
    sheet += record(0x000A, {});
    // The sheet substream starts right after the globals in the stream, so the globals' final size
    // is the sheet's offset. Nothing may be added to globals after this patch.
    put32(globals, boundSheetAt + 4, quint32(globals.size()));
    QByteArray stream = globals + sheet;
    // Streams shorter than the 4096-byte mini stream cut-off would belong in the mini stream,
    // which this file does not have. Padding keeps the Workbook stream in regular sectors.
    if (stream.size() < 4096) stream += QByteArray(4096 - stream.size(), '\0');
    // Rounds up to whole 512-byte sectors. For example, 4100 bytes grow to 4608, which is 9
    // sectors.
    stream += QByteArray((512 - stream.size() % 512) % 512, '\0');
    const int streamSectors = int(stream.size() / 512);

    QByteArray header(512, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), sig, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, 1);           // allocation-table sectors
    put32(header, 48, 1);           // first directory sector
    put32(header, 56, 4096);        // mini stream cut-off
    put32(header, 60, 0xFFFFFFFE);  // no mini allocation table
    put32(header, 68, 0xFFFFFFFE);  // no further allocation list
    // Only the first header slot is used, and it points at sector 0 as the single allocation-table
    // sector. The other 108 slots are unused.
    for (int i = 0; i < 109; ++i) put32(header, 76 + i * 4, i == 0 ? 0 : 0xFFFFFFFF);

    // One table sector has 128 entries, and two of them are taken, so the stream can occupy at
    // most 126 sectors. Unused entries stay 0xFFFFFFFF.
    QByteArray fat(512, '\xFF');
    // Entry 0 describes sector 0, the table itself. Entry 1 ends the directory's one-sector chain
    // with the same 0xFFFFFFFE end marker the header uses.
    put32(fat, 0, 0xFFFFFFFD);
    put32(fat, 4, 0xFFFFFFFE);
    // Stream sectors form a straight chain from sector 2: entry 2+s points to 3+s, and the last
    // one gets the end marker.
    for (int s = 0; s < streamSectors; ++s)
        put32(fat, (2 + s) * 4, s == streamSectors - 1 ? 0xFFFFFFFE : quint32(3 + s));

    QByteArray dir(512, '\0');
    // Each 128-byte directory entry stores the UTF-16 name, its byte length including a 2-byte
    // terminator, the entry type, left and right sibling links set to none, a child link, the
    // start sector and the size.
    auto entry = [&dir](int index, const QString& name, char type, quint32 child, quint32 start,
                        quint32 size) {
        const int at = index * 128;
        const QByteArray n = utf16(name);
        std::memcpy(dir.data() + at, n.constData(), size_t(n.size()));
        put16(dir, at + 64, quint16(n.size() + 2));
        dir[at + 66] = type;
        dir[at + 67] = 1;
        put32(dir, at + 68, 0xFFFFFFFF);
        put32(dir, at + 72, 0xFFFFFFFF);
        put32(dir, at + 76, child);
        put32(dir, at + 116, start);
        put32(dir, at + 120, size);
    };
    // The root entry starts at the end marker with size 0 because there is no mini stream. Its
    // child link points to entry 1.
    entry(0, QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0);
    // The recorded size is the padded stream length, so readers see the zero padding as part of
    // the stream.
    entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, quint32(stream.size()));
    // Slots 2 and 3 stay nameless, and their sibling and child links are set to 0xFFFFFFFF so they
    // link to nothing.
    for (int i = 2; i < 4; ++i) {
        put32(dir, i * 128 + 68, 0xFFFFFFFF);
        put32(dir, i * 128 + 72, 0xFFFFFFFF);
        put32(dir, i * 128 + 76, 0xFFFFFFFF);
    }
    // The 512-byte header precedes sector 0, so sector n starts at file offset 512*(n+1).
    return header + fat + dir + stream;
}

QByteArray ToCp1251(const QString& text) {
    QByteArray in = text.toUtf8();
    // Each character takes at least one UTF-8 byte but exactly one CP1251 byte, so the input size
    // plus a few spare bytes always has room.
    QByteArray out(in.size() + 4, '\0');
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    char* ip = in.data();
    size_t il = size_t(in.size());
    char* op = out.data();
    size_t ol = size_t(out.size());
    // If a character has no CP1251 form, conversion stops there, and the result holds only the
    // bytes converted before it.
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // op has advanced past the last written byte, so the difference is the converted length.
    out.truncate(int(op - out.data()));
    return out;
}

Rows FiveStudents(const QString& group) {
    return {
        {"Фамилия", "Имя", "Отчество", "Группа", "П/г", "Пол", "Дата рождения"},
        {"Иванов", "Иван", "Иванович", group, "1", "Да", "01.09.2005"},
        {"Петрова", "Анна", "Сергеевна", group, "2", "Нет", "15.03.2006"},
        {"Сидоров", "Пётр", "", group, "1", "Да", "30.12.2004"},
        {"Кузнецова", "Мария", "Олеговна", group, "2", "Нет", "07.07.2005"},
        {"Смирнов", "Олег", "Павлович", group, "1", "Да", "29.02.2004"},
    };
}
