#pragma once
// What a text the program stores may hold: one rule for every way a text comes in (the
// record card, the imports).

#include <QString>

// Whether a text holds a character no stored text may hold: a control character (tab,
// line breaks and the like), one that changes the direction of writing (a later reader
// would see the text reversed or reordered), or a code that is no character at all
// (U+FFFE, U+FFFF and the other noncharacters, a lone surrogate).
bool HasUnsafeCharacter(const QString& text);
