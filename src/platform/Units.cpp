/*
 * Converts sizes between twips and pixels at a widget's logical DPI, falling back to the primary
 * screen and then to 96 DPI, and turns a packed colour number into a QColor.
 */
#include "platform/Units.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440.0;

double logicalDpi(const QWidget* widget) {
    if (widget) return widget->logicalDpiX();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchX();
    return 96.0;
}

}  // namespace

int TwipsToPixels(double twips, const QWidget* widget) {
    // Rounds to the nearest pixel: at 96 DPI, 100 twips give 6.67, so 7 pixels.
    return int(std::lround(twips * logicalDpi(widget) / kTwipsPerInch));
}

double PixelsToTwips(int pixels, const QWidget* widget) {
    return pixels * kTwipsPerInch / logicalDpi(widget);
}

QColor ColorFromVb(long color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
