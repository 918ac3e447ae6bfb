/*
 * Reads the first table of a word-processing document into a TableGrid: .docx directly, .odt from
 * its content part, and an old binary .doc after a headless LibreOffice run turns it into .docx.
 * ReadWordTableFile tells the kind from the first bytes and the package's parts. Each XML reader
 * streams tokens and counts how deeply tables are nested. It records rows and cells only at depth
 * 1 and folds the text of deeper tables into the enclosing cell. TableBuilder carries the cell and
 * character counts for one table, and any limit passed ends the read with the too-large error.
 */
#include "import/WordTableReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include "import/ZipPackage.h"

namespace {

// The format error, also used when a temporary folder cannot be made or a converted file cannot be
// opened.
ReadError damaged() {
    return {kReadErrFormat, QStringLiteral("Файл поврежден или не является документом.")};
}

ReadError tooLarge() {
    return {kReadErrTooLarge, QStringLiteral("Таблица в документе слишком велика для импорта.")};
}

// Tables inside a cell of a table, inside a cell...: deeper than any real document.
constexpr int kMaxTableNesting = 64;

// Rows of the table being built; merged places are marked unreadable. The cells and
// their characters are counted against the limits as they come.
class TableBuilder {
public:
    // Empties the grid first, so an earlier read's rows never mix in; after a failed read the grid
    // keeps whatever rows were built so far.
    explicit TableBuilder(TableGrid* grid) : grid_(grid) {
        grid_->rows.clear();
        grid_->lastColumn = 0;
    }
    // Refuses the row past kMaxGridRows and restarts the column count for the new row.
    bool startRow() {
        if (grid_->rows.size() >= kMaxGridRows) return false;
        grid_->rows.append(QList<GridCell>());
        column_ = 0;
        return true;
    }
    // False when the cell would take the table past its limits.
    bool addCell(const QString& text, int span, bool merged) {
        // A cell outside any row (a damaged file) opens one.
        if (grid_->rows.isEmpty() && !startRow()) return true;
        // A spanning or vertically merged cell keeps no text and becomes one unreadable cell for
        // every column it covers.
        const bool unreadable = merged || span > 1;
        const QString kept = unreadable ? QString() : text.trimmed();
        // The span is clipped to the columns left, so with 1020 columns used a span of 10 adds 4
        // cells. Once all 1024 columns are used the cell is dropped and the call still succeeds.
        const qint64 places = qMin(span, kMaxGridColumns - column_);
        if (places <= 0) return true;
        // Limits are checked before anything is appended, so a refused cell leaves the row
        // unchanged; the length test uses the untrimmed text.
        if (text.size() > kMaxCellChars || cells_ + places > kMaxGridCells ||
            chars_ + places * kept.size() > kMaxGridChars)
            return false;
        cells_ += places;
        chars_ += places * kept.size();
        // Columns are numbered consecutively from the row's last one, which keeps each row in the
        // ascending order TableGrid::cell relies on.
        for (int i = 0; i < places; ++i) {
            ++column_;
            GridCell c;
            c.column = column_;
            c.text = kept;
            c.unreadable = unreadable;
            grid_->rows.last().append(c);
            grid_->lastColumn = qMax(grid_->lastColumn, column_);
        }
        return true;
    }

private:
    TableGrid* grid_;
    int column_ = 0;
    qint64 cells_ = 0;
    qint64 chars_ = 0;
};

// The columns a cell spans as the file writes it (1 when it writes none); a span past
// the widest table read is the table's own fault, not a merged cell to skip.
int spanOf(QStringView value, bool* tooWide) {
    // No attribute means one column; zero or negative values also count as one.
    if (value.isEmpty()) return 1;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // A value that is not a number, or one wider than kMaxGridColumns, only ever sets the flag to
    // true; the callers then report the table as too large.
    if (!ok || n > kMaxGridColumns) {
        *tooWide = true;
        return 1;
    }
    return n < 1 ? 1 : int(n);
}

}  // namespace

