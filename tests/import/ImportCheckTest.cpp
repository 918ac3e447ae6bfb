// The row check and the append: flag words, holidays, unique columns, lookups, the
// groups' own check, the choice of rows and the one transaction of an import.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "db/SharedState.h"
#include "import/ImportCheck.h"
#include "import/ImportConfig.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"
#include "support/TextEnds.h"

namespace {

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        gSchoolMode = 0;
    }
    void TearDown() override { CloseTestDatabase(); }

    ImportKindConfig config(DirectoryKind kind) {
        return MakeImportConfig(kind, 0, gDatabase.get());
    }
    ImportRunResult run(DirectoryKind kind, const QList<QStringList>& rows, bool checkOnly,
                        QList<int> which = {}) {
        if (which.isEmpty())
            for (int i = 0; i < rows.size(); ++i) which << i;
        return CheckOrImportRows(gDatabase.get(), config(kind), rows, which, checkOnly);
    }
    int count(const QString& table) {
        return gDatabase->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }
    // The first field of a query's rows, in the table's order.
    static QStringList texts(const char* sql) {
        QStringList out;
        auto rs =
            gDatabase->openRecordset(QString::fromUtf8(sql) + QStringLiteral(" ORDER BY rowid"));
        for (; rs && !rs->eof(); rs->moveNext()) out << rs->value(0).toString();
        return out;
    }
};

}  // namespace

TEST(ImportFlags, WordsForTrueAndFalse) {
    for (const char* yes : {"ДА", "да", "true", "TRUE", "м", "М", "1"})
        EXPECT_TRUE(ImportFlagValue(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"0", "нет", "Ж", "ж", "false", "11", "Д"})
        EXPECT_FALSE(ImportFlagValue(QString::fromUtf8(no))) << no;
}

TEST_F(CheckTest, FlagColumnStoresTrueOrFalseWhateverTheBlanks) {
    const QList<QStringList> rows = {
        {"Ан", "Ян", "", "", "", " 1 "}, {"Бо", "Ян", "", "", "", "м"},
        {"Ви", "Ян", "", "", "", "Ж"},   {"Го", "Ян", "", "", "", "нет"},
        {"Ду", "Ян", "", "", "", "ДА"},
    };
    const ImportRunResult r = run(kKindStudents, rows, false);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.count, 5);
    auto rs = gDatabase->openRecordset(QStringLiteral("SELECT FAM, POL FROM SPSTUD ORDER BY FAM"));
    QStringList got;
    for (; !rs->eof(); rs->moveNext())
        got << rs->value(0).toString() + QLatin1Char('=') + (rs->value(1).toBool() ? "1" : "0");
    EXPECT_EQ(got, (QStringList{"Ан=1", "Бо=1", "Ви=0", "Го=0", "Ду=1"}));
}

