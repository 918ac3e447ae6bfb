#pragma once
// What a text pasted from elsewhere, or one an older file or another program holds, may
// carry at an end that shows nothing of its own: each kind of blank and each kind of
// format character once, alone and mixed. The program takes all of them from the ends of
// every text it stores, checks or compares (TrimmedText).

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
        {"a zero-width space", QStringLiteral("\u200B"), false},
        {"a zero-width non-joiner", QStringLiteral("\u200C"), false},
        {"a zero-width joiner", QStringLiteral("\u200D"), false},
        {"a word joiner", QStringLiteral("\u2060"), false},
        {"a soft hyphen", QStringLiteral("\u00AD"), false},
        {"a zero-width no-break space", QStringLiteral("\uFEFF"), false},
    };
    return insides;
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
