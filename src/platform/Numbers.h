#pragma once
// Numbers read from texts: the leading number of a text, as the program has always read
// keys and flags, and a whole text that must be a number.

#include <QString>
#include <optional>

// The leading number of a text: blanks are skipped, reading stops at the first character
// that cannot belong to the number ("12abc" → 12, "1 000" → 1000, "x" → 0).
double ValOfText(const QString& text);

// How a whole-number text may be written besides "-12.5".
enum NumberTextStyle : int {
    kPlainNumber = 0,
    kDecimalComma = 1,  // "12,5" reads as 12.5
    kGroupSpaces = 2,   // "1 000" (blanks or no-break spaces between digits) reads as 1000
};

// The number a whole text (blanks around it ignored) stands for; nothing when it is no
// finite number.
std::optional<double> NumberFromText(const QString& text, int style = kPlainNumber);

// The number that `count` digits (0 to 9, nothing else) write at a place of a text; -1 when
// another character, or the text's end, comes before them all.
int DigitsAt(const QString& text, qsizetype at, int count);
