#include "db/TextRules.h"

namespace {

bool changesDirection(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isNoncharacter(char32_t c) { return (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF); }

// The character that starts at i (a pair of surrogates read as one) and its length in
// UTF-16 units; *unsafe tells whether no stored text may hold it.
char32_t characterAt(const QString& text, qsizetype i, qsizetype* length, bool* unsafe) {
    const QChar ch = text.at(i);
    *length = 1;
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        const char32_t c = QChar::surrogateToUcs4(ch, text.at(i + 1));
        *unsafe =
            changesDirection(c) || isNoncharacter(c) || QChar::category(c) == QChar::Other_Control;
        return c;
    }
    const char32_t c = ch.unicode();
    *unsafe = ch.isSurrogate() || QChar::category(c) == QChar::Other_Control || c == 0x2028 ||
              c == 0x2029 || changesDirection(c) || isNoncharacter(c);
    return c;
}

// Unicode's White_Space property.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// What TrimmedText takes from the ends: a blank or a format character.
bool showsNothingAtAnEnd(char32_t c) {
    return isWhiteSpace(c) || QChar::category(c) == QChar::Other_Format;
}

}  // namespace

QString TrimmedText(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end) {
        qsizetype n = 1;
        char32_t c = text.at(start).unicode();
        if (text.at(start).isHighSurrogate() && start + 1 < end &&
            text.at(start + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
            n = 2;
        }
        if (!showsNothingAtAnEnd(c)) break;
        start += n;
    }
    while (end > start) {
        qsizetype n = 1;
        char32_t c = text.at(end - 1).unicode();
        if (text.at(end - 1).isLowSurrogate() && end - 2 >= start &&
            text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            n = 2;
        }
        if (!showsNothingAtAnEnd(c)) break;
        end -= n;
    }
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

bool HasUnsafeCharacter(const QString& text) {
    for (qsizetype i = 0, n = 0; i < text.size(); i += n) {
        bool unsafe = false;
        characterAt(text, i, &n, &unsafe);
        if (unsafe) return true;
    }
    return false;
}

QString MarkUnsafeCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0, n = 0; i < text.size(); i += n) {
        bool unsafe = false;
        const char32_t c = characterAt(text, i, &n, &unsafe);
        if (unsafe)
            out += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringView(text).mid(i, n);
    }
    return out;
}

QString CutAtCharacter(const QString& text, qsizetype size) {
    if (size < 0) size = 0;
    if (text.size() <= size) return text;
    if (size > 0 && text.at(size - 1).isHighSurrogate() && text.at(size).isLowSurrogate()) --size;
    return text.left(size);
}
