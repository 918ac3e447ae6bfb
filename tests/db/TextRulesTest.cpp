// What a stored text may hold: the one rule of the record card and the imports.
#include <gtest/gtest.h>

#include "db/TextRules.h"

TEST(TextRules, ControlDirectionAndNoncharactersAreUnsafeAndEverythingElseIsNot) {
    const struct {
        const char* name;
        QString text;
        bool unsafe;
    } cases[] = {
        {"a name", QStringLiteral("Ёлкин Ё.Ё."), false},
        {"quotes and a dash", QStringLiteral("«Заря» — филиал № 2"), false},
        {"a no-break space", QStringLiteral("Ким\u00A0Ен"), false},
        {"a character outside the first plane", QStringLiteral("Группа \U0001F393"), false},
        {"an empty text", QString(), false},
        {"a tab", QStringLiteral("Петров\tП.П."), true},
        {"a line break", QStringLiteral("Сидоров\nС.С."), true},
        {"a carriage return", QStringLiteral("строка\r"), true},
        {"the zero character", QStringLiteral("Нулев") + QChar(0) + QStringLiteral("Н."), true},
        {"a line separator", QStringLiteral("Конец\u2028строки"), true},
        {"a right-to-left override", QStringLiteral("\u202Eвонавирг"), true},
        {"a right-to-left mark", QStringLiteral("Зав.\u200F"), true},
        {"an isolate", QStringLiteral("Орлов\u2066 О.О.\u2069"), true},
        {"the Arabic letter mark", QStringLiteral("Ахмед\u061C"), true},
        {"U+FFFE", QStringLiteral("Шумов\uFFFE"), true},
        {"U+FFFF", QStringLiteral("Шумов\uFFFF"), true},
        {"U+FDD0", QStringLiteral("Шумов\uFDD0"), true},
        {"a noncharacter outside the first plane", QStringLiteral("Шумов\U0001FFFE"), true},
        {"a lone high surrogate", QStringLiteral("Шумов") + QChar(0xD83C), true},
        {"a lone low surrogate", QChar(0xDF93) + QStringLiteral("Шумов"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasUnsafeCharacter(c.text), c.unsafe);
    }
}
