#pragma once
// Where the main window opens: the rectangle and state kept at the last exit, unless
// that rectangle no longer lies on a screen. All in twips, as the settings keep it.
// A pure function, so every case (missing keys, damaged values, screens that went
// away) is tested without a window.

#include <QList>
#include <QString>
#include <optional>

// A rectangle in twips; right and bottom are the far edges (left + width, top + height).
struct TwipRect {
    qint64 left = 0;
    qint64 top = 0;
    qint64 right = 0;
    qint64 bottom = 0;
    bool operator==(const TwipRect&) const = default;
};

// The settings "MainLeft", "MainTop", "MainWidth", "MainHeight", "MainState" as
// stored; nullopt for a missing key.
struct StoredPlacement {
    std::optional<QString> left;
    std::optional<QString> top;
    std::optional<QString> width;
    std::optional<QString> height;
    std::optional<QString> state;
};

// Window states as the settings number them.
enum MainWindowState : int { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

struct MainPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    int state = kStateNormal;  // never minimised
    bool operator==(const MainPlacement&) const = default;
};

// How far a kept rectangle may overhang a work area on each side.
constexpr qint64 kPlacementTolerance = 120;

// workAreas: the work area of every screen, the primary (desktop) one first. The
// defaults of missing keys come from the primary; the kept rectangle is checked
// against the screen nearest to it. A value that is not a number, a negative size,
// an out-of-range number or an unknown state gives the fallback 1000, 1000, 10000,
// 7000 in the normal state.
MainPlacement PlaceMainWindow(const StoredPlacement& stored, const QList<TwipRect>& workAreas);

// Whether inner lies within outer, allowing kPlacementTolerance on every side.
bool RectNearlyInside(const TwipRect& inner, const TwipRect& outer);

// The work area nearest to a rectangle: the one it overlaps most, else the closest.
// workAreas must not be empty.
TwipRect NearestWorkArea(const TwipRect& rect, const QList<TwipRect>& workAreas);
