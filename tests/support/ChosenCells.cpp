/*
 * Checks from a screenshot that a selected cell is drawn as selected. The cell's most common
 * colour must be near the palette's highlight colour, and a cell with text must also contain some
 * pixel near the highlighted-text colour. ChosenCellFault grabs the viewport and the cell's
 * visible rectangle and passes them to ChosenDrawingFault. That function returns an empty string
 * when the drawing passes and a description of the fault otherwise.
 */
#include "support/ChosenCells.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <cstdlib>

namespace {

// Near enough to be the colour itself once the text's edges are smoothed.
bool near(QRgb a, QRgb b, int within) {
    // Each colour channel is compared on its own, and alpha is ignored.
    return std::abs(qRed(a) - qRed(b)) <= within && std::abs(qGreen(a) - qGreen(b)) <= within &&
           std::abs(qBlue(a) - qBlue(b)) <= within;
}

QString name(QRgb c) { return QColor(c).name(); }

}  // namespace

QString ChosenDrawingFault(const QImage& image, const QRect& rect, const QAbstractItemView* view,
                           bool hasText) {
    // The grid lines and the focus frame at the cell's edges are left out.
    const QRect inside = rect.adjusted(2, 2, -2, -2).intersected(image.rect());
    if (inside.isEmpty()) return QStringLiteral("the cell is not on the screen");
    const QPalette palette = QApplication::palette(view);
    // The colour group follows the view's state, because disabled and inactive views may use
    // different highlight colours.
    const QPalette::ColorGroup group = !view->isEnabled()       ? QPalette::Disabled
                                       : view->isActiveWindow() ? QPalette::Active
                                                                : QPalette::Inactive;
    const QRgb highlight = palette.color(group, QPalette::Highlight).rgb();
    const QRgb highlightedText = palette.color(group, QPalette::HighlightedText).rgb();

    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    // The most frequent colour is taken as the cell's background; on a tie, the first colour in
    // hash order wins.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // The style may shade its band a little.
    if (!near(background, highlight, 8))
        return QStringLiteral("drawn on %1, not on the highlight %2")
            .arg(name(background), name(highlight));
    if (!hasText) return QString();
    // Text passes when any colour within 40 of the highlighted-text colour appears; this wider
    // margin allows for smoothed glyph edges.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (near(it.key(), highlightedText, 40)) return QString();
    QStringList seen;
    // Up to six non-background colours, in hash order, are listed in the message.
    for (auto it = counts.cbegin(); it != counts.cend() && seen.size() < 6; ++it)
        if (it.key() != background) seen << name(it.key());
    return QStringLiteral("its text is not drawn in the highlighted-text colour %1 (seen: %2)")
        .arg(name(highlightedText), seen.join(QLatin1Char(' ')));
}

QString ChosenCellFault(QAbstractItemView* view, const QModelIndex& index) {
    // Only the part of the cell that lies inside the viewport is checked.
    const QRect rect = view->visualRect(index).intersected(view->viewport()->rect());
    if (rect.isEmpty()) return QStringLiteral("the cell lies outside the view");
    const QImage image = view->viewport()->grab().toImage();
    // Text made only of whitespace counts as no text.
    return ChosenDrawingFault(image, rect, view, !index.data().toString().trimmed().isEmpty());
}
