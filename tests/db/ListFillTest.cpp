/*
 * Checks how FillList fills combo boxes and list widgets, how FillGroupListView fills a two-column
 * tree, and what GetSprQuery reports for a list code, all addressed by ListCode number. Each
 * fixture test opens an empty database, creates the directory tables with the fields added later
 * and sets gSubgroupCount to 9. fillDirectories then stores names whose Russian order, ignoring
 * case, differs from both input order and code-point order. Fixed lists need no database, while
 * directory lists come from their tables in Russian order with the row key as item data. The
 * sample test compares every list with its table, row by row.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QListWidget>
#include <QSet>
#include <QSignalSpy>
#include <QTreeWidget>

#include "db/ListFill.h"
#include "db/Schema.h"
#include "db/SharedState.h"
#include "support/DbFixture.h"

namespace {

// The cases go by the codes' numbers, those without a list among them.
ListCode Code(int number) { return static_cast<ListCode>(number); }

using Entries = QList<QPair<QString, int>>;

// Each item's text is paired with its data as an int. Every combo item must carry data, so a fixed
// list whose items all hold 0 still shows a valid 0.
Entries entriesOf(const QComboBox& combo) {
    Entries out;
    for (int i = 0; i < combo.count(); ++i) {
        EXPECT_TRUE(combo.itemData(i).isValid()) << i;
        out.append({combo.itemText(i), combo.itemData(i).toInt()});
    }
    return out;
}

// List items keep their key under Qt::UserRole. An item without one would read here as 0,
// unchecked.
Entries entriesOf(const QListWidget& list) {
    Entries out;
    for (int i = 0; i < list.count(); ++i)
        out.append({list.item(i)->text(), list.item(i)->data(Qt::UserRole).toInt()});
    return out;
}

// The tree shows the text in column 0 and the key, as text, in column 1, which must parse as an
// integer.
Entries rowsOf(const QTreeWidget& view) {
    Entries out;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        bool ok = false;
        const int key = view.topLevelItem(i)->text(1).toInt(&ok);
        EXPECT_TRUE(ok) << view.topLevelItem(i)->text(1).toStdString();
        out.append({view.topLevelItem(i)->text(0), key});
    }
    return out;
}

std::string show(const Entries& e) {
    std::string s;
    for (const auto& p : e)
        s += "[" + p.first.toStdString() + "|" + std::to_string(p.second) + "] ";
    return s;
}

// Every table a list code reads, with the fields later versions added, whatever the
// structure check adds by now.
void ensureTable(const char* name) {
    // The table is created from its schema definition only when missing. Then each field that
    // AddedFields or ExtraFields lists for it (table name matched ignoring case) is added if the
    // table lacks it.
    const QString table = QString::fromUtf8(name);
    if (!gDatabase->tableExists(table)) {
        const TableDef* def = FindTableDef(table);
        ASSERT_NE(def, nullptr) << name;
        ASSERT_TRUE(gDatabase->execute(CreateTableSql(*def))) << name;
    }
    for (const QList<AddedFieldsDef>* list : {&AddedFields(), &ExtraFields()}) {
        for (const AddedFieldsDef& added : *list) {
            if (added.table.compare(table, Qt::CaseInsensitive) != 0) continue;
            for (const FieldDef& f : added.fields) {
                FieldInfo info;
                if (!gDatabase->fieldInfo(table, f.name, &info)) {
                    ASSERT_TRUE(gDatabase->execute(AddColumnSql(table, f))) << name;
                }
            }
        }
    }
    gDatabase->invalidateStructure();
}

void insert(const char* sql, const QVariantList& params) {
    ASSERT_TRUE(gDatabase->execute(QString::fromUtf8(sql), params))
        << sql << " " << gDatabase->lastError().description.toStdString();
}

// A default QVariant, bound as SQL NULL.
const QVariant kNull;

class ListFillTest : public testing::Test {
protected:
    void SetUp() override {
        OpenEmptyDatabase();
        ASSERT_TRUE(gDatabase);
        for (const char* t : {"SPPREP", "SPGRUP", "SPKAUD", "SPAUD", "SPOTD", "SPKAF", "MONTH",
                              "SPPRED", "SPTIPZ", "SPTIPG", "SPRASP", "SPVID", "SPSTUD", "SPBALL"})
            ensureTable(t);
        // Nine subgroups make code 10 list ten entries, 0 to 9.
        gSubgroupCount = 9;
    }
    void TearDown() override { ResetSharedState(); }

    // A small college: names chosen so that the Russian order without regard to case
    // differs from the order of input and from plain code-point order.
    void fillDirectories() {
        // Code-point order would put Ё first and the lower-case а last. Russian order ignoring
        // case gives абрамова, Борисов, Ёлкин, Яковлев.
        insert("INSERT INTO SPPREP (IDP, FAMIO) VALUES (?, ?), (?, ?), (?, ?), (?, ?)",
               {1, "Яковлев Я.Я.", 2, "абрамова А.А.", 3, "Ёлкин Е.Е.", 4, "Борисов Б.Б."});
        // The second department has no name, so code 7 shows its code followed by two blanks and
        // code 9 shows an empty text.
        insert("INSERT INTO SPOTD (IDO, SOKR, KOD, NAIM) VALUES (?, ?, ?, ?), (?, ?, ?, ?)",
               {1, "ПР", "09.02.07", "Программирование", 2, "БУ", "38.02.01", kNull});
        insert("INSERT INTO SPGRUP (IDG, IDO, NAIM) VALUES (?, 1, ?), (?, 1, ?), (?, 2, ?)",
               {7, "ПР-21", 3, "бу-11", 5, "ПР-11"});
        insert("INSERT INTO SPKAUD (IDA, KAUDI, MEMO) VALUES (?, ?, ?), (?, ?, ?)",
               {4, "12", kNull, 9, "101", "компьютерный класс"});
        insert("INSERT INTO SPAUD (IDT, NAIM) VALUES (?, ?), (?, ?)",
               {2, "Лекционная", 1, "Лаборатория"});
        insert("INSERT INTO SPKAF (IDK, NAIM) VALUES (?, ?), (?, ?)",
               {1, "Экономики", 2, "Информатики"});
        insert("INSERT INTO SPPRED (IDD, NAIM) VALUES (?, ?), (?, ?), (?, ?)",
               {1, "Физика", 2, "математика", 3, kNull});
        insert("INSERT INTO SPTIPZ (IDZ, NAIM) VALUES (?, ?), (?, ?)",
               {1, "Практика", 2, "Лекция"});
        insert("INSERT INTO SPTIPG (IDF, NAIM) VALUES (?, ?), (?, ?)", {1, "Очная", 2, "Заочная"});
        // Schedule 1, with DEY -1, shows a star after its key, its dates as MM/dd/yy and the memo.
        // Schedule 2, with DEY 0 and no dates, shows only its key, a dot and a lone dash.
        insert(
            "INSERT INTO SPRASP (IDR, DEY, DAT1, DAT2, MEMO) VALUES (?, ?, ?, ?, ?), (?, ?, ?, ?, "
            "?)",
            {2, 0, kNull, kNull, kNull, 1, -1, QDate(2024, 9, 1), QDate(2024, 12, 31), "осень"});
        insert("INSERT INTO SPVID (IDV, NAIM) VALUES (?, ?), (?, ?)", {1, "Бюджет", 2, "Договор"});
        insert("INSERT INTO SPBALL (IDB, OCEN, NAIMOC) VALUES (?, ?, ?), (?, ?, ?)",
               {1, 5, "отлично", 2, 2, "неудовлетворительно"});
        // Alekseev has an order text in prikazOtch and is left out of code 22, while Ivanov's
        // empty text keeps him in. His missing first name leaves two blanks, so he sorts before
        // the other Ivanov.
        insert(
            "INSERT INTO SPSTUD (ID, IDG, FAM, IM, OTCH, prikazOtch) VALUES "
            "(?, 7, ?, ?, ?, ?), (?, 7, ?, ?, ?, ?), (?, 7, ?, ?, ?, ?), (?, 7, ?, ?, ?, ?)",
            {1, "Сидоров",  " Олег ", kNull,       kNull,                 //
             2, "Иванов",   kNull,    "Петрович",  "",                    //
             3, "Алексеев", "Пётр",   "Ильич",     "№ 12 от 01.02.2024",  //
             4, "Иванов",   "Андрей", "Сергеевич", kNull});
        // MONTH is filled only when empty, with keys given out of input order, so the tree of code
        // 6 shows the rows ordered by MN.
        if (gDatabase->scalar(QStringLiteral("SELECT count(*) FROM MONTH")).toInt() == 0)
            insert("INSERT INTO MONTH (MN, NAIM) VALUES (2, 'Февраль'), (1, 'Январь')", {});
    }
};

}  // namespace

// Months, subgroups, roles and code 27 carry each item's position as data, and the other fixed
// lists carry 0. The item added before the fill is gone because nothing is kept. Code 25's texts
// name the year three before the current one.
TEST_F(ListFillTest, FixedListsHoldTheirTextsAndPositions) {
    const QString year = QString::number(QDate::currentDate().year() - 3);
    const struct {
        int code;
        Entries expected;
    } cases[] = {
        {6,
         {{"Январь", 0},
          {"Февраль", 1},
          {"Март", 2},
          {"Апрель", 3},
          {"Май", 4},
          {"Июнь", 5},
          {"Июль", 6},
          {"Август", 7},
          {"Сентябрь", 8},
          {"Октябрь", 9},
          {"Ноябрь", 10},
          {"Декабрь", 11}}},
        {10,
         {{"0 (группа полностью)", 0},
          {"1 п/г", 1},
          {"2 п/г", 2},
          {"3 п/г", 3},
          {"4 п/г", 4},
          {"5 п/г", 5},
          {"6 п/г", 6},
          {"7 п/г", 7},
          {"8 п/г", 8},
          {"9 п/г", 9}}},
        {16, {{"Администратор", 0}, {"Диспетчер", 1}, {"Пользователь", 2}}},
        {19, {{"Мужской", 0}, {"Женский", 0}}},
        {24, {{"прошел", 0}, {"прошла", 0}, {"не предусмотрены", 0}}},
        {25,
         {{"Аттестат об основном общем образовании, выданный в " + year + " году", 0},
          {"Аттестат о среднем (полном) общем образовании, выданный в " + year + " году", 0},
          {"Диплом о начальном профессиональном образовании, выданный в " + year + " году", 0},
          {"Диплом о среднем профессиональном образовании, выданный в " + year + " году", 0}}},
        {26,
         {{"очная форма", 0},
          {"очно-заочная (вечерняя) форма", 0},
          {"заочная форма", 0},
          {"экстернат", 0}}},
        {27, {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}}},
    };
    for (const auto& c : cases) {
        QComboBox combo;
        combo.addItem(QStringLiteral("прежний"), 77);
        FillList(&combo, Code(c.code), false);
        EXPECT_EQ(entriesOf(combo), c.expected)
            << "code " << c.code << ": " << show(entriesOf(combo));

        QListWidget list;
        FillList(&list, Code(c.code), false);
        EXPECT_EQ(entriesOf(list), c.expected) << "code " << c.code;
    }
}

TEST_F(ListFillTest, SubgroupsFollowTheSubgroupCount) {
    gSubgroupCount = 2;
    QComboBox combo;
    FillList(&combo, Code(10), false);
    EXPECT_EQ(entriesOf(combo), (Entries{{"0 (группа полностью)", 0}, {"1 п/г", 1}, {"2 п/г", 2}}));
}

// With keep set, the items already there stay first and the new ones follow: one kept item plus
// ten subgroups makes 11. The list's current row stays on its kept item.
TEST_F(ListFillTest, KeptItemsStayAheadOfTheNewOnes) {
    QComboBox combo;
    combo.addItem(QStringLiteral("Все подгруппы"), 255);
    FillList(&combo, Code(10), true);
    ASSERT_EQ(combo.count(), 11);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Все подгруппы"));
    EXPECT_EQ(combo.itemData(0).toInt(), 255);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("0 (группа полностью)"));
    EXPECT_EQ(combo.itemData(10).toInt(), 9);

    QListWidget list;
    list.addItem(QStringLiteral("Все предметы"));
    list.item(0)->setData(Qt::UserRole, -1);
    list.setCurrentRow(0);
    fillDirectories();
    FillList(&list, Code(8), true);
    EXPECT_EQ(entriesOf(list),
              (Entries{{"Все предметы", -1}, {"", 3}, {"математика", 2}, {"Физика", 1}}));
    EXPECT_EQ(list.currentRow(), 0);
}

// Qt would make the first item current and say so; our lists start with nothing chosen.
TEST_F(ListFillTest, FilledComboStartsWithNothingChosenAndSaysNothing) {
    fillDirectories();
    for (bool editable : {false, true}) {
        QComboBox combo;
        combo.setEditable(editable);
        combo.addItem(QStringLiteral("прежний"));
        combo.setCurrentIndex(0);
        QSignalSpy index(&combo, &QComboBox::currentIndexChanged);
        QSignalSpy text(&combo, &QComboBox::currentTextChanged);
        // One directory code and two fixed codes are filled in turn, and each fill ends with no
        // current item and empty text, editable or not. The spies must count zero across all
        // fills, the kept one included.
        for (int code : {1, 6, 10}) {
            FillList(&combo, Code(code), false);
            EXPECT_EQ(combo.currentIndex(), -1) << code;
            EXPECT_EQ(combo.currentText(), QString()) << code;
        }
        FillList(&combo, Code(1), true);
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_EQ(index.count(), 0);
        EXPECT_EQ(text.count(), 0);
    }
}

// Code 7 orders by department name, so the nameless 38.02.01 comes first. Code 9 orders by code,
// so 09.02.07 leads. Code 8's NULL subject name sorts first as an empty text.
TEST_F(ListFillTest, DirectoryListsInRussianOrderWithTheirKeys) {
    fillDirectories();
    const struct {
        int code;
        Entries expected;
    } cases[] = {
        {0, {{"абрамова А.А.", 2}, {"Борисов Б.Б.", 4}, {"Ёлкин Е.Е.", 3}, {"Яковлев Я.Я.", 1}}},
        {1, {{"бу-11", 3}, {"ПР-11", 5}, {"ПР-21", 7}}},
        // Room numbers are texts: "101" comes before "12"; a missing note leaves the blanks.
        {2, {{"101  компьютерный класс", 9}, {"12  ", 4}}},
        {3, {{"Лаборатория", 1}, {"Лекционная", 2}}},
        {4, {{"БУ", 2}, {"ПР", 1}}},
        {5, {{"Информатики", 2}, {"Экономики", 1}}},
        {7, {{"38.02.01  ", 2}, {"09.02.07  Программирование", 1}}},
        {8, {{"", 3}, {"математика", 2}, {"Физика", 1}}},
        {9, {{"Программирование", 1}, {"", 2}}},
        {17, {{"Лекция", 2}, {"Практика", 1}}},
        {18, {{"Заочная", 2}, {"Очная", 1}}},
        {20, {{"1*. 09/01/24-12/31/24 осень", 1}, {"2. - ", 2}}},
        {21, {{"Бюджет", 1}, {"Договор", 2}}},
        // Expelled students stay out; blanks around and between the parts as joined.
        {22, {{"Иванов  Петрович", 2}, {"Иванов Андрей Сергеевич", 4}, {"Сидоров Олег", 1}}},
        {23, {{"неудовлетворительно", 2}, {"отлично", 1}}},
    };
    // Each case goes through the combo, the list widget and the tree, and all three must show the
    // same texts and keys.
    for (const auto& c : cases) {
        QComboBox combo;
        FillList(&combo, Code(c.code), false);
        EXPECT_EQ(entriesOf(combo), c.expected)
            << "code " << c.code << ": " << show(entriesOf(combo));

        QListWidget list;
        FillList(&list, Code(c.code), false);
        EXPECT_EQ(entriesOf(list), c.expected) << "code " << c.code;

        QTreeWidget view;
        view.setColumnCount(2);
        FillGroupListView(&view, Code(c.code));
        EXPECT_EQ(rowsOf(view), c.expected) << "code " << c.code << ": " << show(rowsOf(view));
    }
}

// Dropping SPKAF makes code 5's query fail, and the other codes have no list at all. With keep
// set, the combo's own item stays; without it the item is cleared, so a failing code still empties
// the list.
TEST_F(ListFillTest, CodesWithoutAListAndFailingQueriesAddNothing) {
    fillDirectories();
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("DROP TABLE SPKAF")));
    for (int code : {5, 11, 12, 13, 14, 15, 28, 255, -1}) {
        QComboBox combo;
        combo.addItem(QStringLiteral("свой"), 1);
        FillList(&combo, Code(code), true);
        EXPECT_EQ(combo.count(), 1) << code;
        FillList(&combo, Code(code), false);
        EXPECT_EQ(combo.count(), 0) << code;
    }
    // The tree builds none of the fixed lists 16, 19 and 24 to 27 that FillList fills.
    for (int code : {5, 11, 12, 13, 14, 15, 16, 19, 24, 25, 26, 27, -1}) {
        QTreeWidget view;
        FillGroupListView(&view, Code(code));
        EXPECT_EQ(view.topLevelItemCount(), 0) << code;
    }
}

// Without fillDirectories every directory table is empty, and a fill without keep still clears the
// old item.
TEST_F(ListFillTest, EmptyDirectoryEmptiesTheList) {
    QComboBox combo;
    combo.addItem(QStringLiteral("старое"), 5);
    FillList(&combo, Code(0), false);
    EXPECT_EQ(combo.count(), 0);
    FillList(&combo, Code(8), true);
    EXPECT_EQ(combo.count(), 0);
}

// With no database open, the directory code adds nothing, while the twelve months come without
// one.
TEST_F(ListFillTest, NoDatabaseAddsNothing) {
    CloseTestDatabase();
    QComboBox combo;
    FillList(&combo, Code(1), false);
    EXPECT_EQ(combo.count(), 0);
    FillList(&combo, Code(6), false);
    EXPECT_EQ(combo.count(), 12);
}

// The tree is not cleared, so two fills give the ten subgroups twice. Its subgroups show the bare
// number rather than the п/г text, and its months come from MONTH with MN as key, starting with
// Январь 1.
TEST_F(ListFillTest, GroupListViewAppendsWithoutClearing) {
    fillDirectories();
    QTreeWidget view;
    view.setColumnCount(2);
    FillGroupListView(&view, Code(10));
    FillGroupListView(&view, Code(10));
    ASSERT_EQ(view.topLevelItemCount(), 20);
    const Entries once = {{"0 (группа полностью)", 0},
                          {"1", 1},
                          {"2", 2},
                          {"3", 3},
                          {"4", 4},
                          {"5", 5},
                          {"6", 6},
                          {"7", 7},
                          {"8", 8},
                          {"9", 9}};
    EXPECT_EQ(rowsOf(view), once + once);

    QTreeWidget months;
    FillGroupListView(&months, Code(6));
    EXPECT_EQ(rowsOf(months).mid(0, 2), (Entries{{"Январь", 1}, {"Февраль", 2}}));
}

// Part 1 gives the key field and part 2 the display field, in the case the code returns them,
// while part 0 gives the query itself. Fixed lists 10, 16 and 19 give an empty text, as does part
// 7, while codes 24, 27 and -1 give no value at all.
TEST_F(ListFillTest, QueryKeyAndDisplayByCode) {
    const struct {
        int code;
        int part;
        QVariant expected;
    } cases[] = {
        {5, 2, QStringLiteral("NAIM")},
        {5, 1, QStringLiteral("IDK")},
        {1, 1, QStringLiteral("IDG")},
        {1, 2, QStringLiteral("GRP")},
        {8, 1, QStringLiteral("idd")},
        {6, 1, QStringLiteral("mn")},
        {22, 2, QStringLiteral("NAIM")},
        {20, 2, QStringLiteral("PRO")},
        {23, 1, QStringLiteral("IDB")},
        {10, 0, QStringLiteral("")},
        {16, 1, QStringLiteral("")},
        {19, 2, QStringLiteral("")},
        {3, 7, QStringLiteral("")},
        {30, 7, QStringLiteral("")},
        {24, 0, QVariant()},
        {27, 1, QVariant()},
        {-1, 0, QVariant()},
    };
    for (const auto& c : cases) {
        const QVariant got = GetSprQuery(Code(c.code), c.part);
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.code << "/" << c.part;
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.code << "/" << c.part;
    }
    EXPECT_TRUE(GetSprQuery(Code(0), 0).toString().startsWith(QStringLiteral("SELECT SPPREP.*")));
}

// The sample college: every row of the directory once, in Russian order of the
// ordering field, each item showing its own row.
TEST(ListFillSample, DirectoryListsMatchTheSampleRows) {
    // Runs on the sample college database, so every table checked must hold at least one row.
    OpenSampleDatabase();
    ASSERT_TRUE(gDatabase);
    const struct {
        int code;
        const char* table;
        const char* key;
        const char* order;
        const char* display;
    } cases[] = {
        {0, "SPPREP", "IDP", "FAMIO", "FAMIO"},
        {1, "SPGRUP", "IDG", "NAIM", "NAIM"},
        {4, "SPOTD", "IDO", "SOKR", "SOKR"},
        {7, "SPOTD", "IDO", "NAIM", "coalesce(KOD, '') || '  ' || coalesce(NAIM, '')"},
        {8, "SPPRED", "IDD", "NAIM", "NAIM"},
        {9, "SPOTD", "IDO", "KOD", "NAIM"},
    };
    for (const auto& c : cases) {
        QComboBox combo;
        FillList(&combo, Code(c.code), false);
        const QString table = QString::fromUtf8(c.table);
        const int rows = gDatabase->scalar("SELECT count(*) FROM " + table).toInt();
        ASSERT_GT(rows, 0) << c.table;
        ASSERT_EQ(combo.count(), rows) << c.code;

        QSet<int> keys;
        QString previous;
        for (int i = 0; i < combo.count(); ++i) {
            const int key = combo.itemData(i).toInt();
            keys.insert(key);
            // The ordering value and the display value are read from the item's row by its key.
            // The text must match the display value, and each ordering value must not sort before
            // the one of the item above.
            const QString where = QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
                                  QString::fromUtf8(c.key) + QStringLiteral("=?");
            const QString order =
                gDatabase->scalar("SELECT " + QString::fromUtf8(c.order) + where, {key}).toString();
            const QString shown =
                gDatabase->scalar("SELECT " + QString::fromUtf8(c.display) + where, {key})
                    .toString();
            EXPECT_EQ(combo.itemText(i), shown) << c.code << " key " << key;
            if (i > 0) {
                EXPECT_LE(CompareRussian(previous, order), 0) << c.code << " at " << i;
            }
            previous = order;
        }
        // The number of distinct keys must equal the number of rows, so no row is shown twice and
        // none is left out.
        EXPECT_EQ(keys.size(), rows) << c.code;
    }
    CloseTestDatabase();
}