TEST_F(CheckTest, HolidaysAcceptOnlyRealDaysOfKnownMonths) {
    gDatabase->execute(
        QStringLiteral("INSERT INTO HOLI (DAY, MN, NAIM) VALUES (8, 3, 'Женский день')"));
    struct Case {
        const char* day;
        const char* month;
        bool good;
    } cases[] = {
        {"29", "Февраль", true}, {"30", "Февраль", false}, {"0", "Январь", false},
        {"32", "Январь", false}, {"05", "Май", false},     {"+5", "Май", false},
        {"7", "Нисан", false},   {"7", "", false},         {"8", "март", false},
        {"31", "декабрь", true},
    };
    QList<QStringList> rows;
    for (const Case& c : cases)
        rows << QStringList{QString::fromUtf8(c.day), QString::fromUtf8(c.month), "праздник"};
    const ImportRunResult r = run(kKindHolidays, rows, true);
    ASSERT_EQ(r.good.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(r.good.at(i), cases[i].good) << cases[i].day;
    // The same day and month twice in the list: the check keeps the first.
    const ImportRunResult twice = run(kKindHolidays, {{"1", "Май", "a"}, {"1", "май", "b"}}, true);
    EXPECT_EQ(twice.duplicates, QList<int>{1});
    EXPECT_EQ(twice.count, 1);
    // An import without a check stores the first and refuses the second.
    const ImportRunResult stored =
        run(kKindHolidays, {{"1", "Май", "a"}, {"1", "май", "b"}}, false);
    EXPECT_EQ(stored.good, (QList<bool>{true, false}));
    EXPECT_EQ(count(QStringLiteral("HOLI")), 2);
}

TEST_F(CheckTest, UniqueColumnsCompareTrimmedAndWithoutCase) {
    gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Иванов И.И.')"));
    const QList<QStringList> rows = {{"", " иванов и.и. ", ""},
                                     {"", "Петров П.П.", ""},
                                     {"", "ПЕТРОВ П.П.", ""},
                                     {"", "Сидоров С.С.", ""}};
    const ImportRunResult check = run(kKindTeachers, rows, true);
    EXPECT_EQ(check.good, (QList<bool>{false, true, true, true}));
    EXPECT_EQ(check.duplicates, QList<int>{2});
    EXPECT_EQ(check.count, 2);
    const ImportRunResult import = run(kKindTeachers, rows, false);
    EXPECT_EQ(import.good, (QList<bool>{false, true, false, true}));
    EXPECT_EQ(import.count, 2);
    EXPECT_EQ(count(QStringLiteral("SPPREP")), 3);
}

TEST_F(CheckTest, LookupsRequiredOptionalAndTheSpecialityCodeAndName) {
    gDatabase->execute(QStringLiteral(
        "INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('09.02.07', 'Информационные системы и "
        "программирование', 'ИСП'), ('', 'Экономика', 'Э')"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Петров П.П.')"));
    const QList<QStringList> rows = {
        {"09.02.07 Информационные системы и программирование", "1", "ИСП-11", "петров п.п.", ""},
        {"Экономика", "1", "Э-11", "", ""},
        {"09.02.07 Экономика", "1", "Э-12", "", ""},
        {"Экономика", "2", "Э-21", "Нет Такого", ""},
        {"", "1", "Х-11", "", ""},
        {"Экономика", "один", "Э-31", "", ""},
    };
    const ImportRunResult r = run(kKindGroups, rows, false);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.good, (QList<bool>{true, true, false, false, false, false}));
    auto rs = gDatabase->openRecordset(
        QStringLiteral("SELECT G.NAIM, O.SOKR, G.IDP FROM SPGRUP G JOIN SPOTD O ON O.IDO = G.IDO "
                       "ORDER BY G.NAIM"));
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("ИСП"));
    EXPECT_EQ(rs->value(2).toLongLong(), 1);
    rs->moveNext();
    EXPECT_FALSE(rs->value(2).isValid());  // an empty optional lookup stays unset
}

TEST_F(CheckTest, GroupWithTheSameNameAndSpecialityIsRefusedWhateverTheCourse) {
    gDatabase->execute(
        QStringLiteral("INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('', 'Право', 'П'), "
                       "('', 'Физика', 'Ф')"));
    gDatabase->execute(QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM) VALUES (1, 1, 'П-1')"));
    const ImportRunResult r =
        run(kKindGroups, {{"Право", "3", "п-1", "", ""}, {"Физика", "1", "П-1", "", ""}}, true);
    EXPECT_EQ(r.good, (QList<bool>{false, false}));
}

TEST_F(CheckTest, TwoOrMoreChosenRowsImportOnlyThose) {
    const QList<QStringList> rows = {{"", "А", ""}, {"", "Б", ""}, {"", "В", ""}, {"", "Г", ""}};
    const ImportRunResult r = run(kKindTeachers, rows, false, {1, 3});
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(
        gDatabase->scalar(QStringLiteral("SELECT group_concat(FAMIO) FROM SPPREP")).toString(),
        QStringLiteral("Б,Г"));
}

TEST_F(CheckTest, ValuesTheFieldCannotTakeRejectTheRowInBothModes) {
    const QList<QStringList> rows = {{"Ан", "Ян", "", "", "x", "", "01.09.2005"},
                                     {"Бо", "Ян", "", "", "", "", "31.02.2005"},
                                     {"Ви", "Ян", "", "", "2", "", "1.9.2005"}};
    const ImportRunResult check = run(kKindStudents, rows, true);
    const ImportRunResult import = run(kKindStudents, rows, false);
    EXPECT_EQ(check.good, (QList<bool>{false, false, true}));
    EXPECT_EQ(import.good, check.good);
    EXPECT_EQ(import.count, 1);
    EXPECT_EQ(count(QStringLiteral("SPSTUD")), 1);
}

TEST_F(CheckTest, CheckWritesNothingAndEmptyListCountsZero) {
    const ImportRunResult r = run(kKindTeachers, {{"", "Новиков Н.Н.", ""}}, true);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(count(QStringLiteral("SPPREP")), 0);
    EXPECT_EQ(run(kKindTeachers, {}, true).count, 0);
}

TEST_F(CheckTest, AFailureOfTheDatabaseMidImportStoresNothing) {
    gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Старый С.С.')"));
    // The file may not grow: the first rows fit into the table's page, a later one
    // finds the disk full.
    const int pages = gDatabase->scalar(QStringLiteral("PRAGMA page_count")).toInt();
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    QList<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows << QStringList{"", QStringLiteral("Учитель %1 ").arg(i) + QString(200, QChar(u'Ж')),
                            ""};
    const ImportRunResult r = run(kKindTeachers, rows, false);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error.number, kErrDiskFull) << r.error.description.toStdString();
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(
        gDatabase->scalar(QStringLiteral("SELECT group_concat(FAMIO) FROM SPPREP")).toString(),
        QStringLiteral("Старый С.С."));
    EXPECT_EQ(gDatabase->transactionDepth(), 0);
}

