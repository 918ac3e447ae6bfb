#pragma once
// The value axis of a rating chart, computed without a widget: ticks at whole-number
// steps from a foot at 0 (below it only for a negative value), as many as the chart's
// height lets stand one above the other, the top tick at or above the highest value.
// Every tick then stands at a whole number, so a label printed as a whole number is the
// value at its tick, and a bar drawn from 0 is as high as its value.

struct ChartScale {
    double low = 0;   // the foot: 0, or a whole step below a negative value
    double high = 1;  // the top tick
    int step = 1;     // between two ticks: 1, 2 or 5 times a power of ten
    int ticks = 2;    // from low to high, both included
};

// The scale for whole values from `low` to `high`, with at most `mostSteps` steps (at
// least one).
ChartScale ChartScaleFor(double low, double high, int mostSteps);
