#pragma once
// A chosen row or cell as the user sees it on the screen: the pixels of the view drawn
// as the window draws it, its background and its text in the desktop's own selection
// colours.

#include <QModelIndex>
#include <QString>

class QAbstractItemView;
class QImage;
class QPalette;
class QRect;

// How the cell at `rect` of `image` is drawn, against the desktop's palette of the view
// that draws it: empty when its background is the palette's highlight colour and, where
// it holds a text, that text shows in the highlighted-text colour; else what is wrong.
QString ChosenDrawingFault(const QImage& image, const QRect& rect, const QAbstractItemView* view,
                           bool hasText);

// The same for a cell of `view`, drawn now, where its viewport shows it.
QString ChosenCellFault(QAbstractItemView* view, const QModelIndex& index);