// A character no stored text may hold refuses its row, named by row and column: a
// control character, one that changes the direction of writing. A line break or a tab in
// a one-line text is one blank, as a one-line box takes it in; a note keeps its lines.
TEST_F(CheckTest, TextsWithControlOrDirectionCharactersAreRefusedByRowAndColumn) {
    // Teachers: "Таб. №", "Фамилия И.О.", "Примечание".
    const QList<QStringList> rows = {
        {"1", "Иванов И.И.", "  с пробелами по краям  "},
        {"2", QStringLiteral("Петров\tП.П."), ""},
        {"3", QStringLiteral("Сидоров\nС.С."), QStringLiteral("строка\r\nвторая")},
        {"4", QStringLiteral("Ива\u202Eвонавирг"), ""},
        {"5", QStringLiteral("Орлов\u2066 О.О.\u2069"), ""},
        {"6", QStringLiteral("Нулев") + QChar(0) + QStringLiteral("Н.Н."), ""},
        {"7", QStringLiteral("Конец\u2028строки"), QStringLiteral("Зав.\u200Fкафедрой")},
        {"8", QStringLiteral("Ёлкин Ё.Ё."), QStringLiteral("«кавычки» — тире\u000B")},
        {"9", QStringLiteral("Гусев Г.Г."), QStringLiteral("таб\tуляция")},
    };
    const ImportRunResult check = run(kKindTeachers, rows, true);
    EXPECT_EQ(check.good, (QList<bool>{true, true, true, false, false, false, false, true, false}));
    EXPECT_EQ(check.count, 4);
    const QString tail =
        QStringLiteral("\": текст содержит управляющий символ или знак направления письма.");
    EXPECT_EQ(check.unsafeTexts,
              (QStringList{QStringLiteral("Строка 4, столбец \"Фамилия И.О.") + tail,
                           QStringLiteral("Строка 5, столбец \"Фамилия И.О.") + tail,
                           QStringLiteral("Строка 6, столбец \"Фамилия И.О.") + tail,
                           QStringLiteral("Строка 7, столбец \"Примечание") + tail,
                           QStringLiteral("Строка 9, столбец \"Примечание") + tail}));
    // An import of the selected rows 4 and 8 names the row by its place in the list.
    const ImportRunResult import = run(kKindTeachers, rows, false, {3, 7});
    EXPECT_EQ(import.good, (QList<bool>{false, true}));
    EXPECT_EQ(import.unsafeTexts,
              QStringList{QStringLiteral("Строка 4, столбец \"Фамилия И.О.") + tail});
    EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT group_concat(FAMIO) FROM SPPREP")),
              QVariant(QStringLiteral("Ёлкин Ё.Ё.")));
}