// A package that does not open, or one without word/document.xml, is reported as damaged. Names
// are compared as local names, so element prefixes do not matter.
WordTableOutcome ReadDocxTable(QIODevice* device, TableGrid* grid, ReadError* err) {
    ZipPackage zip(device);
    QIODevice* dev = zip.isOpen() ? zip.stream(QStringLiteral("word/document.xml")) : nullptr;
    if (!dev) {
        *err = damaged();
        return WordTableOutcome::Failed;
    }
    QXmlStreamReader xml(dev);
    TableBuilder builder(grid);
    bool found = false;
    int depth = 0;  // tables open; the first table is depth 1
    // Cell state.
    bool inCell = false;
    QString cellText;
    int paragraphs = 0;
    int span = 1;
    bool merged = false;
    bool tooLargeTable = false;
    while (NextXmlToken(xml) && !tooLargeTable) {
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("tbl")) {
                if (found && depth == 0) break;  // past the first table
                found = true;
                // Tables inside tables deeper than any real document nests them.
                if (++depth > kMaxTableNesting) tooLargeTable = true;
                continue;
            }
            // Before the first table nothing is kept. In a nested table only the text of its t
            // elements joins the outer cell, with no separators for its paragraphs or breaks.
            if (depth != 1) {
                // Text of a table inside a cell is part of the cell's text.
                if (depth > 1 && inCell && name == QLatin1String("t")) cellText += ElementText(xml);
                continue;
            }
            if (name == QLatin1String("tr")) {
                if (!builder.startRow()) {
                    *err = tooLarge();
                    return WordTableOutcome::Failed;
                }
            } else if (name == QLatin1String("tc")) {
                // Each tc starts a fresh cell, so state from the previous cell never carries over.
                inCell = true;
                cellText.clear();
                paragraphs = 0;
                span = 1;
                merged = false;
            } else if (inCell && name == QLatin1String("gridSpan")) {
                span = spanOf(XmlAttr(xml.attributes(), QLatin1String("val")), &tooLargeTable);
            } else if (inCell && name == QLatin1String("vMerge")) {
                // Any vMerge, whether it starts a merge or continues one, makes the cell
                // unreadable.
                merged = true;
            } else if (inCell && name == QLatin1String("p")) {
                // The separator goes between paragraphs, never before the first: paragraphs "a"
                // and "b" give "a\nb".
                if (paragraphs++ > 0) cellText += QLatin1Char('\n');
            } else if (inCell && name == QLatin1String("t")) {
                cellText += ElementText(xml);
            } else if (inCell && name == QLatin1String("tab")) {
                cellText += QLatin1Char('\t');
            } else if (inCell && (name == QLatin1String("br") || name == QLatin1String("cr"))) {
                cellText += QLatin1Char('\n');
            }
        } else if (xml.isEndElement()) {
            // Returning to depth 0 means the first table has closed, and nothing after it is read.
            if (name == QLatin1String("tbl")) {
                --depth;
                if (depth == 0) break;
            } else if (depth == 1 && name == QLatin1String("tc") && inCell) {
                // The cell is stored only when its tc closes, once its span, merge mark and full
                // text are known.
                if (!builder.addCell(cellText, span, merged)) tooLargeTable = true;
                inCell = false;
            }
        }
        // Checked on every token, so one huge cell ends the read before its end tag arrives.
        if (inCell && cellText.size() > kMaxCellChars) tooLargeTable = true;
    }
    if (tooLargeTable) {
        *err = tooLarge();
        return WordTableOutcome::Failed;
    }
    // Checked after the loop, so a part that passed the package's size limit is reported as too
    // large rather than as damaged.
    if (zip.overLimit()) {
        *err = tooLarge();
        return WordTableOutcome::Failed;
    }
    // An XML error counts only if it came before the first table closed; once that table is
    // complete, its rows stand.
    if (xml.hasError() && !(found && depth == 0)) {
        *err = damaged();
        return WordTableOutcome::Failed;
    }
    // A document that parses but holds no table gives NoTable, with err left unchanged.
    return found ? WordTableOutcome::Read : WordTableOutcome::NoTable;
}

