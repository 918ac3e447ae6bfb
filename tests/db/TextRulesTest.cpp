// What a stored text may hold: the one rule of the record card and the imports.
#include <gtest/gtest.h>

#include "db/TextRules.h"
#include "support/TextEnds.h"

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

// A cut to a field's size keeps whole characters: a character written as a surrogate
// pair that the size would split is left out whole, so the cut text stays safe.
TEST(TextRules, ACutNeverSplitsACharacter) {
    const QString letters49(49, QChar(u'Я'));
    const QString cap = QStringLiteral("\U0001F393");
    const struct {
        const char* name;
        QString text;
        qsizetype size;
        QString cut;
    } cases[] = {
        {"shorter than the size", QStringLiteral("Ким"), 50, QStringLiteral("Ким")},
        {"cut between letters", QStringLiteral("Ивановский"), 4, QStringLiteral("Иван")},
        {"a pair the size would split", letters49 + cap, 50, letters49},
        {"a pair that fits whole", letters49 + cap + QStringLiteral("Я"), 51, letters49 + cap},
        {"a pair at the start", cap + QStringLiteral("Я"), 1, QString()},
        {"a size of nothing", QStringLiteral("Ким"), 0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = CutAtCharacter(c.text, c.size);
        EXPECT_EQ(cut, c.cut);
        EXPECT_FALSE(HasUnsafeCharacter(cut));
    }
}

// A message shows a refused text with the characters it may not hold written as codes.
TEST(TextRules, UnsafeCharactersAreMarkedByTheirCodes) {
    EXPECT_EQ(MarkUnsafeCharacters(QStringLiteral("Зайцев\u202EА.А.")),
              QStringLiteral("Зайцев<U+202E>А.А."));
    EXPECT_EQ(MarkUnsafeCharacters(QStringLiteral("Р\t11\uFFFE")),
              QStringLiteral("Р<U+0009>11<U+FFFE>"));
    EXPECT_EQ(MarkUnsafeCharacters(QStringLiteral("Группа \U0001F393")),
              QStringLiteral("Группа \U0001F393"));
    EXPECT_EQ(MarkUnsafeCharacters(QStringLiteral("Шумов") + QChar(0xD83C)),
              QStringLiteral("Шумов<U+D83C>"));
    EXPECT_EQ(MarkUnsafeCharacters(QStringLiteral("Шумов\U0001FFFE")),
              QStringLiteral("Шумов<U+1FFFE>"));
}

// The one trimming rule of the record card and the imports: every blank (Unicode's
// White_Space) and every format character (category Cf) goes from either end, alone or
// mixed, one outside the first plane too; what stands inside the text stays.
TEST(TextRules, ATextIsTrimmedOfTheBlanksAndFormatCharactersAtItsEnds) {
    const struct {
        const char* name;
        QString text;
        QString trimmed;
    } cases[] = {
        {"blanks and a tab", QStringLiteral("  Петров П.П.\t"), QStringLiteral("Петров П.П.")},
        {"line breaks", QStringLiteral("\r\nП 11\n"), QStringLiteral("П 11")},
        {"separators and U+0085", QStringLiteral("\u2028\u2029\u0085Лекция\u2028"),
         QStringLiteral("Лекция")},
        {"no-break and wide spaces", QStringLiteral("\u00A0\u3000Физика\u2003\u00A0"),
         QStringLiteral("Физика")},
        {"blanks inside stay", QStringLiteral(" Ким\u00A0Ен \t С.С. "),
         QStringLiteral("Ким\u00A0Ен \t С.С.")},
        {"U+FEFF at either end", QStringLiteral("\uFEFFИванов\uFEFF \uFEFF"),
         QStringLiteral("Иванов")},
        {"U+FEFF inside stays", QStringLiteral(" Ива\uFEFFнов "), QStringLiteral("Ива\uFEFFнов")},
        {"a zero-width space after", QStringLiteral("Синицына Е.Е.\u200B"),
         QStringLiteral("Синицына Е.Е.")},
        {"a word joiner before", QStringLiteral("\u2060Русский язык"),
         QStringLiteral("Русский язык")},
        {"the Mongolian vowel separator after", QStringLiteral("П 12\u180E"),
         QStringLiteral("П 12")},
        {"format characters inside stay", QStringLiteral("\u200BКим\u200DЕн\u00AD\u2060"),
         QStringLiteral("Ким\u200DЕн")},
        {"a direction mark at an end", QStringLiteral("\u200FОрлов О.О.\u202E"),
         QStringLiteral("Орлов О.О.")},
        {"a format character outside the first plane",
         QStringLiteral("\U000E0001Лебедев\U000E007F"), QStringLiteral("Лебедев")},
        {"a character outside the first plane stays",
         QStringLiteral("\u200B\U0001F393 П 11\U0001F393\u200B"),
         QStringLiteral("\U0001F393 П 11\U0001F393")},
        {"half of a pair stays", QChar(0xDB40) + QStringLiteral("Ким") + QChar(0xDB40),
         QChar(0xDB40) + QStringLiteral("Ким") + QChar(0xDB40)},
        {"nothing but blanks", QStringLiteral(" \t\n\u00A0"), QString()},
        {"nothing but format characters", QStringLiteral("\u200B\uFEFF\u2060\U000E0001"),
         QString()},
        {"a text without ends", QStringLiteral("Ёлкин Ё.Ё."), QStringLiteral("Ёлкин Ё.Ё.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrimmedText(c.text), c.trimmed);
    }
    // Each kind of end, before, after and on both sides.
    for (const TextEnd& end : TextEnds()) {
        SCOPED_TRACE(end.name);
        const QString name = QStringLiteral("Синицына Е.Е.");
        EXPECT_EQ(TrimmedText(end.text + name), name);
        EXPECT_EQ(TrimmedText(name + end.text), name);
        EXPECT_EQ(TrimmedText(end.text + name + end.text), name);
        EXPECT_EQ(TrimmedText(end.text), QString());
    }
}

// The trim takes nothing that belongs to the visible character beside it: a flag's tags
// after the black flag, a variation selector, a keycap, the joiners inside a sequence of
// pictographs, the joiner that asks for an Indic letter's half form, and the signs placed
// before the digits they span; blanks and what shows nothing beyond them still go.
TEST(TextRules, TheTrimKeepsWhatBelongsToAVisibleCharacterWhole) {
    const QString england =
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
    const QString scotland =
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
    const QString heart = QStringLiteral("\u2764\uFE0F");
    const QString keycap = QStringLiteral("1\uFE0F\u20E3");
    const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB");
    const QString rainbow = QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString halfForm = QStringLiteral("\u0915\u094D\u200D");  // क्‍
    const QString number = QStringLiteral("\u0600\u0661\u0662");    // the number sign, ١٢
    const struct {
        const char* name;
        QString text;
        QString trimmed;
    } cases[] = {
        {"England's flag at the end", QStringLiteral("Сборная ") + england,
         QStringLiteral("Сборная ") + england},
        {"England's flag at the start", england + QStringLiteral(" Сборная"),
         england + QStringLiteral(" Сборная")},
        {"Scotland's flag between blanks",
         QStringLiteral(" \t") + scotland + QStringLiteral("\u00A0"), scotland},
        {"a flag before what shows nothing",
         QStringLiteral("Клуб ") + england + QStringLiteral("\u200B \uFEFF"),
         QStringLiteral("Клуб ") + england},
        {"a variation selector at the end", QStringLiteral("Любовь ") + heart,
         QStringLiteral("Любовь ") + heart},
        {"a variation selector at the start", heart + QStringLiteral(" Любовь"),
         heart + QStringLiteral(" Любовь")},
        {"a keycap at the end", QStringLiteral("Кабинет ") + keycap,
         QStringLiteral("Кабинет ") + keycap},
        {"a keycap at the start", keycap + QStringLiteral(" этаж"),
         keycap + QStringLiteral(" этаж")},
        {"joined pictographs at the end", QStringLiteral("Программист ") + coder,
         QStringLiteral("Программист ") + coder},
        {"joined pictographs at the start", family + QStringLiteral(" Семья"),
         family + QStringLiteral(" Семья")},
        {"a joined flag with blanks", QStringLiteral(" ") + rainbow + QStringLiteral(" "), rainbow},
        {"a half form at the end", QStringLiteral("नाम ") + halfForm,
         QStringLiteral("नाम ") + halfForm},
        {"a number sign at the start", number + QStringLiteral(" руб."),
         number + QStringLiteral(" руб.")},
        {"a number sign after blanks", QStringLiteral("\u200B ") + number, number},
        {"a number sign alone at the end", QStringLiteral("Знак \u0600"),
         QStringLiteral("Знак \u0600")},
        {"a joiner after a letter goes", QStringLiteral("Ким\u200D"), QStringLiteral("Ким")},
        {"tags after a letter go", QStringLiteral("Ким\U000E0067\U000E007F"),
         QStringLiteral("Ким")},
        {"a joiner before a letter goes", QStringLiteral("\u200DКим"), QStringLiteral("Ким")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrimmedText(c.text), c.trimmed);
    }
}

// Names meet by one key, taken from the character properties of Unicode: every
// White_Space character and each Hangul filler is the blank, every other
// Default_Ignorable_Code_Point is nothing (each of them, not a sample), letter case does
// not count; the ends go as the trim takes them. What the reader tells apart stays apart.
TEST(TextRules, NamesMeetByOneKeyWhateverUnseenCharactersTheyCarry) {
    const QStringList names = {QStringLiteral("Кукушкина В.С."), QStringLiteral("П 11"),
                               QStringLiteral("Русский язык"), QStringLiteral("09.02.07")};
    ASSERT_GT(UnseenCharacters().size(), 4000);
    for (const TextInside& inside : UnseenCharacters()) {
        SCOPED_TRACE(inside.name);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            const QString carried = WithInside(inside, name);
            EXPECT_NE(carried, name);
            // A mark of the direction of writing inside a name is no part of it: the
            // name meets no other, and what would store it refuses it.
            if (ChangesDirection(inside)) {
                EXPECT_NE(NameKey(carried), NameKey(name));
                continue;
            }
            EXPECT_EQ(NameKey(carried), NameKey(name));
            EXPECT_EQ(NameKey(carried.toUpper()), NameKey(name));
        }
    }
    EXPECT_EQ(NameKey(QStringLiteral("Кукушкина\u00A0В.С.")), QStringLiteral("кукушкина в.с."));
    EXPECT_EQ(NameKey(QStringLiteral(" П\u200B 11\u2060")), QStringLiteral("п 11"));
    EXPECT_EQ(NameKey(QStringLiteral("П\u3164\u034F11\uFE0F")), QStringLiteral("п 11"));
    EXPECT_EQ(NameKey(QStringLiteral("\u3164П 11\u115F\u17B4")), QStringLiteral("п 11"));
    EXPECT_EQ(NameKey(QStringLiteral("Физика\r\n\u00A0")), QStringLiteral("физика"));
    EXPECT_EQ(NameKey(QStringLiteral("Кукушкина\r\nВ.С.")),
              NameKey(QStringLiteral("Кукушкина В.С.")));
    // Letters that merely look alike: a Latin "C", "B", "P" or "o" is no Cyrillic one.
    const std::pair<const char*, const char*> apart[] = {
        {"П 11", "П 12"},      {"П 11", "П11"}, {"П 11", "П  11"},
        {"Иванов", "Иванова"}, {"Ё", "Е"},      {"Кукушкина В.С.", "Кукушкина B.C."},
        {"Рост", "Pост"},      {"Кот", "Кoт"},  {"П\u3164 11", "П 11"},
    };
    for (const auto& [a, b] : apart)
        EXPECT_NE(NameKey(QString::fromUtf8(a)), NameKey(QString::fromUtf8(b))) << a << " " << b;
    const QString flag = QStringLiteral("\U0001F3F4");
    EXPECT_NE(
        NameKey(QStringLiteral("Клуб ") + flag),
        NameKey(QStringLiteral("Клуб ") + flag +
                QStringLiteral("\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F")));
}
