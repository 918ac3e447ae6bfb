#include "reports/DocumentLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPrinter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>
#include <memory>

#include "reports/DocumentBuilders.h"

namespace {

// A text column keeps room for this many letters before its words break inside.
constexpr int kLettersOfNames = 16;

// The pieces of a text between the places where a line may break.
QStringList unbreakable(const QString& text) {
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        const QString piece = text.mid(from, at - from).trimmed();
        if (!piece.isEmpty()) pieces << piece;
        from = at;
    }
    return pieces;
}

// The words of a text: what stands between its blanks, a no-break space joining
// ("Человеко/часов" is one word, though a line may break after its slash).
QStringList words(const QString& text) {
    QStringList found;
    QString word;
    for (const QChar ch : text) {
        const bool joins =
            ch == QChar::Nbsp || ch == QChar(0x2007) || ch == QChar(0x202F) || ch == QChar(0x2060);
        if (ch.isSpace() && !joins) {
            if (!word.isEmpty()) found << word;
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.isEmpty()) found << word;
    return found;
}

// What a column needs, in points, without the frames of its cells.
struct ColumnNeed {
    double least = 0;    // the narrowest it may be
    double whole = 0;    // the width that shows each of its texts on one line
    bool wraps = false;  // a column of texts, which wrap; a column of figures does not
    // A column of figures in a table that keeps its words whole: the width that shows its
    // caption on one line, once every column has had its share.
    double caption = 0;
};

// The widths of a table's texts at one size, each measured once (a statement repeats
// the same few figures in every row).
class Measure {
public:
    Measure(const DocumentPaper& paper, double pointSize) : paper_(paper), size_(pointSize) {}
    double operator()(const QString& text, bool bold) const {
        if (text.isEmpty()) return 0.0;
        QHash<QString, double>& known = known_[bold ? 1 : 0];
        const auto it = known.constFind(text);
        if (it != known.cend()) return *it;
        return *known.insert(text, paper_.measure(text, size_, bold));
    }
    double widestPiece(const QString& text, bool bold) const {
        double widest = 0;
        for (const QString& piece : unbreakable(text))
            widest = std::max(widest, (*this)(piece, bold));
        return widest;
    }
    // The widest of the words of a text, but at most `most`: a word wider than that
    // breaks inside.
    double widestWord(const QString& text, bool bold, double most) const {
        double widest = 0;
        for (const QString& word : words(text))
            widest = std::max(widest, std::min((*this)(word, bold), most));
        return widest;
    }

private:
    const DocumentPaper& paper_;
    double size_;
    mutable QHash<QString, double> known_[2];  // regular, bold
};

QList<ColumnNeed> columnNeeds(const DocumentTable& table, const Measure& measure) {
    const int nameColumn = NameColumnOf(table);
    const int firstTotal = int(table.rows.size()) - table.totalRows;
    const QString o(1, QChar(0x043E));  // "о"
    const double letters = measure(o.repeated(kLettersOfNames), false);
    // In a table that keeps its words whole, the widest word that stays so.
    const double longest[2] = {measure(o.repeated(kLettersOfLongestWord), false),
                               measure(o.repeated(kLettersOfLongestWord), true)};
    // The widest piece of a text that may not break.
    const auto widestWord = [&](const QString& text, bool bold) {
        return table.wordsWhole ? measure.widestWord(text, bold, longest[bold ? 1 : 0])
                                : measure.widestPiece(text, bold);
    };
    QList<ColumnNeed> needs;
    for (int c = 0; c < table.captions.size(); ++c) {
        // The captions are bold; so are the total rows and the rows that head a part.
        const QString& caption = table.captions.at(c);
        const double captionWord = widestWord(caption, true);
        ColumnNeed need;
        need.wraps = c == nameColumn;
        double widestText = measure(caption, true);
        double widestFigure = 0;
        double widestTextWord = 0;
        for (int r = 0; r < table.rows.size(); ++r) {
            const QList<DocumentCell>& row = table.rows.at(r);
            if (c >= row.size() || row.at(c).text.isEmpty()) continue;
            const DocumentCell& cell = row.at(c);
            const bool bold = r >= firstTotal || table.headingRows.contains(r);
            const double width = measure(cell.text, bold);
            widestText = std::max(widestText, width);
            widestFigure = std::max(widestFigure, width);
            if (table.wordsWhole && cell.kind == DocumentCellKind::Text)
                widestTextWord = std::max(widestTextWord, widestWord(cell.text, bold));
            if (!need.wraps && cell.kind == DocumentCellKind::Text &&
                unbreakable(cell.text).size() > 1)
                need.wraps = true;
        }
        if (need.wraps && table.wordsWhole) {
            // Every word of the texts whole; a longer text wraps between its words.
            need.whole = widestText;
            need.least = std::max(captionWord, widestTextWord);
        } else if (need.wraps) {
            // Room for a short name on one line; a longer one wraps, and a word longer
            // than that room breaks inside.
            need.whole = widestText;
            need.least = std::max(captionWord, std::min(widestText, letters));
        } else {
            need.least = need.whole = std::max(captionWord, widestFigure);
            // The caption wraps between its words; on one line where there is room.
            if (table.wordsWhole) need.caption = measure(caption, true);
        }
        needs << need;
    }
    return needs;
}

double leastOf(const QList<ColumnNeed>& needs, const QList<int>& columns) {
    double sum = 0;
    for (int c : columns) sum += needs.at(c).least + kCellFrame;
    return sum;
}

// How well columns fit across the page: not at all, with the names wrapped, or with
// every name on one line.
enum class Fit { None, Wrapped, Whole };

// Widens the columns at `which` (indexes into the part) toward `target` (their widths
// with the frames), sharing `room` by how much more each would take; returns what is
// left of it.
double growToward(TablePart* part, const QList<int>& which,
                  const std::function<double(int)>& target, double room) {
    double wanted = 0;
    for (int i : which) wanted += std::max(0.0, target(i) - part->widths.at(i));
    if (wanted <= 0 || room <= 0) return room;
    const double share = std::min(1.0, room / wanted);
    for (int i : which) part->widths[i] += std::max(0.0, target(i) - part->widths.at(i)) * share;
    return room - wanted * share;
}

// The widths of `columns` across `width` points: every column its least; then the names
// whole, as far as there is room; then the other texts, sharing the room by how much
// more they would take; then the captions of figures on one line, where the table keeps
// its words whole; what is left goes to the names, or to the first other column of
// texts, or else to every column by its width. When even the least widths do not fit,
// the widths are the least ones, squeezed.
Fit fitColumns(const QList<ColumnNeed>& needs, const QList<int>& columns, int nameColumn,
               double width, TablePart* part) {
    part->columns = columns;
    part->widths.clear();
    part->wraps.clear();
    for (int c : columns) {
        part->wraps << needs.at(c).wraps;
        part->widths << needs.at(c).least + kCellFrame;
    }
    const double least = leastOf(needs, columns);
    if (least > width) {
        for (double& w : part->widths) w *= width / least;
        return Fit::None;
    }
    double room = width - least;
    const int names = int(columns.indexOf(nameColumn));
    QList<int> others;
    for (int i = 0; i < columns.size(); ++i)
        if (i != names) others << i;
    const auto need = [&](int i) -> const ColumnNeed& { return needs.at(columns.at(i)); };
    const auto whole = [&](int i) { return need(i).whole + kCellFrame; };
    const QList<int> name = names >= 0 ? QList<int>{names} : QList<int>{};
    room = growToward(part, name, whole, room);
    room = growToward(part, others, whole, room);
    room = growToward(
        part, others, [&](int i) { return std::max(need(i).whole, need(i).caption) + kCellFrame; },
        room);
    const Fit fit =
        names >= 0 && part->widths.at(names) < whole(names) - 1e-9 ? Fit::Wrapped : Fit::Whole;
    int taker = names;
    for (int i = 0; taker < 0 && i < columns.size(); ++i)
        if (part->wraps.at(i)) taker = i;
    if (taker >= 0) {
        part->widths[taker] += room;
    } else {
        const double sum = width - room;
        for (double& w : part->widths) w *= width / sum;
    }
    return fit;
}

// The columns after the names in parts that each fit beside the columns up to the
// names, as even as the widths allow.
QList<QList<int>> splitColumns(const QList<ColumnNeed>& needs, int nameColumn, double width) {
    QList<int> kept;
    for (int c = 0; c <= nameColumn; ++c) kept << c;
    const double room = std::max(0.0, width - leastOf(needs, kept));
    auto widthOf = [&](int c) { return needs.at(c).least + kCellFrame; };
    // As many parts as filling each to its room takes.
    QList<QList<int>> greedy{{}};
    double used = 0;
    for (int c = nameColumn + 1; c < needs.size(); ++c) {
        if (!greedy.last().isEmpty() && used + widthOf(c) > room) {
            greedy.append(QList<int>{});
            used = 0;
        }
        greedy.last() << c;
        used += widthOf(c);
    }
    // The same number of parts, each about as wide as the others.
    const int count = int(greedy.size());
    double total = 0;
    for (int c = nameColumn + 1; c < needs.size(); ++c) total += widthOf(c);
    QList<QList<int>> even(count);
    QList<double> sums(count, 0.0);
    double before = 0;
    for (int c = nameColumn + 1; c < needs.size(); ++c) {
        const int p = std::min(count - 1, int((before + widthOf(c) / 2) * count / total));
        even[p] << c;
        sums[p] += widthOf(c);
        before += widthOf(c);
    }
    for (int p = 0; p < count; ++p)
        if (even.at(p).isEmpty() || sums.at(p) > room) return greedy;
    return even;
}

// The table in one part across the page, or split when it does not fit and `split`
// says so.
QList<TablePart> layOutTable(const DocumentTable& table, const QList<ColumnNeed>& needs,
                             double width, bool split, Fit* fit) {
    const int nameColumn = NameColumnOf(table);
    width -= kTableFrame;
    QList<int> all;
    for (int c = 0; c < table.captions.size(); ++c) all << c;
    TablePart whole;
    *fit = fitColumns(needs, all, nameColumn, width, &whole);
    if (*fit != Fit::None || !split || nameColumn + 1 >= all.size()) return {whole};
    QList<TablePart> parts;
    for (const QList<int>& columns : splitColumns(needs, nameColumn, width)) {
        QList<int> shown;
        for (int c = 0; c <= nameColumn; ++c) shown << c;
        TablePart part;
        fitColumns(needs, shown + columns, nameColumn, width, &part);
        parts << part;
    }
    return parts;
}

}  // namespace

