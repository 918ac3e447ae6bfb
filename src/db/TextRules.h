#pragma once
// What a text the program stores may hold: one rule for every way a text comes in (the
// record card, the imports).

#include <QString>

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
