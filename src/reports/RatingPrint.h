#pragma once
// The printed rating: a title with the period and the grade kind, the speciality
// table and the group table of the chosen speciality, each with the chosen columns
// only, in the order the rating window shows its rows.

#include <QList>
#include <QString>
#include <QStringList>

class LView;
class QWidget;
struct DocumentLayout;
struct DocumentPaper;

// Rating columns 1..25 can be printed; mark k (0..24) stands for column k + 1.
inline constexpr int kRatingPrintColumns = 25;

struct RatingPrintTable {
    QString heading;
    QStringList captions;     // columns 0..25 (or 26) as the list's headers
    QList<QStringList> rows;  // the cells of each row, the same columns
};

struct RatingPrintData {
    QString title;
    QString subtitle;  // the period and the grade kind
    RatingPrintTable specialities;
    RatingPrintTable groups;
};

// What the rating window shows, as the print takes it.
RatingPrintData RatingPrintDataOf(const LView* window);

// How the two tables go onto the paper, landscape, with the documents' layout: the
// names and the captions keep every word whole and wrap between words, the figures keep
// to one line; a table too wide for that at the smallest font goes in parts that each
// begin with the names (with the name column unmarked, nothing is repeated).
DocumentLayout RatingPrintLayout(const RatingPrintData& data, const QList<bool>& marks,
                                 const DocumentPaper& paper);

// The form as HTML for a QTextDocument: only the columns whose mark is set, laid out
// for `paper` (the printer's by default).
QString RatingPrintHtml(const RatingPrintData& data, const QList<bool>& marks);
QString RatingPrintHtml(const RatingPrintData& data, const QList<bool>& marks,
                        const DocumentPaper& paper);

// Prints the open rating window with the marked columns through the preview or into
// a PDF file. Refuses with a message, printing nothing, when no column is marked or
// the rating window has been closed; false when it refused.
bool PrintRating(const QList<bool>& marks, QWidget* parent);
