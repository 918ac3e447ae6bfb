// CSV line splitting, text decoding and the text and CSV loaders.

#include <gtest/gtest.h>

#include "db/SharedState.h"
#include "import/ImportConfig.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/ImportText.h"
#include "support/TestSupport.h"

namespace {

// A configuration without a database: no field types, so nothing is cut.
ImportKindConfig Config(DirectoryKind kind) { return MakeImportConfig(kind, 0, nullptr); }

// Collects field k of every row; QStringList::value gives an empty string for a row with k or
// fewer fields, so short rows yield "" instead of failing.
QStringList Column(const QList<QStringList>& rows, int k) {
    QStringList out;
    for (const QStringList& r : rows) out << r.value(k);
    return out;
}

}  // namespace

// Each case gives the line, the expected return (the index of the last field, one less than the
// word count) and the words: ';' and ',' both separate fields, quotes keep separators inside a
// field, a doubled quote gives one quote, a quote inside an unquoted field is kept, a blank before
// an opening quote is dropped, and an unclosed quote runs to the line's end.
TEST(CsvSplitter, SplitsAsTheTableSays) {
    struct Case {
        const char* line;
        int last;
        QStringList words;
    } cases[] = {
        {"a;b,c", 2, {"a", "b", "c"}},
        {"", 0, {""}},
        {"a;", 1, {"a", ""}},
        {"x;\"Иванов; Петров\";z", 2, {"x", "Иванов; Петров", "z"}},
        {"\"Всего, час.\";b", 1, {"Всего, час.", "b"}},
        {"\"он сказал \"\"да\"\"\",2", 1, {"он сказал \"да\"", "2"}},
        {"a; \"b;c\"", 1, {"a", "b;c"}},
        {"не\"кавычка\";b", 1, {"не\"кавычка\"", "b"}},
        {"\"открыта;до конца", 0, {"открыта;до конца"}},
    };
    for (const Case& c : cases) {
        QStringList words;
        EXPECT_EQ(Translation_line_in_words(QString::fromUtf8(c.line), &words), c.last) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
}

// Twenty-five fields joined by ';' return 24, the last index seen, yet only the first 21 words (0
// to 20) are kept.
TEST(CsvSplitter, KeepsTwentyOneOfTwentyFiveFields) {
    QStringList parts;
    for (int i = 0; i < 25; ++i) parts << QString::number(i);
    QStringList words;
    EXPECT_EQ(Translation_line_in_words(parts.join(QLatin1Char(';')), &words), 24);
    ASSERT_EQ(words.size(), 21);
    EXPECT_EQ(words.last(), QStringLiteral("20"));
}

// The same text must come back from plain UTF-8, from UTF-8 after the byte order mark EF BB BF,
// and from Windows-1251 bytes.
TEST(ImportTextDecoding, Utf8WithOrWithoutMarkAndWindows1251) {
    const QString text = QStringLiteral("Фамилия;Имя\nИванов;Иван");
    EXPECT_EQ(DecodeImportText(text.toUtf8()), text);
    EXPECT_EQ(DecodeImportText(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(DecodeImportText(ToCp1251(text)), text);
}

// CR LF, a lone CR and LF each end a line; one final terminator adds no empty line, while "a\n\n"
// keeps one.
TEST(ImportTextDecoding, LinesEndInEveryStyle) {
    EXPECT_EQ(SplitImportLines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitImportLines(QStringLiteral("a\n")), QStringList{"a"});
    EXPECT_EQ(SplitImportLines(QStringLiteral("a\n\n")), (QStringList{"a", ""}));
}

TEST(CsvLoader, MapsHeaderFieldsSkipsCommentsAndKeepsTheFinalEmptyLine) {
    const QByteArray csv =
        "# специальности\n"
        "Код;Наименование специальности;Сокращение\n"
        "09.02.07;Информационные системы;ИС\n"
        "# комментарий в середине\n"
        "\n"
        "38.02.01;\"Экономика; бухучет\"\n"
        "\n";
    // The lines are a comment, the header, a data line, a comment, an empty line, a data line and
    // a final empty line; only the two data lines and the final empty line become rows, so an
    // empty line in the middle is skipped.
    const ImportLoadResult r = LoadCsvLines(Config(kKindSpecialities), csv);
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows.at(0), (QStringList{"09.02.07", "Информационные системы", "ИС"}));
    // Fewer fields than the header: the missing ones are empty, whatever came before.
    EXPECT_EQ(r.rows.at(1), (QStringList{"38.02.01", "Экономика; бухучет", ""}));
    EXPECT_EQ(r.rows.at(2), (QStringList{"", "", ""}));
    EXPECT_TRUE(r.message.isEmpty());
}

// The header's second "Сокращение" (field 2) replaces the first, so B is kept and A dropped; the
// closing "#" line, with no line break after it, adds no row.
TEST(CsvLoader, CommentAsLastLineAddsNothingAndLaterDuplicateHeaderWins) {
    const QByteArray csv = "Сокращение;Код;Сокращение\nA;1;B\n# конец";
    const ImportLoadResult r = LoadCsvLines(Config(kKindSpecialities), csv);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0), (QStringList{"1", "", "B"}));
}

// "Код" stands at header index 22, beyond the 21 fields kept, so the 77 in field 22 maps to no
// column and column 0 stays empty.
TEST(CsvLoader, HeaderAfterTheTwentyFirstFieldMapsNothing) {
    QStringList header;
    for (int i = 0; i < 22; ++i) header << QStringLiteral("x%1").arg(i);
    header << QStringLiteral("Код");
    const QByteArray csv = (header.join(QLatin1Char(';')) + QStringLiteral("\n")).toUtf8() +
                           QByteArray(22, ';') + "77\n";
    const ImportLoadResult r = LoadCsvLines(Config(kKindSpecialities), csv);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.at(0).at(0), QString());
}

// Leading empty lines are skipped up to the caption line; later empty lines become rows holding "
// ", column 0 is " " in each row, and the names go to column 1.
TEST(TextLoader, OneColumnListWithBlanksForEmptyLines) {
    const QByteArray txt = "\n\nФамилия И.О.\nИванов И.И.\n\nПетров П.П.\n";
    const ImportLoadResult r = LoadTextLines(Config(kKindTeachers), txt);
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(Column(r.rows, 1), (QStringList{"Иванов И.И.", " ", "Петров П.П."}));
    EXPECT_EQ(Column(r.rows, 0), (QStringList{" ", " ", " "}));
}

// A first non-empty line that is not the caption yields no rows, as does text made only of empty
// lines.
TEST(TextLoader, FirstLineThatIsNoCaptionLoadsNothing) {
    EXPECT_TRUE(LoadTextLines(Config(kKindTeachers), "Список\nИванов И.И.\n").rows.isEmpty());
    EXPECT_TRUE(LoadTextLines(Config(kKindTeachers), "\n\n").rows.isEmpty());
}

// CR LF lines in Windows-1251: the caption line is consumed, and the two subjects land in column
// 1.
TEST(TextLoader, SubjectsFromATextFileInWindows1251) {
    const ImportLoadResult r =
        LoadTextLines(Config(kKindSubjects),
                      ToCp1251(QStringLiteral("Наименование\r\nМатематика\r\nФизика\r\n")));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(Column(r.rows, 1), (QStringList{"Математика", "Физика"}));
}