// Every text column of every kind's import, by its kind: a note (a MEMO field) is stored
// with the line breaks the file gives it, each kind of them (LF, CR LF, CR); every other
// text has each break joined into one blank, as a one-line box joins it. No row is refused
// for a break.
TEST_F(CheckTest, ANoteKeepsItsLineBreaksAndEveryOtherTextIsOneLine) {
    // A row of each directory a column may name.
    Exec(
        QStringLiteral("INSERT INTO SPOTD (IDO, KOD, NAIM, SOKR) VALUES (7, '09.02.07', "
                       "'Программирование', 'П')"));
    Exec(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (3, 'Орлова О.О.')"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (5, 7, 1, 'П 11')"));
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (8, 'Физика')"));
    Exec(QStringLiteral("INSERT INTO SPAUD (IDT, NAIM, SOKR) VALUES (2, 'Лаборатория', 'Л')"));
    const std::pair<const char*, QString> breaks[] = {{"LF", QStringLiteral("\n")},
                                                      {"CR LF", QStringLiteral("\r\n")},
                                                      {"CR", QStringLiteral("\r")}};
    int made = 0;
    int columnsSeen = 0, notesSeen = 0;
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        const ImportKindConfig c = config(d.kind);
        for (int tested = 0; tested < c.columns.size(); ++tested) {
            const ImportColumnRule& rule = c.columns.at(tested);
            FieldInfo target;
            if (!rule.LookupField.isEmpty() || rule.FieldName.isEmpty() ||
                !gDatabase->fieldInfo(c.table, rule.FieldName, &target) ||
                (target.kind != FieldKind::Text && target.kind != FieldKind::Memo))
                continue;
            const bool note =
                rule.FieldName.compare(QLatin1String("MEMO"), Qt::CaseInsensitive) == 0;
            ++columnsSeen;
            notesSeen += note;
            for (const auto& [name, lineBreak] : breaks) {
                SCOPED_TRACE((c.table + QLatin1Char('.') + rule.FieldName).toStdString() + " " +
                             name);
                // Every other column as a good row fills it: a stored name where it names
                // one, a number, a date, a flag, or a text of its own.
                QStringList row;
                for (int i = 0; i < c.columns.size(); ++i) {
                    const ImportColumnRule& r = c.columns.at(i);
                    FieldInfo f;
                    gDatabase->fieldInfo(c.table, r.FieldName, &f);
                    ++made;
                    // A group names its speciality by code and name.
                    const QString named =
                        r.LookupTable == QLatin1String("SPOTD")
                            ? QStringLiteral("KOD || ' ' || %1").arg(r.LookupField)
                            : r.LookupField;
                    if (!r.LookupField.isEmpty())
                        row << gDatabase
                                   ->scalar(QStringLiteral("SELECT %1 FROM %2 LIMIT 1")
                                                .arg(named, r.LookupTable))
                                   .toString();
                    else if (i == tested)
                        // In a field too short for two letters and a blank, a break after
                        // its one letter.
                        row << (target.size > 0 && target.size < 3
                                    ? QStringLiteral("Ъ") + lineBreak
                                    : QStringLiteral("Ъ") + lineBreak + QStringLiteral("ъ"));
                    else if (f.kind == FieldKind::Date)
                        row << QStringLiteral("01.09.2025");
                    else if (f.kind == FieldKind::Boolean)
                        row << QStringLiteral("да");
                    else if (f.kind == FieldKind::Text || f.kind == FieldKind::Memo)
                        row << QStringLiteral("Ю%1").arg(made).left(f.size > 0 ? f.size : 50);
                    else
                        row << QString::number(1 + made % 9);
                }
                const QString sent = row.at(tested);
                Transaction undo(gDatabase.get());
                const ImportRunResult r = run(d.kind, {row}, false);
                ASSERT_FALSE(r.failed) << r.error.description.toStdString();
                EXPECT_EQ(r.good, QList<bool>{true}) << row.join(QLatin1Char('|')).toStdString();
                EXPECT_TRUE(r.unsafeTexts.isEmpty());
                QString one = sent;
                one.replace(lineBreak, QStringLiteral(" "));
                one = TrimmedText(one);
                const QString kept = TrimmedText(sent);
                EXPECT_EQ(gDatabase
                              ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = (SELECT "
                                                      "max(rowid) FROM %2)")
                                           .arg(rule.FieldName, c.table))
                              .toString(),
                          note ? kept : one);
            }
        }
    }
    EXPECT_GT(columnsSeen, 20);
    EXPECT_GT(notesSeen, 5);
}