// Mirrors ReadDocxTable on content.xml. Cell text comes from the character tokens and the marks
// AppendOpenDocumentMark adds, and cells repeated across columns are expanded.
WordTableOutcome ReadOdtTable(QIODevice* device, TableGrid* grid, ReadError* err) {
    ZipPackage zip(device);
    QIODevice* dev = zip.isOpen() ? zip.stream(QStringLiteral("content.xml")) : nullptr;
    if (!dev) {
        *err = damaged();
        return WordTableOutcome::Failed;
    }
    QXmlStreamReader xml(dev);
    TableBuilder builder(grid);
    bool found = false;
    int depth = 0;
    bool inCell = false;
    QString cellText;
    int paragraphs = 0;
    int span = 1;
    int repeat = 1;
    bool merged = false;
    bool tooLargeTable = false;
    while (NextXmlToken(xml) && !tooLargeTable) {
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("table")) {
                if (found && depth == 0) break;
                found = true;
                if (++depth > kMaxTableNesting) tooLargeTable = true;
                continue;
            }
            // A nested table's text still reaches the outer cell through the character branch
            // below, which takes any depth of 1 or more.
            if (depth != 1) continue;  // a table in a cell: its text comes with the characters
            if (name == QLatin1String("table-row")) {
                if (!builder.startRow()) {
                    *err = tooLarge();
                    return WordTableOutcome::Failed;
                }
            } else if (name == QLatin1String("table-cell") ||
                       name == QLatin1String("covered-table-cell")) {
                // A missing attribute reads as 0. So a missing repeat becomes 1 through the bound,
                // and a missing row span is not a merge. A repeat of "5000" is cut to 1000.
                const QXmlStreamAttributes attrs = xml.attributes();
                inCell = true;
                cellText.clear();
                paragraphs = 0;
                span =
                    spanOf(XmlAttr(attrs, QLatin1String("number-columns-spanned")), &tooLargeTable);
                const int rows = XmlAttr(attrs, QLatin1String("number-rows-spanned")).toInt();
                // Covered cells are the places hidden under a merge, so they count as unreadable,
                // like cells spanning several rows.
                merged = name == QLatin1String("covered-table-cell") || rows > 1;
                repeat = qBound(1, XmlAttr(attrs, QLatin1String("number-columns-repeated")).toInt(),
                                1000);
            } else if (inCell && name == QLatin1String("annotation")) {
                // Skipping the annotation keeps comment text out of the cell.
                xml.skipCurrentElement();
            } else if (inCell) {
                AppendOpenDocumentMark(xml, &cellText, &paragraphs);
            }
        } else if (xml.isEndElement()) {
            if (name == QLatin1String("table")) {
                --depth;
                if (depth == 0) break;
            } else if (depth == 1 && inCell &&
                       (name == QLatin1String("table-cell") ||
                        name == QLatin1String("covered-table-cell"))) {
                // Each repeat is a separate addCell call, so every copy counts against the limits.
                // Copies past the last column are dropped without error.
                for (int i = 0; i < repeat && !tooLargeTable; ++i)
                    if (!builder.addCell(cellText, span, merged)) tooLargeTable = true;
                inCell = false;
            }
        } else if (xml.isCharacters() && inCell && depth >= 1) {
            cellText += xml.text();
        }
        if (inCell && cellText.size() > kMaxCellChars) tooLargeTable = true;
    }
    if (tooLargeTable) {
        *err = tooLarge();
        return WordTableOutcome::Failed;
    }
    if (zip.overLimit()) {
        *err = tooLarge();
        return WordTableOutcome::Failed;
    }
    if (xml.hasError() && !(found && depth == 0)) {
        *err = damaged();
        return WordTableOutcome::Failed;
    }
    return found ? WordTableOutcome::Read : WordTableOutcome::NoTable;
}

