/*
 * Chooses the main window's placement, in twips, from the kept texts and the current work areas.
 * Any coordinate that was not kept takes the default, which is 10% in from the first work area's
 * corner with 80% of its size. An unreadable number, a negative size or an unknown state gives the
 * fixed kFallback. The resulting rectangle is checked against the work area it overlaps most or
 * lies nearest to. It is kept if it fits that area within kPlacementTolerance, and otherwise that
 * area's default is used.
 */
#include "app/Placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Numbers.h"

namespace {

// Used when there is no work area or a kept value is refused; it is not fitted to any screen.
const MainPlacement kFallback{1000, 1000, 10000, 7000, kStateNormal};

// A kept coordinate: the text of a number. Anything else, or a number the window
// could not take (beyond a 32-bit twip value), is refused.
std::optional<double> readNumber(const QString& text) {
    const std::optional<double> v = NumberFromText(text, kDecimalComma);
    if (v && std::fabs(*v) > double(std::numeric_limits<qint32>::max())) return std::nullopt;
    return v;
}

// For an area of 0,0 to 20000,12000 this gives left 2000, top 1200, width 16000 and height 9600.
// fabs keeps the sizes positive for an area whose edges are reversed.
MainPlacement defaultFor(const TwipRect& area) {
    MainPlacement p;
    p.left = area.left + double(area.right - area.left) * 0.1;
    p.top = area.top + double(area.bottom - area.top) * 0.1;
    p.width = std::fabs(double(area.right - area.left)) * 0.8;
    p.height = std::fabs(double(area.bottom - area.top)) * 0.8;
    p.state = kStateNormal;
    return p;
}

// The length two spans share, or 0 when they are disjoint or only touch: [0,100] and [50,200] give
// 50.
qint64 overlap(qint64 a0, qint64 a1, qint64 b0, qint64 b1) {
    return std::max<qint64>(0, std::min(a1, b1) - std::max(a0, b0));
}

// The distance between two spans that do not overlap, and 0 when they touch or overlap: [0,100]
// and [150,200] give 50.
qint64 gap(qint64 a0, qint64 a1, qint64 b0, qint64 b1) {
    if (a1 < b0) return b0 - a1;
    if (b1 < a0) return a0 - b1;
    return 0;
}

}  // namespace

// Each edge of inner may lie up to kPlacementTolerance outside outer's range on either side.
bool RectNearlyInside(const TwipRect& inner, const TwipRect& outer) {
    const auto within = [](qint64 v, qint64 lo, qint64 hi) {
        return v >= lo - kPlacementTolerance && v <= hi + kPlacementTolerance;
    };
    return within(inner.left, outer.left, outer.right) &&
           within(inner.right, outer.left, outer.right) &&
           within(inner.top, outer.top, outer.bottom) &&
           within(inner.bottom, outer.top, outer.bottom);
}

// Requires a non-empty list, since the first entry is the starting best. The area with the largest
// overlapping region wins. When none overlaps, the nearest one by the corner-to-corner gap wins,
// and a tie keeps the earlier area.
TwipRect NearestWorkArea(const TwipRect& rect, const QList<TwipRect>& workAreas) {
    const TwipRect* best = &workAreas.first();
    // -1 lets the first area win even with zero overlap, so best always points at a listed area.
    qint64 bestOverlap = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (const TwipRect& area : workAreas) {
        const qint64 o = overlap(rect.left, rect.right, area.left, area.right) *
                         overlap(rect.top, rect.bottom, area.top, area.bottom);
        const double dx = double(gap(rect.left, rect.right, area.left, area.right));
        const double dy = double(gap(rect.top, rect.bottom, area.top, area.bottom));
        const double d = std::hypot(dx, dy);
        // Distance is compared only between areas with zero overlap, so a nearer area never beats
        // one that overlaps the window.
        if (o > bestOverlap || (o == 0 && bestOverlap == 0 && d < bestDistance)) {
            best = &area;
            bestOverlap = o;
            bestDistance = d;
        }
    }
    return *best;
}

MainPlacement PlaceMainWindow(const StoredPlacement& stored, const QList<TwipRect>& workAreas) {
    if (workAreas.isEmpty()) return kFallback;
    const MainPlacement defaults = defaultFor(workAreas.first());

    MainPlacement p = defaults;
    const std::optional<QString>* texts[] = {&stored.left, &stored.top, &stored.width,
                                             &stored.height};
    double* targets[] = {&p.left, &p.top, &p.width, &p.height};
    // A text that was not kept leaves the default value in place. The first present text that
    // cannot be read ends with kFallback rather than a partly kept placement.
    for (int i = 0; i < 4; ++i) {
        if (!texts[i]->has_value()) continue;
        const std::optional<double> v = readNumber(**texts[i]);
        if (!v) return kFallback;
        *targets[i] = *v;
    }
    if (p.width < 0 || p.height < 0) return kFallback;

    if (stored.state) {
        bool ok = false;
        const int state = stored.state->trimmed().toInt(&ok);
        if (!ok || state < kStateNormal || state > kStateMaximized) return kFallback;
        // A window closed while minimised opens normally.
        p.state = state == kStateMaximized ? kStateMaximized : kStateNormal;
    }

    // The fractional twips from the defaults or the kept texts are rounded to whole twips before
    // comparing.
    const TwipRect rect{std::llround(p.left), std::llround(p.top), std::llround(p.left + p.width),
                        std::llround(p.top + p.height)};
    const TwipRect area = NearestWorkArea(rect, workAreas);
    if (RectNearlyInside(rect, area)) return p;
    // A window kept off every screen gets the default of the area nearest it, not of the first
    // area.
    return defaultFor(area);
}