// The row check trims a text as the record card trims it, and checks, compares and
// stores that one text: a name with blanks, a line break, a line separator, a no-break
// space or a zero-width no-break space at either end is the stored name it repeats,
// and a new one is stored trimmed.
TEST_F(CheckTest, TextsAreTrimmedAsTheCardTrimsThem) {
    gDatabase->execute(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Петров П.П.')"));
    const QStringList ends = {QStringLiteral(" "),      QStringLiteral("\t"),
                              QStringLiteral("\r\n"),   QStringLiteral("\u2028"),
                              QStringLiteral("\u00A0"), QStringLiteral("\uFEFF"),
                              QStringLiteral("\uFEFF ")};
    for (const QString& end : ends) {
        for (const bool before : {true, false}) {
            SCOPED_TRACE(MarkUnsafeCharacters(end).toStdString() + (before ? " before" : " after"));
            auto edged = [&](const QString& t) { return before ? end + t : t + end; };
            // Teachers: "Таб. №", "Фамилия И.О.", "Примечание".
            const QList<QStringList> rows = {
                {"1", edged(QStringLiteral("Петров П.П.")), ""},
                {edged(QStringLiteral("2")), edged(QStringLiteral("Орлов О.О.")),
                 edged(QStringLiteral("каб. 7"))},
            };
            const ImportRunResult r = run(kKindTeachers, rows, false);
            ASSERT_FALSE(r.failed) << r.error.description.toStdString();
            EXPECT_EQ(r.good, (QList<bool>{false, true}));
            auto rs = gDatabase->openRecordset(QStringLiteral(
                "SELECT FAMIO || '|' || TABNOM || '|' || MEMO || '|' || length(FAMIO) || '|' || "
                "length(MEMO) FROM SPPREP WHERE FAMIO <> 'Петров П.П.' COLLATE BINARY"));
            ASSERT_TRUE(rs && !rs->eof());
            EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Орлов О.О.|2|каб. 7|10|6"));
            rs.reset();
            EXPECT_EQ(count(QStringLiteral("SPPREP")), 2);
            gDatabase->execute(
                QStringLiteral("DELETE FROM SPPREP WHERE FAMIO <> 'Петров П.П.' "
                               "COLLATE BINARY"));
        }
    }
}

namespace {

// Names as older files hold them, stored beside names without such ends, and the ways the
// import looks names up or refuses a repeat of one.
class NamesTest : public CheckTest {
protected:
    struct Way {
        const char* name;
        DirectoryKind kind;
        // The rows with each name as `name` writes it, and what each stores (empty: refused).
        std::function<QList<QStringList>(const std::function<QString(const char*)>&)> rows;
        QStringList stores;
        const char* read;  // the rows added, as stored
    };

    void SetUp() override {
        CheckTest::SetUp();
        // As an older file holds them: a speciality " Программирование" + U+FEFF with the code
        // "09.02.07 ", a teacher "Орлова О.О." + U+00A0, the groups " П 11" and "П 12" +
        // U+180E, the subject U+2060 + "Русский язык", the classroom type "Лаборатория" + a
        // tab and the month "Май" + U+200B; beside them names without such ends.
        Exec(
            QStringLiteral("INSERT INTO SPOTD (IDO, KOD, NAIM, SOKR) VALUES (7, '09.02.07 ', "
                           "' Программирование' || char(65279), 'П')"));
        Exec(
            QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (3, 'Синицына Е.Е.'), "
                           "(4, 'Орлова О.О.' || char(160))"));
        Exec(
            QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (5, 7, 1, ' П 11'), "
                           "(6, 7, 1, 'П 12' || char(6158))"));
        Exec(QStringLiteral(
            "INSERT INTO SPPRED (IDD, NAIM) VALUES (8, char(8288) || 'Русский язык'), "
            "(9, 'Физика')"));
        Exec(QStringLiteral(
            "INSERT INTO SPAUD (IDT, NAIM, SOKR) VALUES (2, 'Лаборатория' || char(9), "
            "'Л')"));
        Exec(QStringLiteral("UPDATE MONTH SET NAIM = NAIM || char(8203) WHERE MN = 5"));
        ASSERT_EQ(
            Number(QStringLiteral("SELECT count(*) FROM MONTH WHERE NAIM = 'Май' || char(8203)")),
            1);
        before_ = stored();
    }

    // Every directory row the import reads or writes.
    static QStringList stored() {
        QStringList all;
        for (const char* sql :
             {"SELECT IDO || '|' || KOD || '|' || NAIM FROM SPOTD",
              "SELECT IDP || '|' || FAMIO FROM SPPREP", "SELECT IDG || '|' || NAIM FROM SPGRUP",
              "SELECT IDD || '|' || NAIM FROM SPPRED", "SELECT IDT || '|' || NAIM FROM SPAUD",
              "SELECT MN || '|' || NAIM FROM MONTH", "SELECT ID FROM SPSTUD",
              "SELECT IDN FROM SPNAGR", "SELECT IDA FROM SPKAUD", "SELECT IDH FROM HOLI"})
            all << texts(sql);
        return all;
    }

    // Each way with its names as `name` writes them: the check predicts the import; the
    // import stores only the good rows, each in a transaction of its own that then rolls
    // back; the rows stored before stay and the new ones hold what `stores` says (as names
    // meet, where `byKey`).
    void expectWays(const std::function<QString(const char*)>& name, bool byKey) {
        static const Way ways[] = {
            {"students into the groups",
             kKindStudents,
             [](auto e) {
                 return QList<QStringList>{{e("Ершов"), e("Егор"), "", e("П 11"), "", "", ""},
                                           {e("Жукова"), e("Анна"), "", e("п 12"), "", "", ""}};
             },
             {"Ершов|Егор|5", "Жукова|Анна|6"},
             "SELECT FAM || '|' || IM || '|' || IDG FROM SPSTUD"},
            {"a load of a teacher, a group and a subject",
             kKindNagr,
             [](auto e) {
                 return QList<QStringList>{
                     {e("Орлова О.О."), e("П 12"), "", e("Русский язык"), e("36"), "", "", ""},
                     {e("Синицына Е.Е."), e("П 11"), "", e("Физика"), "18", "", "", e("поток")}};
             },
             {"4|6|8|36|", "3|5|9|18|поток"},
             "SELECT IDP || '|' || IDG || '|' || IDD || '|' || CHSEM || '|' || coalesce(MEMO, '') "
             "FROM SPNAGR"},
            {"a group of a speciality by code and name, with its class teacher",
             kKindGroups,
             [](auto e) {
                 return QList<QStringList>{
                     {e("09.02.07 Программирование"), e("2"), e("П 21"), e("Орлова О.О."), ""},
                     // The same name as a stored group of the speciality.
                     {e("09.02.07 Программирование"), "3", e("П 11"), "", ""}};
             },
             {"7|2|П 21|4", ""},
             "SELECT IDO || '|' || KURS || '|' || NAIM || '|' || IDP FROM SPGRUP"},
            {"teachers: one stored as it is, one stored with an end, one new",
             kKindTeachers,
             [](auto e) {
                 return QList<QStringList>{{"", e("Синицына Е.Е."), ""},
                                           {"", e("ОРЛОВА О.О."), ""},
                                           {e("12"), e("Новикова Н.Н."), e("совместитель")}};
             },
             {"", "", "12|Новикова Н.Н.|совместитель"},
             "SELECT TABNOM || '|' || FAMIO || '|' || MEMO FROM SPPREP"},
            {"subjects: one stored with an end, one new",
             kKindSubjects,
             [](auto e) {
                 return QList<QStringList>{{"", e("Русский язык"), ""},
                                           {e("ОП.07"), e("Химия"), ""}};
             },
             {"", "ОП.07|Химия"},
             "SELECT KOD || '|' || NAIM FROM SPPRED"},
            {"a classroom of a type",
             kKindClassrooms,
             [](auto e) {
                 return QList<QStringList>{{e("101"), e("лаборатория"), "", "", "", ""}};
             },
             {"101|2"},
             "SELECT KAUDI || '|' || IDT FROM SPKAUD"},
            {"a holiday in a month",
             kKindHolidays,
             [](auto e) {
                 return QList<QStringList>{{e("9"), e("Май"), e("День Победы")}};
             },
             {"9|5|День Победы"},
             "SELECT DAY || '|' || MN || '|' || NAIM FROM HOLI"},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const QList<QStringList> rows = way.rows(name);
            QList<bool> good;
            QStringList added;
            for (const QString& s : way.stores) {
                good << !s.isEmpty();
                if (!s.isEmpty()) added << s;
            }
            const ImportRunResult check = run(way.kind, rows, true);
            ASSERT_FALSE(check.failed) << check.error.description.toStdString();
            EXPECT_EQ(check.good, good);
            Transaction undo(gDatabase.get());
            const QStringList was = texts(way.read);
            const ImportRunResult import = run(way.kind, rows, false);
            ASSERT_FALSE(import.failed) << import.error.description.toStdString();
            EXPECT_EQ(import.good, good);
            EXPECT_TRUE(import.unsafeTexts.isEmpty());
            if (byKey)
                EXPECT_EQ(KeyedRows(texts(way.read)), KeyedRows(was + added));
            else
                EXPECT_EQ(texts(way.read), was + added);
        }
        EXPECT_EQ(stored(), before_);
    }

    QStringList before_;
};

}  // namespace

