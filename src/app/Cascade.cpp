/*
 * Places each window k steps down and right, restarts k at 0 when its minimum would cross the
 * area's edge, and clips its size to the room left.
 */
#include "app/Cascade.h"

#include <algorithm>

QList<QRect> PlanCascade(const QList<CascadeWindow>& windows, const QSize& area, int step) {
    QList<QRect> frames;
    frames.reserve(windows.size());
    int k = 0;
    for (const CascadeWindow& w : windows) {
        const QSize least = w.minimum.expandedTo(QSize(0, 0));
        QPoint at(k * step, k * step);
        if (k > 0 &&
            (at.x() + least.width() > area.width() || at.y() + least.height() > area.height())) {
            k = 0;
            at = QPoint(0, 0);
        }
        // The minimum wins over the room: a minimum of 300 at x 500 in an area 600 wide gives
        // width 300, past the edge.
        const int width = std::max(least.width(), std::min(w.size.width(), area.width() - at.x()));
        const int height =
            std::max(least.height(), std::min(w.size.height(), area.height() - at.y()));
        frames << QRect(at, QSize(width, height));
        ++k;
    }
    return frames;
}
