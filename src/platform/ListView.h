#pragma once
// Report-style lists on QTreeWidget: columns from a window's arrays, widths as
// fractions of the list's width, and our own sort by a column's kind of value.
//
// Column 0 of every such list is the key column: caption "" and 0 in every numeric
// array, so it is hidden; the sort writes each row's sort key into it. Header
// numbers are 1-based as the windows count them (header 1 = tree column 0); use
// ListHeaderNumber() on QHeaderView::sectionClicked's section. Qt's own sorting stays
// off: the order of the rows is what the last SortListViewByColumn made it.
//
// Array elements: captions are texts, alignments 0 left, 1 right, 2 centre, divisors
// and minimum widths numbers (minimum widths in twips). An element that is itself a
// QVariantList stands for as many consecutive columns as it has elements (the same
// place of every array then holds such a list).

#include <QList>
#include <QString>
#include <QVariantList>

class QHeaderView;
class QTreeWidget;
class QTreeWidgetItem;

enum ListSortKind : int { kSortText = 0, kSortNumber = 1, kSortDate = 2, kSortWeekday = 3 };

// Tree column of a 1-based header number, and back.
inline int ListColumnOfHeader(int header) { return header - 1; }
inline int ListHeaderNumber(int column) { return column + 1; }

// Removes every column and row, then adds one column per caption (10 twips wide,
// aligned by the same place of alignments; a missing alignment is left). Also puts
// the list into report form: no tree decoration, no stretched last column, clickable
// headers, sorting off. Cells take their column's alignment, and a cell that shows its
// text cut shows it whole in its tooltip.
void SetupListViewColumns(QTreeWidget* list, const QVariantList& captions,
                          const QVariantList& alignments);

// Grid lines between the list's cells, drawn beside what the desktop's style draws (a
// style sheet would take the drawing of the rows from the style, chosen rows with it).
// Kept through SetupListViewColumns.
void ShowListGridLines(QTreeWidget* list);

// Column c gets the list's width / divisors[c] (0 when the divisor is 0 or less),
// raised to minWidths[c]; a 0-wide column is hidden. Columns the arrays do not reach
// keep their width. The list is left visible.
void FitListViewColumns(QTreeWidget* list, const QVariantList& divisors,
                        const QVariantList& minWidths);

// ---- columns sized to their texts ----

// Widths of the columns of a list whose rows are `width` pixels wide. A column whose
// floor is 0 is hidden (width 0). floors: the least width of each column (its caption
// in full); targets: the width it would like (its texts in full), never taken below
// its floor; shares: how the space beyond every target is divided (0: none of it).
// Narrower than the targets, the columns with the longest texts are cut to one width
// (CapWidthsToRoom) and the others stay whole; narrower than the floors, the columns
// keep their floors (the list scrolls sideways).
QList<int> DistributeColumnWidths(int width, const QList<int>& floors, const QList<int>& targets,
                                  const QList<double>& shares);
// Widths of columns that take the list's width / divisor, as FitListViewColumns gives
// them, in pixels and never below their floors; a divisor of 0 or less hides the column.
QList<int> ShareColumnWidths(int width, const QList<int>& divisors, const QList<int>& floors);
// The least list width at which ShareColumnWidths gives every column its target.
int ListWidthForTargets(const QList<int>& divisors, const QList<int>& targets);
// The least list width within which the columns ShareColumnWidths gives fit together:
// narrower, the floors of some columns would take more than their shares leave.
int ListWidthForFloors(const QList<int>& divisors, const QList<int>& floors);
// The width a header section needs to show its caption in full, with its margins and,
// on the column the header shows as sorted, the sort indicator.
int HeaderTextWidth(const QTreeWidget* list, int column);
// The same for a section of any horizontal header showing `caption`.
int HeaderCaptionWidth(const QHeaderView* header, int column, const QString& caption);
// The width the widest text of a column needs among its first maxRows rows (margins
// included); 0 for a list without rows.
int ColumnContentWidth(const QTreeWidget* list, int column, int maxRows);
// The width a cell of the list needs to show text whole (margins included).
int CellTextWidth(const QTreeWidget* list, const QString& text);

// Makes `row` the list's current row and its only selected one (nullptr: no row is
// current or selected), its current cell in the first column after the key column that
// the list shows. The list's own keys move the selection on from there; from a hidden
// column Qt would move the current row alone and select the row at the top of the view.
// Every fill of a list chooses its row so.
void ChooseListRow(QTreeWidget* list, QTreeWidgetItem* row);

// Sorts the rows by the cell under 1-based header `column` (nothing at all for a
// column below 1; header 1 re-sorts by the keys already in column 0). Keys by kind:
//   text    the cell's text, Russian alphabetical order without regard to case;
//   number  the cell's value (blank = 0); a cell that is not a number keeps the key
//           it had;
//   date    the cell's date ("dd.MM.yyyy" or ISO); a text that is not a date sorts as
//           itself, so week rows ("Нед...") come after every date;
//   weekday "Пн".."Вс" in week order (exact text); other cells keep their key.
// Kinds other than these write no key. Equal keys keep their current order.
// With totalsSubItem > 0 (a tree column), a row whose text there reads "ИТОГО:" (any
// case) is last ascending and first descending; in a date column week rows still go
// beyond it. The selection and current row are kept (the current cell on a column the
// list shows); no signal of the list is emitted.
// The header shows the column and direction of a sort by a column (header 2 on); a
// re-sort by the keys of header 1 hides the indicator.
void SortListViewByColumn(QTreeWidget* list, int column, bool descending, int sortKind,
                          int totalsSubItem = 0);

// The sort key of a number: fifteen integer digits and three decimals after an offset,
// so that keys in text order are numbers in numeric order (down to -100000000000).
QString NumberSortKey(double value);
