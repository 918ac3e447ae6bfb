#include "db/TextRules.h"

#include <unicode/uchar.h>

#include <QStringView>
#include <QTextBoundaryFinder>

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

// Unicode's White_Space property, as the character tables of ICU carry it.
bool isWhiteSpace(char32_t c) {
    if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

// The signs that stand before the digits they span (Unicode's
// Prepended_Concatenation_Mark): format characters that show.
bool showsBeforeDigits(char32_t c) {
    return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 ||
           c == 0x0891 || c == 0x08E2 || c == 0x110BD || c == 0x110CD;
}

// What shows nothing of its own: a blank or a format character.
bool showsNothing(char32_t c) {
    return isWhiteSpace(c) || (QChar::category(c) == QChar::Other_Format && !showsBeforeDigits(c));
}

// The character that starts at i (a pair of surrogates read as one) and its length.
char32_t codeAt(QStringView text, qsizetype i, qsizetype* length) {
    *length = 1;
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    }
    return text.at(i).unicode();
}

// The character that ends before i and its length.
char32_t codeBefore(QStringView text, qsizetype i, qsizetype* length) {
    *length = 1;
    if (text.at(i - 1).isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text.at(i - 2), text.at(i - 1));
    }
    return text.at(i - 1).unicode();
}

bool isJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }

// Where a text that ends in characters showing nothing ends once they are trimmed, the
// text read by what the reader sees as one character (a grapheme cluster): a cluster of
// nothing but such characters goes whole. In the last cluster that shows, what follows
// its last visible character stays where it belongs to it: in the cluster of a symbol (a
// flag's tags, a pictograph's joiner), and a joiner after a virama; anywhere else it
// joins and marks nothing and goes.
qsizetype visibleEnd(QStringView text) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.toEnd();
    qsizetype clusterEnd = text.size();
    for (qsizetype clusterStart = clusters.toPreviousBoundary(); clusterStart >= 0;
         clusterStart = clusters.toPreviousBoundary()) {
        qsizetype shownEnd = -1;
        char32_t lastShown = 0;
        bool symbol = false;
        for (qsizetype i = clusterStart, n = 0; i < clusterEnd; i += n) {
            const char32_t c = codeAt(text, i, &n);
            if (showsNothing(c)) continue;
            shownEnd = i + n;
            lastShown = c;
            symbol = symbol || QChar::category(c) == QChar::Symbol_Other;
        }
        if (shownEnd < 0) {
            clusterEnd = clusterStart;
            continue;
        }
        qsizetype n = 0;
        if (shownEnd == clusterEnd || symbol ||
            (QChar::combiningClass(lastShown) == 9 && isJoiner(codeAt(text, shownEnd, &n))))
            return clusterEnd;
        return shownEnd;
    }
    return 0;
}

// What a character is to the key of a name.
enum class InName { Shown, Blank, Nothing };

// The Hangul fillers: letters by their category, blanks to the reader.
bool isHangulFiller(char32_t c) { return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0; }

// Every White_Space character and each Hangul filler is a blank; every other
// Default_Ignorable_Code_Point (the zero-width space, the joiners, the soft hyphen, the
// combining grapheme joiner, the variation selectors, the tags, the invisible operators
// and the code points kept for more of them) is nothing. The letters of the alphabets the
// program's names are written in are read without asking the tables.
InName inName(char32_t c) {
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20 ? InName::Blank : InName::Shown;
    if (c >= 0x0400 && c <= 0x04FF) return InName::Shown;
    // A mark of the direction of writing reorders what the reader sees: it is no part of a
    // name at all (what stores a name refuses it), and a name holding one meets no other.
    if (changesDirection(c)) return InName::Shown;
    if (isHangulFiller(c) || u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE))
        return InName::Blank;
    return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ? InName::Nothing
                                                                               : InName::Shown;
}

// A pictograph (or the skin tone after one), which the joiners, selectors and tags after
// it make another one (a flag of the black flag, a family of three persons): these stay
// in the key with it.
bool startsSymbol(char32_t c) {
    return QChar::category(c) == QChar::Symbol_Other || (c >= 0x1F3FB && c <= 0x1F3FF);
}

}  // namespace

QString TrimmedText(const QString& text) {
    const QStringView view(text);
    qsizetype start = 0, end = text.size(), n = 0;
    // Nothing that shows nothing belongs to what follows it: the signs placed before
    // digits show.
    while (start < end && showsNothing(codeAt(view, start, &n))) start += n;
    if (start < end && showsNothing(codeBefore(view, end, &n)))
        end = start + visibleEnd(view.mid(start, end - start));
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

QString NameKey(const QString& text) {
    const QString trimmed = TrimmedText(text);
    const QStringView view(trimmed);
    qsizetype plain = 0, n = 0;
    while (plain < trimmed.size()) {
        const char32_t c = codeAt(view, plain, &n);
        if (c != u' ' && inName(c) != InName::Shown) break;
        plain += n;
    }
    if (plain == trimmed.size()) return trimmed.toCaseFolded();
    QString key = trimmed.left(plain);
    key.reserve(trimmed.size());
    bool symbol = false;  // the last character shown is a pictograph
    for (qsizetype i = 0; i < plain; i += n) symbol = startsSymbol(codeAt(view, i, &n));
    for (qsizetype i = plain; i < trimmed.size(); i += n) {
        const char32_t c = codeAt(view, i, &n);
        switch (inName(c)) {
            case InName::Blank:
                // A carriage return with its line feed is one break, as a one-line box
                // joins it into one blank.
                if (c == u'\r' && i + 1 < trimmed.size() && trimmed.at(i + 1) == u'\n') ++n;
                key += QChar(u' ');
                symbol = false;
                break;
            case InName::Nothing:
                if (symbol) key += view.mid(i, n);
                break;
            case InName::Shown:
                key += view.mid(i, n);
                symbol = startsSymbol(c);
                break;
        }
    }
    // What stood at an end beside a character that is nothing or a filler is a blank
    // there, and goes as the trim takes the blanks.
    qsizetype start = 0, end = key.size();
    while (start < end && key.at(start) == u' ') ++start;
    while (end > start && key.at(end - 1) == u' ') --end;
    return QStringView(key).mid(start, end - start).toString().toCaseFolded();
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
