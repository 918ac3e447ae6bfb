/*
 * Checks the list-view helpers on a plain QTreeWidget: column setup, width fitting in twips, and
 * sorting that writes a key for each row into column 0 before ordering the rows. The helpers fill
 * and named build rows whose column 0 holds the placeholder key "ключ", column 1 the value sorted,
 * column 2 an optional totals marker and column 3 a name that tells rows apart after a sort;
 * column reads one column back for comparison. The width and unit checks assume 96 logical dpi, so
 * 15 pixels are 225 twips and one pixel is 15 twips.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTreeWidget>

#include "platform/ListView.h"
#include "platform/Units.h"

namespace {

// A list with a key column and the given cells in column 1 (and, when given, a
// marker in column 2 for totals and a row name in column 3).
struct Row {
    Row(const QString& c, const QString& n, const QString& m = QString())
        : cell(c), name(n), marker(m) {}
    QString cell;
    QString name;
    QString marker;
};

// Setup clears any rows, so each call starts an empty four-column list whose column 0 holds the
// placeholder key that a sort overwrites.
void fill(QTreeWidget& list, const QList<Row>& rows) {
    SetupListViewColumns(&list, {"", "Значение", "Итог", "Имя"}, {0, 0, 0, 0});
    for (const Row& r : rows)
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{"ключ", r.cell, r.marker, r.name}));
}

QStringList column(const QTreeWidget& list, int c) {
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(c);
    return out;
}

QList<Row> named(const QStringList& cells) {
    QList<Row> rows;
    // The row name is the index as text, so rows with equal cells can still be told apart after a
    // sort.
    for (int i = 0; i < cells.size(); ++i) rows.append({cells[i], QString::number(i)});
    return rows;
}

}  // namespace

TEST(ListViewColumns, SetupReplacesColumnsAndRows) {
    QTreeWidget list;
    list.setSortingEnabled(true);
    SetupListViewColumns(&list, {"a", "b", "c", "d", "e", "f"}, {0, 0, 0, 0, 0, 0});
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{"x"}));

    // A QVariantList among the captions opens one column per entry, so four entries give five
    // columns; the alignment codes map 0 to left, 1 to right and 2 to centre, and a group takes
    // one code per column.
    SetupListViewColumns(&list, {"", "Дата", "№ урока", QVariantList{"Всего", "Уваж."}},
                         {0, 2, 1, QVariantList{1, 0}});
    EXPECT_EQ(list.topLevelItemCount(), 0);
    ASSERT_EQ(list.columnCount(), 5);
    const QStringList captions = {"", "Дата", "№ урока", "Всего", "Уваж."};
    const QList<Qt::Alignment> aligns = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                         Qt::AlignRight, Qt::AlignLeft};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(list.headerItem()->text(c), captions[c]) << c;
        EXPECT_EQ(Qt::Alignment(list.headerItem()->textAlignment(c)) & Qt::AlignHorizontal_Mask,
                  aligns[c])
            << c;
        // Each column starts 10 twips wide, whatever its alignment.
        EXPECT_EQ(list.columnWidth(c), TwipsToPixels(10, &list)) << c;
    }
    // Setup turns Qt's own sorting off and leaves the last section unstretched, while the header
    // stays clickable.
    EXPECT_FALSE(list.isSortingEnabled());
    EXPECT_FALSE(list.header()->stretchLastSection());
    EXPECT_TRUE(list.header()->sectionsClickable());
}

TEST(ListViewColumns, FitGivesFractionsOfTheWidthAndMinimums) {
    QTreeWidget list;
    ASSERT_EQ(list.logicalDpiX(), 96);  // 15 twips per pixel
    SetupListViewColumns(&list, {"", "1", "2", "3", "4", "5", "6"}, {});
    list.resize(640, 200);  // 9600 twips
    list.hide();
    // Each width is the list's width in twips divided by the column's divisor, raised to the
    // minimum and rounded to pixels: 9600 / 6 = 1600 twips, 106.7 pixels, shown as 107. A width of
    // 0 hides the column, as with column 0's divisor 0 and minimum 0, and the list itself ends up
    // shown.
    FitListViewColumns(&list, {0, 8, 10, 5, 6, 10, 4}, {0, 100, 100, 100, 100, 100, 100});
    // 0, 1200, 960, 1920, 1600, 960 and 2400 twips.
    const QList<int> widths = {0, 80, 64, 128, 107, 64, 160};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(list.columnWidth(c), widths[c]) << c;
    EXPECT_TRUE(list.isColumnHidden(0));
    EXPECT_FALSE(list.isHidden());

    // A 0 divisor gives the minimum; a narrow list gives every column its minimum.
    list.resize(20, 200);
    // At 20 pixels the list is 300 twips: column 2 gets 300 / 4 = 75 twips, below its 600 minimum,
    // so 600 twips or 40 pixels; column 1's divisor of 0 gives its 100-twip minimum, rounded to 7
    // pixels.
    FitListViewColumns(&list, {0, 0, 4, 10}, {0, 100, 600, 30});
    EXPECT_TRUE(list.isColumnHidden(0));
    EXPECT_EQ(list.columnWidth(1), 7);
    EXPECT_EQ(list.columnWidth(2), 40);
    EXPECT_EQ(list.columnWidth(3), 2);
    EXPECT_EQ(list.columnWidth(4), 107);  // beyond the arrays: kept

    // A column that gets a width again is shown again; a group takes its own widths.
    list.resize(640, 200);
    // The group in entry 1 spreads over columns 1 and 2, so entry 2's divisor 10 lands on column
    // 3.
    FitListViewColumns(&list, {4, QVariantList{8, 0}, 10}, {0, QVariantList{0, 0}, 0});
    EXPECT_FALSE(list.isColumnHidden(0));
    EXPECT_EQ(list.columnWidth(0), 160);
    EXPECT_EQ(list.columnWidth(1), 80);
    EXPECT_TRUE(list.isColumnHidden(2));
    EXPECT_EQ(list.columnWidth(3), 64);
}

TEST(ListViewSort, OrdersEachKindOfValue) {
    const struct {
        const char* what;
        int kind;
        QStringList cells;
        QStringList ascending;  // the cells in sorted order
    } cases[] = {
        {"text: Russian alphabet, case ignored",
         kSortText,
         {"яблоко", "Жук", "арбуз", "Елка", "Банан", "ель"},
         {"арбуз", "Банан", "Елка", "ель", "Жук", "яблоко"}},
        {"number: by value, blank as 0",
         kSortNumber,
         {"10", "-5", "", "7", "2,5", "100", "0.5"},
         {"-5", "", "0.5", "2,5", "7", "10", "100"}},
        {"date: by day, week rows after every date",
         kSortDate,
         {"01.02.2024", "Неделя 5", "15.01.2024", "2023-12-31", "01.02.2023"},
         {"01.02.2023", "2023-12-31", "15.01.2024", "01.02.2024", "Неделя 5"}},
        {"weekday: in week order",
         kSortWeekday,
         {"Вс", "Ср", "Пн", "Сб", "Вт", "Пт", "Чт"},
         {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}},
    };
    for (const auto& c : cases) {
        QTreeWidget list;
        fill(list, named(c.cells));
        // Sort columns count from 1: 2 orders the rows by the cells in tree column 1, through the
        // keys written to column 0.
        SortListViewByColumn(&list, 2, false, c.kind);
        EXPECT_EQ(column(list, 1), c.ascending) << c.what;

        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        // These cases have no equal keys, so the descending order is the exact reverse of the
        // ascending one.
        SortListViewByColumn(&list, 2, true, c.kind);
        EXPECT_EQ(column(list, 1), descending) << c.what;
        EXPECT_FALSE(list.isSortingEnabled());
    }
}

TEST(ListViewSort, WritesTheKeysIntoTheKeyColumn) {
    QTreeWidget list;
    fill(list, named({"7", "", "-5", "abc"}));
    // Numbers are shifted by 100000000000 and written with 15 integer digits and 3 decimals: -5
    // becomes 99999999995, padded to 000099999999995.000, so text order matches numeric order, and
    // a blank cell is keyed as 0.
    SortListViewByColumn(&list, 2, false, kSortNumber);
    // A cell that is not a number keeps the key its row had ("ключ"), which sorts as text.
    EXPECT_EQ(column(list, 0), (QStringList{"000099999999995.000", "000100000000000.000",
                                            "000100000000007.000", "ключ"}));

    QTreeWidget days;
    fill(days, named({"Ср", "пн", "Пн"}));
    SortListViewByColumn(&days, 2, false, kSortWeekday);
    // Weekday names match by case, so "пн" is no weekday; its row keeps the placeholder key, which
    // sorts after "00" and "02".
    EXPECT_EQ(column(days, 0), (QStringList{"00", "02", "ключ"}));
    EXPECT_EQ(column(days, 1), (QStringList{"Пн", "Ср", "пн"}));

    QTreeWidget dates;
    fill(dates, named({"05.03.2024", "не дата"}));
    SortListViewByColumn(&dates, 2, false, kSortDate);
    // A date is keyed as yyyyMMdd; text that is no date is written into the key column as it
    // stands.
    EXPECT_EQ(column(dates, 0), (QStringList{"20240305", "не дата"}));
}

TEST(ListViewSort, EqualKeysKeepTheirOrderBothWays) {
    QTreeWidget list;
    fill(list, {{"б", "1"}, {"А", "2"}, {"а", "3"}, {"Б", "4"}, {"а", "5"}});
    SortListViewByColumn(&list, 2, false, kSortText);
    // Case is ignored, so "А" and "а" tie; ties keep their first order in both directions, so
    // descending is not ascending reversed: the б rows 1 and 4 come first, still in their original
    // order.
    EXPECT_EQ(column(list, 3), (QStringList{"2", "3", "5", "1", "4"}));
    SortListViewByColumn(&list, 2, true, kSortText);
    EXPECT_EQ(column(list, 3), (QStringList{"1", "4", "2", "3", "5"}));

    QTreeWidget numbers;
    fill(numbers, {{"2", "1"}, {"2.0", "2"}, {"1", "3"}, {"2,00", "4"}});
    SortListViewByColumn(&numbers, 2, false, kSortNumber);
    // 2, 2.0 and 2,00 are one value, so rows 1, 2 and 4 keep their order after row 3.
    EXPECT_EQ(column(numbers, 3), (QStringList{"3", "1", "2", "4"}));
}

TEST(ListViewSort, ColumnBelowOneChangesNothingAndOneReusesTheKeys) {
    QTreeWidget list;
    fill(list, named({"в", "а", "б"}));
    list.topLevelItem(0)->setText(0, "2");
    list.topLevelItem(1)->setText(0, "3");
    list.topLevelItem(2)->setText(0, "1");
    for (int c : {0, -1}) {
        SortListViewByColumn(&list, c, false, kSortText);
        EXPECT_EQ(column(list, 1), (QStringList{"в", "а", "б"}));
        EXPECT_EQ(column(list, 0), (QStringList{"2", "3", "1"}));
    }
    // Column 1 is the key column itself: its keys 2, 3 and 1 are sorted as they stand and are not
    // rewritten.
    SortListViewByColumn(&list, 1, false, kSortText);
    EXPECT_EQ(column(list, 1), (QStringList{"б", "в", "а"}));
    EXPECT_EQ(column(list, 0), (QStringList{"1", "2", "3"}));

    QTreeWidget empty;
    fill(empty, {});
    SortListViewByColumn(&empty, 2, true, kSortNumber);
    EXPECT_EQ(empty.topLevelItemCount(), 0);
}

TEST(ListViewSort, TotalsRowLastAscendingFirstDescending) {
    const struct {
        int kind;
        QList<Row> rows;
        QStringList ascendingNames;
    } cases[] = {
        // Latin text sorts after Cyrillic in Russian order; the totals row still goes last.
        {kSortText,
         {{"Яковлев", "я"}, {"", "итог", "ИТОГО:"}, {"Smith", "s"}, {"Абрамов", "а"}},
         {"а", "я", "s", "итог"}},
        {kSortNumber,
         {{"5", "5"}, {"99", "итог", "итого:"}, {"100000", "100000"}, {"", "0"}},
         {"0", "5", "100000", "итог"}},
        // Without the colon a row is ordinary.
        {kSortNumber,
         {{"5", "5"}, {"1", "почти", "ИТОГО"}, {"12", "12"}, {"3", "итог", "Итого:"}},
         {"почти", "5", "12", "итог"}},
        // A date column's week rows go beyond the totals row.
        {kSortDate,
         {{"Неделя 1", "неделя"}, {"", "итог", "ИТОГО:"}, {"01.09.2024", "сентябрь"}},
         {"сентябрь", "итог", "неделя"}},
        {kSortWeekday, {{"Вт", "вт"}, {"", "итог", "ИТОГО:"}, {"Пн", "пн"}}, {"пн", "вт", "итог"}},
    };
    for (const auto& c : cases) {
        QTreeWidget list;
        fill(list, c.rows);
        // The fifth argument names column 2, where fill puts the marker; a row marked "ИТОГО:" in
        // any case, colon included, stays last ascending and comes first descending, whatever its
        // cell holds.
        SortListViewByColumn(&list, 2, false, c.kind, 2);
        EXPECT_EQ(column(list, 3), c.ascendingNames) << c.kind;
        QStringList descending = c.ascendingNames;
        std::reverse(descending.begin(), descending.end());
        SortListViewByColumn(&list, 2, true, c.kind, 2);
        EXPECT_EQ(column(list, 3), descending) << c.kind;
    }

    // Without a totals column the marker means nothing.
    QTreeWidget list;
    fill(list, {{"5", "5"}, {"1", "итог", "ИТОГО:"}});
    // A totals column of 0 turns marking off, so the marked row sorts by its cell, 1, and comes
    // first.
    SortListViewByColumn(&list, 2, false, kSortNumber, 0);
    EXPECT_EQ(column(list, 3), (QStringList{"итог", "5"}));
}

TEST(ListViewSort, KeepsSelectionAndCurrentRowQuietly) {
    QTreeWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    fill(list, named({"в", "а", "г", "б"}));
    QTreeWidgetItem* current = list.topLevelItem(2);
    list.setCurrentItem(current);
    list.topLevelItem(0)->setSelected(true);
    QSignalSpy selection(&list, &QTreeWidget::itemSelectionChanged);
    QSignalSpy currentChanged(&list, &QTreeWidget::currentItemChanged);

    // The same item object stays current and the selected rows stay selected after the sort, and
    // no selection or current-item signal fires.
    SortListViewByColumn(&list, 2, false, kSortText);

    EXPECT_EQ(column(list, 1), (QStringList{"а", "б", "в", "г"}));
    EXPECT_EQ(list.currentItem(), current);
    QStringList selected;
    for (QTreeWidgetItem* item : list.selectedItems()) selected << item->text(1);
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"в", "г"}));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(currentChanged.count(), 0);
}

TEST(Units, TwipsPixelsAndColours) {
    QTreeWidget w;
    ASSERT_EQ(w.logicalDpiX(), 96);
    // 1440 twips make an inch, which is 96 pixels at 96 dpi.
    EXPECT_EQ(TwipsToPixels(1440, &w), 96);
    EXPECT_EQ(TwipsToPixels(15, &w), 1);
    EXPECT_DOUBLE_EQ(PixelsToTwips(640, &w), 9600);
    // A VB colour keeps red in the low byte and blue in the third, so 0x00C08040 reads as red
    // 0x40, green 0x80 and blue 0xC0.
    EXPECT_EQ(ColorFromVb(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromVb(16711680), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromVb(0x00C08040), QColor(0x40, 0x80, 0xC0));
}
