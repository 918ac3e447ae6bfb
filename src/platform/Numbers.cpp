/*
 * Reads numbers from text in two ways. ValOfText takes the leading number leniently, skipping
 * blanks and stopping at the first character that cannot continue it; NumberFromText accepts only
 * a whole text that is a finite number, with optional decimal commas and group spaces. Both end in
 * a C-locale conversion, so a point is the decimal separator there. DigitsAt reads a fixed-width
 * run of ASCII digits at a given position.
 */
#include "platform/Numbers.h"

#include <QLocale>
#include <cmath>

double ValOfText(const QString& text) {
    QString digits;
    bool seenPoint = false;
    bool seenExp = false;
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    // Before the sign only spaces and tabs are skipped; after it the loop also skips newlines and
    // carriage returns, so "- 1 2" reads as -12.
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) digits += text[i++];
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            seenPoint = true;
            digits += c;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') ||
                    c == QLatin1Char('D')) &&
                   !seenExp) {
            // An exponent counts only when digits follow.
            int j = i + 1;
            // A d or D exponent is written out as e, so "3d2" reads as 300; "1e" or "1e+" stops
            // before the e and gives 1.
            QString exp = QStringLiteral("e");
            if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
                exp += text[j++];
            if (j < n && text[j].isDigit()) {
                seenExp = true;
                digits += exp;
                i = j - 1;
            } else {
                break;
            }
        } else {
            break;
        }
    }
    bool ok = false;
    // Nothing read, or only a sign, fails the conversion and gives 0.
    const double d = QLocale::c().toDouble(digits, &ok);
    return ok ? d : 0.0;
}

std::optional<double> NumberFromText(const QString& text, int style) {
    QString t = text.trimmed();
    if (style & kGroupSpaces) {
        t.remove(QLatin1Char(' '));
        t.remove(QChar(0x00A0));
    }
    // With both styles "1 000,5" becomes "1000.5"; without kDecimalComma a comma leaves the text
    // no number.
    if (style & kDecimalComma) t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

int DigitsAt(const QString& text, qsizetype at, int count) {
    // A count of 0 inside the text gives 0; DigitsAt("12:05", 3, 2) reads "05" and gives 5.
    if (at < 0 || at + count > text.size()) return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}
