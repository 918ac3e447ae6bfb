#pragma once
// Sizes and colours in the units the program's layouts are written in.

#include <QColor>

class QWidget;

// Twips: 1440 per inch. Converted with the logical DPI of the widget's screen, or of
// the primary screen when no widget is given (96 DPI gives 15 twips per pixel).
int TwipsToPixels(double twips, const QWidget* widget = nullptr);
double PixelsToTwips(int pixels, const QWidget* widget = nullptr);

// A colour number with red in the low byte and blue in the high byte
// (255 red, 65280 green, 16711680 blue).
QColor ColorFromVb(long color);
