#pragma once
// Where "Окно" - "Каскад" puts the child windows. A pure function of the windows'
// sizes and the child area, so every case is tested without a window.

#include <QList>
#include <QRect>
#include <QSize>

// A child window's frame as the cascade sees it.
struct CascadeWindow {
    QSize size;     // its size now (a maximised one: its normal size)
    QSize minimum;  // the least size it can be used at
};

// The frames in stacking order, the bottom one first; each the next step to the right
// and down from the one before, so that every caption shows. A window keeps its size,
// bounded by the room from its place to the area's far edges, and never smaller than
// its minimum; when the next step would leave too little room for a window's minimum,
// the steps start again at the area's top left corner.
QList<QRect> PlanCascade(const QList<CascadeWindow>& windows, const QSize& area, int step);
