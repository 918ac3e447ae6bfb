#pragma once
// One rule for texts that may not fit where they are shown. A column or a box is as wide
// as its longest text, up to a cap that keeps the rest of its row (or its window on the
// screen) in view; a longer text ends in "…" and is whole in its tooltip. A text box
// shows the start of its text.
//
// The widths are computed without a widget; the rest gives views, combos and text
// boxes that behaviour.

#include <QList>
#include <QString>

class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QWidget;

// ---- widths ----

// The one cap of boxes that share `room` pixels: the largest width such that every box
// at its want, cut to the cap but never below its floor, fits the room. A box with a
// floor of 0 or less is hidden and counts nothing. When every want fits, no want is cut
// (the cap is the largest want); when the floors alone fill the room, it is 0.
int WidthCap(int room, const QList<int>& floors, const QList<int>& wants);
// The widths of those boxes: each its want (at least its floor) cut to WidthCap. The
// boxes with short texts keep them whole; only the longest are cut, all to one width.
QList<int> CapWidthsToRoom(int room, const QList<int>& floors, const QList<int>& wants);
// A box alone: its want, cut to cap, never below floor.
int CappedWidth(int want, int cap, int floor = 0);

// The most a column of filters beside a grid or list takes of the window's width
// `room`: a third, so that what it filters stays in view.
int SideColumnCap(int room);

// The width a top-level window may take on the screen it is on (or the primary one).
int ScreenRoomWidth(const QWidget* widget);
// The width a top-level window needs for its title bar to show `title` whole: the
// caption in the title font and room for the window's icon and buttons.
int TitleWidthFor(const QWidget* window, const QString& title);

// ---- widgets ----

// Whether the view shows the cell's text cut (ending in "…").
bool CellTextCut(const QAbstractItemView* view, const QModelIndex& index);
// The view's cells whose text it shows cut have the whole text as their tooltip; a cell
// with a tooltip of its own keeps it. A plain list view keeps its rows within its width
// (it would otherwise scroll sideways to show them whole).
void ShowCutTextsInToolTips(QAbstractItemView* view);

// The combo shows its current text ending in "…" when the text is wider than the combo,
// and then the whole text in its tooltip (in place of the combo's own); the items of its
// list do the same.
void ElideComboText(QComboBox* combo);
// Whether the combo shows its current text cut.
bool ComboTextCut(const QComboBox* combo);
// The width a combo needs to show `text` whole (its frame and arrow included).
int ComboWidthFor(const QComboBox* combo, const QString& text);
// The same for the longest of its items.
int ComboContentWidth(const QComboBox* combo);

// The label shows its text on one line as far as its width allows, a longer text ending
// in "…" with the whole text in its tooltip; it takes the width its layout gives it and
// never widens its window for a long text. Its text is set and read whole through the
// two functions below (the label's own text() is what it shows).
void ElideLabelText(QLabel* label);
void SetElidedLabelText(QLabel* label, const QString& text);
QString ElidedLabelWholeText(const QLabel* label);

// Sets the text of a box and shows it from its start, whatever its length.
void SetTextFromStart(QLineEdit* edit, const QString& text);
// The width a box needs to show `text` whole (its frame and margins included).
int LineEditWidthFor(const QLineEdit* edit, const QString& text);