int NameColumnOf(const DocumentTable& table) {
    if (table.nameColumn) return *table.nameColumn;
    return table.captions.size() > 1 && table.captions.first() == QStringLiteral("№") ? 1 : 0;
}

DocumentLayout LayOutDocument(const Document& doc, const DocumentPaper& paper) {
    // Portrait pages at the largest font, unless the builder asked for landscape; then
    // landscape pages at each font size in turn. The first on which every text keeps to
    // one line, else the first on which the texts fit wrapped, else the last with the
    // tables that do not fit split.
    QList<DocumentLayout> choices;
    if (!doc.landscape) choices.append({false, kDocumentPointSizes[0], paper.portraitWidth, {}});
    for (double size : kDocumentPointSizes) choices.append({true, size, paper.landscapeWidth, {}});
    QList<Fit> fits;
    auto layOut = [&](DocumentLayout& layout, bool split) {
        const Measure measure(paper, layout.pointSize);
        Fit least = Fit::Whole;
        layout.tables.clear();
        for (const DocumentPage& page : doc.pages) {
            Fit fit = Fit::None;
            layout.tables << layOutTable(page.table, columnNeeds(page.table, measure),
                                         layout.textWidth, split, &fit);
            least = std::min(least, fit);
        }
        return least;
    };
    for (DocumentLayout& layout : choices) {
        fits << layOut(layout, false);
        if (fits.last() == Fit::Whole) return layout;
    }
    for (int i = 0; i < choices.size(); ++i)
        if (fits.at(i) == Fit::Wrapped) return choices.at(i);
    layOut(choices.last(), true);
    return choices.last();
}

DocumentPaper PrinterPaper() {
    // Made as the print form makes its printers.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPageLayout page = printer->pageLayout();
    // QTextDocument prints a document without a page size of its own with margins of
    // 2 cm on either side.
    const double margins = 2 * 2.0 / 2.54 * 72.0;
    DocumentPaper paper;
    page.setOrientation(QPageLayout::Portrait);
    paper.portraitWidth = page.paintRect(QPageLayout::Point).width() - margins;
    page.setOrientation(QPageLayout::Landscape);
    paper.landscapeWidth = page.paintRect(QPageLayout::Point).width() - margins;
    const QFont base = QGuiApplication::font();
    const double toPoints = 72.0 / printer->resolution();
    paper.measure = [printer, base, toPoints](const QString& text, double pointSize, bool bold) {
        QFont font(base);
        font.setPointSizeF(pointSize);
        font.setBold(bold);
        return QFontMetricsF(font, printer.get()).horizontalAdvance(text) * toPoints;
    };
    return paper;
}