// Compares the first eight bytes with the compound-file signature; a shorter head never matches.
bool LooksLikeOleFile(const QByteArray& head) {
    return head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

// Returns the path of the .docx written into workFolder, or an empty text with err set when
// LibreOffice is missing, times out or produces nothing.
QString ConvertLegacyDocument(const QString& docPath, const QString& workFolder, int timeoutMs,
                              ReadError* err) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *err = {kReadErrNoConverter,
                QStringLiteral("Для чтения документов .doc нужен LibreOffice, он не установлен. "
                               "Сохраните документ в формате .docx и повторите импорт.")};
        return QString();
    }
    // A profile of its own, so a running office program is never touched.
    const QString profile = QDir(workFolder).filePath(QStringLiteral("profile"));
    const QString out = QDir(workFolder).filePath(QStringLiteral("out"));
    QDir().mkpath(profile);
    QDir().mkpath(out);
    QProcess process;
    process.setProgram(soffice);
    // The profile is passed as a file URL. The run is headless, restores no earlier session and
    // writes the .docx into the out folder.
    process.setArguments({QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), QStringLiteral("docx"),
                          QStringLiteral("--outdir"), out, docPath});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Starting and finishing each get the full timeout, so a run can take up to twice timeoutMs
    // before it is killed.
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        *err = {
            kReadErrConversion,
            QStringLiteral("LibreOffice не смог преобразовать документ. Сохраните его в формате "
                           ".docx и повторите импорт.")};
        return QString();
    }
    // The output name follows the base name: "list.v2.doc" becomes "out/list.v2.docx".
    const QString converted =
        QDir(out).filePath(QFileInfo(docPath).completeBaseName() + QStringLiteral(".docx"));
    if (process.exitCode() != 0 || !QFileInfo::exists(converted)) {
        *err = {
            kReadErrConversion,
            QStringLiteral("LibreOffice не смог преобразовать документ. Сохраните его в формате "
                           ".docx и повторите импорт.")};
        return QString();
    }
    return converted;
}

WordTableOutcome ReadWordTableFile(const QString& path, TableGrid* grid, ReadError* err) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *err = {kReadErrOpen, QStringLiteral("Не удается открыть файл \"%1\".").arg(path)};
        return WordTableOutcome::Failed;
    }
    // peek leaves the position at 0, so the readers below start at the beginning of the file.
    const QByteArray head = file.peek(8);
    if (LooksLikeOleFile(head)) {
        file.close();
        // The temporary folder, and the converted file in it, are removed when this scope ends.
        // The docx QFile is declared after it, so it is destroyed first.
        QTemporaryDir work;
        if (!work.isValid()) {
            *err = damaged();
            return WordTableOutcome::Failed;
        }
        const QString converted = ConvertLegacyDocument(path, work.path(), 60000, err);
        // err is already set by the converter.
        if (converted.isEmpty()) return WordTableOutcome::Failed;
        QFile docx(converted);
        if (!docx.open(QIODevice::ReadOnly)) {
            *err = damaged();
            return WordTableOutcome::Failed;
        }
        return ReadDocxTable(&docx, grid, err);
    }
    if (!LooksLikeZip(head)) {
        *err = damaged();
        return WordTableOutcome::Failed;
    }
    bool odt = false;
    {
        ZipPackage probe(&file);
        // Only a package with content.xml and no word/document.xml is read as .odt; any other
        // package goes to the .docx reader, which reports damage when the document part is
        // missing.
        odt = probe.contains(QStringLiteral("content.xml")) &&
              !probe.contains(QStringLiteral("word/document.xml"));
    }
    // The probe moved the file position, so reading restarts from the beginning.
    file.seek(0);
    return odt ? ReadOdtTable(&file, grid, err) : ReadDocxTable(&file, grid, err);
}
