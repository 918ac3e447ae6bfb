#pragma once
// What a text pasted from elsewhere, or one an older file or another program holds, may
// carry at an end that shows nothing of its own: each kind of blank and each kind of
// format character once, alone and mixed. The program takes all of them from the ends of
// every text it stores, checks or compares (TrimmedText).

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <QList>
#include <QString>
#include <QStringList>

#include "db/TextRules.h"

struct TextEnd {
    const char* name;
    QString text;
};

inline const QList<TextEnd>& TextEnds() {
    static const QList<TextEnd> ends = {
        {"a blank", QStringLiteral(" ")},
        {"blanks", QStringLiteral("   ")},
        {"a tab", QStringLiteral("\t")},
        {"a line feed", QStringLiteral("\n")},
        {"a carriage return and a line feed", QStringLiteral("\r\n")},
        {"a vertical tab and a form feed", QStringLiteral("\v\f")},
        {"U+0085", QStringLiteral("\u0085")},
        {"a no-break space", QStringLiteral("\u00A0")},
        {"a narrow no-break space", QStringLiteral("\u202F")},
        {"the Ogham space mark", QStringLiteral("\u1680")},
        {"the spaces U+2000 to U+200A",
         QStringLiteral("\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A")},
        {"a line separator", QStringLiteral("\u2028")},
        {"a paragraph separator", QStringLiteral("\u2029")},
        {"a medium mathematical space", QStringLiteral("\u205F")},
        {"an ideographic space", QStringLiteral("\u3000")},
        {"a zero-width space", QStringLiteral("\u200B")},
        {"a zero-width non-joiner and joiner", QStringLiteral("\u200C\u200D")},
        {"a word joiner", QStringLiteral("\u2060")},
        {"the Mongolian vowel separator", QStringLiteral("\u180E")},
        {"a zero-width no-break space", QStringLiteral("\uFEFF")},
        {"a soft hyphen", QStringLiteral("\u00AD")},
        {"a left-to-right mark", QStringLiteral("\u200E")},
        {"a format character outside the first plane", QStringLiteral("\U000E0001")},
        {"a mix", QStringLiteral("\u200B \u00A0\t\uFEFF\u2060")},
    };
    return ends;
}

// What a text may carry inside that the reader does not tell from a plain name: each kind
// of blank other than the blank, for the blanks of the name and at its ends, and each
// character that shows nothing between letters, after the name's first letter and at its
// ends. The program finds such a name as the plain one (NameKey).
struct TextInside {
    const char* name;
    QString character;
    bool blank;  // stands for the name's blanks; otherwise goes between its letters
};

inline const QList<TextInside>& TextInsides() {
    static const QList<TextInside> insides = {
        {"a no-break space", QStringLiteral("\u00A0"), true},
        {"a figure space", QStringLiteral("\u2007"), true},
        {"a narrow no-break space", QStringLiteral("\u202F"), true},
        {"the Hangul filler", QStringLiteral("\u3164"), true},
        {"the half-width Hangul filler", QStringLiteral("\uFFA0"), true},
        {"the Hangul choseong filler", QStringLiteral("\u115F"), true},
        {"the Hangul jungseong filler", QStringLiteral("\u1160"), true},
        {"a zero-width space", QStringLiteral("\u200B"), false},
        {"a zero-width non-joiner", QStringLiteral("\u200C"), false},
        {"a zero-width joiner", QStringLiteral("\u200D"), false},
        {"a word joiner", QStringLiteral("\u2060"), false},
        {"a soft hyphen", QStringLiteral("\u00AD"), false},
        {"a zero-width no-break space", QStringLiteral("\uFEFF"), false},
        {"the combining grapheme joiner", QStringLiteral("\u034F"), false},
        {"the emoji variation selector", QStringLiteral("\uFE0F"), false},
        {"the Khmer vowel inherent aq", QStringLiteral("\u17B4"), false},
        {"a variation selector outside the first plane", QStringLiteral("\U000E0100"), false},
    };
    return insides;
}

// Every code point of a binary property of Unicode, as the character tables of ICU list
// it (a set of ranges).
inline QList<char32_t> CodePointsOf(UProperty property) {
    QList<char32_t> out;
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openEmpty();
    uset_applyIntPropertyValue(set, property, 1, &status);
    for (int32_t i = 0; U_SUCCESS(status) && i < uset_getItemCount(set); ++i) {
        UChar32 start = 0, end = 0;
        if (uset_getItem(set, i, &start, &end, nullptr, 0, &status) != 0) continue;
        for (UChar32 c = start; c <= end; ++c) out << char32_t(c);
    }
    uset_close(set);
    return out;
}

// Each character that shows nothing of its own, not a sample: every White_Space
// character but the blank itself and each Hangul filler for a name's blanks, and every
// other Default_Ignorable_Code_Point between its letters.
inline const QList<TextInside>& UnseenCharacters() {
    static const QList<TextInside> all = [] {
        static QList<QByteArray> names;
        QList<char32_t> blanks = CodePointsOf(UCHAR_WHITE_SPACE);
        blanks.removeAll(U' ');
        blanks << 0x115F << 0x1160 << 0x3164 << 0xFFA0;
        QList<char32_t> nothing;
        for (const char32_t c : CodePointsOf(UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            if (!blanks.contains(c)) nothing << c;
        names.reserve(blanks.size() + nothing.size());
        QList<TextInside> out;
        for (const bool blank : {true, false})
            for (const char32_t c : blank ? blanks : nothing) {
                names << QStringLiteral("U+%1")
                             .arg(uint(c), 4, 16, QLatin1Char('0'))
                             .toUpper()
                             .toLatin1();
                out.append(
                    {names.last().constData(), QStringView(QChar::fromUcs4(c)).toString(), blank});
            }
        return out;
    }();
    return all;
}

// Whether a character changes the direction of writing (Unicode's Bidi_Control): no
// stored text may hold it, so a name carrying it is refused rather than found.
inline bool ChangesDirection(const TextInside& inside) {
    return u_hasBinaryProperty(UChar32(inside.character.toUcs4().value(0)), UCHAR_BIDI_CONTROL);
}

// The name carrying the character: inside it, and at both of its ends.
inline QString WithInside(const TextInside& inside, const QString& name) {
    QString carried = name;
    if (inside.blank)
        carried.replace(QLatin1Char(' '), inside.character);
    else if (!carried.isEmpty())
        carried.insert(1, inside.character);
    return inside.character + carried + inside.character;
}

// Rows read back as "a|b|c", each value by its key (NameKey): as names meet.
inline QStringList KeyedRows(const QStringList& rows) {
    QStringList out;
    for (const QString& row : rows) {
        QStringList cells = row.split(QLatin1Char('|'));
        for (QString& cell : cells) cell = NameKey(cell);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}
