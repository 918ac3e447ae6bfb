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

}  // namespace

QString TrimmedText(const QString& text) {
    const auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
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