// A name is the stored one whatever blanks or format characters stand at its ends, in the
// file or in the table (older files hold names with them): every lookup of the row check
// finds the stored row by the trimmed text on both sides, a unique name so trimmed is
// refused as a repeat and nothing is added, and a new name is stored trimmed.
TEST_F(NamesTest, StoredAndImportedNamesMeetByTheirTrimmedText) {
    QList<TextEnd> ends = TextEnds();
    ends.prepend({"nothing", QString()});
    for (const TextEnd& end : std::as_const(ends)) {
        for (const char* where : {"before", "after", "on both sides"}) {
            SCOPED_TRACE(std::string(end.name) + " " + where);
            const QString w = QString::fromLatin1(where);
            expectWays(
                [&](const char* text) {
                    const QString t = QString::fromUtf8(text);
                    if (w == QLatin1String("before")) return end.text + t;
                    if (w == QLatin1String("after")) return t + end.text;
                    return end.text + t + end.text;
                },
                false);
        }
    }
}

// Every character that shows nothing of its own (every White_Space character and Hangul
// filler in place of a name's blanks, every other Default_Ignorable_Code_Point between its
// letters, each at its ends too), one per row of one file: a lookup finds the stored row,
// a repeat of a stored unique name is refused, and a new name comes in once, its copies
// in the rows after it refused as its twins. A character that changes the direction of
// writing refuses its row.
TEST_F(NamesTest, NoUnseenCharacterMakesATwinOfAName) {
    const QList<TextInside>& all = UnseenCharacters();
    const struct {
        const char* name;
        DirectoryKind kind;
        QStringList row;     // the names in it carry the character
        QList<int> carried;  // the columns whose names carry it
        bool good;           // a row without a direction mark comes in
        const char* read;    // the rows of the table afterwards, as names meet
        QStringList stored;
    } ways[] = {
        {"students into a stored group",
         kKindStudents,
         {"Ершов", "Егор", "", "П 11", "", "", ""},
         {0, 1, 3},
         true,
         "SELECT DISTINCT IDG FROM SPSTUD",
         {"5"}},
        {"a load of stored teacher, group and subject",
         kKindNagr,
         {"Орлова О.О.", "П 12", "", "Русский язык", "36", "", "", ""},
         {0, 1, 3},
         true,
         "SELECT DISTINCT IDP || '|' || IDG || '|' || IDD FROM SPNAGR",
         {"4|6|8"}},
        {"a stored teacher",
         kKindTeachers,
         {"", "Синицына Е.Е.", ""},
         {1},
         false,
         "SELECT FAMIO FROM SPPREP",
         {"синицына е.е.", "орлова о.о."}},
        {"a stored subject",
         kKindSubjects,
         {"", "Русский язык", ""},
         {1},
         false,
         "SELECT NAIM FROM SPPRED",
         {"русский язык", "физика"}},
        {"new groups of a stored speciality by code and name",
         kKindGroups,
         {"09.02.07 Программирование", "2", "Г-%1", "", ""},
         {0},
         true,
         "SELECT DISTINCT IDO FROM SPGRUP",
         {"7"}},
        {"a stored group of the speciality",
         kKindGroups,
         {"09.02.07 Программирование", "3", "П 11", "", ""},
         {0, 2},
         false,
         "SELECT NAIM FROM SPGRUP",
         {"п 11", "п 12"}},
        {"a new teacher and its twins",
         kKindTeachers,
         {"", "Новикова Н.Н.", ""},
         {1},
         false,
         "SELECT FAMIO FROM SPPREP",
         {"синицына е.е.", "орлова о.о.", "новикова н.н."}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QList<QStringList> rows;
        QList<bool> good;
        const bool firstPlain = QByteArray(way.name).contains("new");
        if (firstPlain) {
            rows << way.row;
            good << true;
        }
        for (const TextInside& inside : all) {
            QStringList row = way.row;
            for (const int c : way.carried) row[c] = WithInside(inside, row.at(c));
            for (QString& cell : row)
                if (cell.contains(QLatin1String("%1"))) cell = cell.arg(rows.size());
            rows << row;
            good << (way.good && !ChangesDirection(inside));
        }
        const ImportRunResult check = run(way.kind, rows, true);
        ASSERT_FALSE(check.failed) << check.error.description.toStdString();
        Transaction undo(gDatabase.get());
        const ImportRunResult import = run(way.kind, rows, false);
        ASSERT_FALSE(import.failed) << import.error.description.toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows.at(i).join(QLatin1Char('|')).toStdString());
            // The check alone judges each row by the stored rows, not by the rows
            // before it in the file.
            if (!firstPlain) {
                EXPECT_EQ(check.good.value(i), good.at(i));
            }
            EXPECT_EQ(import.good.value(i), good.at(i));
        }
        QStringList read;
        for (const QString& t : texts(way.read)) read << NameKey(t);
        EXPECT_EQ(read, way.stored);
    }
    EXPECT_EQ(stored(), before_);
}

// Another kind of blank, or a character that shows nothing between letters, inside a name
// (and at its ends): the rows meet the stored ones as the plain names do, and a new name
// is stored as the file writes it, trimmed at its ends. Numbers stay numbers.
TEST_F(NamesTest, StoredAndImportedNamesMeetWhateverUnseenCharactersTheyCarry) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (const TextInside& inside : TextInsides()) {
        SCOPED_TRACE(inside.name);
        expectWays(
            [&](const char* text) {
                const QString t = QString::fromUtf8(text);
                return digits.match(t).hasMatch() ? t : WithInside(inside, t);
            },
            true);
    }
}
