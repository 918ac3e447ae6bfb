#pragma once
// How a document's tables go onto paper, computed without widgets from the widths of
// their texts as the printer sets them: the width of every column, the orientation of
// the pages, the size of the font and, for a table wider than the page, the parts its
// columns are split into.
//
// No figure breaks inside its cell: a column of figures is at least as wide as its
// widest figure and the longest word of its caption. The column of names (students,
// subjects, teachers) and any other column of texts wrap between words and take what is
// left; a word longer than 16 letters breaks inside, but in a table that keeps its words
// whole (the printed rating), where only a word wider than kLettersOfLongestWord letters
// does. When the page is too narrow for that, the document goes landscape, then takes a
// smaller font (down to 8 pt), and at last splits a table's columns over pages that each
// repeat the columns up to the names.

#include <QList>
#include <QString>
#include <functional>

struct Document;
struct DocumentTable;

// The paper a document is printed on.
struct DocumentPaper {
    double portraitWidth = 0;  // the width of the text on a portrait page, in points
    double landscapeWidth = 0;
    // The width in points of a text in the print font of that size, as the printer
    // sets it.
    std::function<double(const QString& text, double pointSize, bool bold)> measure;
};

// The printer's paper as the print preview and the PDF get it (a high-resolution
// QPrinter with its default page), less the margins QTextDocument prints with, and the
// application's font measured on that printer.
DocumentPaper PrinterPaper();

// The font sizes a document may take, largest first.
inline constexpr double kDocumentPointSizes[] = {10, 9, 8};

// In a table that keeps its words whole, a word wider than this many letters "о" breaks
// inside: one endless word would else leave the other columns no room beside it.
inline constexpr int kLettersOfLongestWord = 40;

// The printed table has a border and a padding of one pixel (of the screen, at most a
// point) around every cell, and a border around the whole.
inline constexpr double kTablePixel = 1.0;
// What every cell adds to the width of its text: its border on either side and its
// padding.
inline constexpr double kCellFrame = 4 * kTablePixel;
// What the table takes beside its columns: its border on either side.
inline constexpr double kTableFrame = 2 * kTablePixel;

struct TablePart {
    QList<int> columns;    // the table's columns this part shows, in order
    QList<double> widths;  // their widths in points, frames included; the table's frame
                           // and these fill the width of the text
    QList<bool> wraps;     // their texts wrap between words; a figure never does
};

struct DocumentLayout {
    bool landscape = false;
    double pointSize = kDocumentPointSizes[0];
    double textWidth = 0;  // the width of the text on the page, in points
    // Per page of the document: the parts of its table, one when it fits on the page.
    QList<QList<TablePart>> tables;
};

DocumentLayout LayOutDocument(const Document& document, const DocumentPaper& paper);

// The column of names of a table: the one it names, else the second after a "№" column,
// else the first; -1 for none. The columns up to it are repeated on every part of a split
// table.
int NameColumnOf(const DocumentTable& table);
