/*
 * Picks a value axis by trying steps 1, 2, 5, 10, 20, 50 and upward until the span, widened
 * outward to whole steps, fits the allowed step count.
 */
#include "reports/ChartScale.h"

#include <algorithm>
#include <cmath>

ChartScale ChartScaleFor(double low, double high, int mostSteps) {
    mostSteps = std::max(mostSteps, 1);
    const double from = std::floor(std::min(low, 0.0));
    const double to = std::ceil(std::max(high, 0.0));
    ChartScale scale;
    // 1, 2, 5, 10, 20, 50...: the first step with which the range takes few enough.
    for (double power = 1;; power *= 10) {
        for (int factor : {1, 2, 5}) {
            const double step = factor * power;
            const double foot = std::floor(from / step) * step;
            const double top = std::max(std::ceil(to / step) * step, foot + step);
            const double steps = (top - foot) / step;
            // For example, 3 .. 47 with five steps: 1, 2 and 5 give 47, 24 and 10 steps, and 10
            // gives 0 .. 50, five steps and six ticks.
            if (steps <= mostSteps || power >= 1e8) {
                scale.low = foot;
                scale.high = top;
                scale.step = int(step);
                scale.ticks = int(steps) + 1;
                return scale;
            }
        }
    }
}
