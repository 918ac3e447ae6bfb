#pragma once
// What a text the program stores may hold: one rule for every way a text comes in (the
// record card, the imports).

#include <QString>

// A text as the program stores it, and as it checks and compares it before: without the
// characters at either end that show nothing of their own, where such a character is a
// blank (Unicode's White_Space: blank, tab, line feed, carriage return, U+0085, the
// no-break spaces U+00A0 and U+202F, the wide and narrow spaces U+2000 to U+200A, U+1680,
// U+205F, U+3000, the line and paragraph separators U+2028 and U+2029) or a format
// character (Unicode's category Cf: the zero-width space U+200B, the joiners, the word
// joiner U+2060, the Mongolian vowel separator U+180E, the zero-width no-break space
// U+FEFF, the soft hyphen, the marks of the direction of writing...). At an end such a
// character would only make an unseen twin of a stored name. What stands inside a text
// stays. The record card and both imports trim by this one rule, on what they are given
// and on what is stored alike, so that what one of them stores the others find.
//
// A character that belongs to the visible one beside it stays, with the whole of what the
// reader sees as one character (a grapheme cluster): the tags that make a flag of the
// black flag before them (England's, Scotland's), and the joiner that asks an Indic letter
// with its virama for its half form. The signs that stand before the digits they span
// (U+0600 to U+0605 and their like) are format characters that show, and are never
// trimmed. A joiner or a tag after a letter or a stop joins and marks nothing there, and
// goes.
QString TrimmedText(const QString& text);

// The key by which the program finds a name it stores (a teacher, a group, a subject, a
// speciality...): the trimmed text (TrimmedText) read by the character properties of
// Unicode, as the tables of ICU carry them. Every White_Space character (a no-break,
// narrow or figure space, a tab, a line break: a carriage return with its line feed is
// one) and each Hangul filler (U+115F, U+1160, U+3164, U+FFA0) counts as the blank; every
// other Default_Ignorable_Code_Point (the zero-width space, the joiners, the word joiner,
// the soft hyphen, the combining grapheme joiner, the variation selectors, the tags...)
// counts as nothing, but where it makes a pictograph another one (a flag's tags, the
// joiners of a family) and but a mark of the direction of writing, which no stored text
// may hold and which the key keeps (a name holding one meets no other, so that what
// would store it refuses it); the blanks that then stand at an end go; letter case does not
// count. Letters that merely look alike (a Cyrillic and a Latin one) stay apart. Names
// whose keys are equal are one name to the record card's checks and to both imports; the
// text stored keeps what was typed or read.
QString NameKey(const QString& text);

// Whether a text holds a character no stored text may hold: a control character (tab,
// line breaks and the like), one that changes the direction of writing (a later reader
// would see the text reversed or reordered), or a code that is no character at all
// (U+FFFE, U+FFFF and the other noncharacters, a lone surrogate).
bool HasUnsafeCharacter(const QString& text);

// The text with every character HasUnsafeCharacter refuses written as its code
// ("<U+202E>"), so that a message can show the text and where the character stands.
QString MarkUnsafeCharacters(const QString& text);

// The text cut to at most `size` UTF-16 units (the unit a field's size counts), never
// inside a character written as a surrogate pair: such a character is left out whole.
QString CutAtCharacter(const QString& text, qsizetype size);
