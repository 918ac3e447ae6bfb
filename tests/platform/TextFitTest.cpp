// Texts that may not fit: the widths of boxes sharing a row, and the tooltips and "…"
// of lists and combos.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "platform/ListView.h"
#include "platform/TextFit.h"
#include "support/CutTexts.h"
#include "support/TestSupport.h"

namespace {

struct CapCase {
    const char* what;
    int room;
    QList<int> floors, wants, widths;
};

}  // namespace

// Short texts stay whole; only the longest are cut, all to one width, and the row fills
// its room exactly.
TEST(TextFit, TheLongestTextsAreCutToOneWidth) {
    const CapCase cases[] = {
        {"everything fits", 500, {50, 50, 50}, {100, 120, 80}, {100, 120, 80}},
        {"one long text", 400, {50, 50, 50}, {90, 90, 600}, {90, 90, 220}},
        {"two long texts share the cut", 400, {50, 50, 50}, {80, 500, 600}, {80, 160, 160}},
        {"a hidden column counts nothing", 300, {0, 50, 50}, {900, 80, 400}, {0, 80, 220}},
        {"no column below its floor", 100, {60, 60}, {200, 300}, {60, 60}},
        {"a want below its floor", 300, {120, 50}, {10, 900}, {120, 180}},
        {"pixels left by the cap", 301, {10, 10, 10}, {500, 500, 500}, {101, 100, 100}},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CapWidthsToRoom(c.room, c.floors, c.wants), c.widths);
    }
    EXPECT_EQ(WidthCap(400, {50, 50, 50}, {90, 90, 600}), 220);
    EXPECT_EQ(CappedWidth(900, 300, 50), 300);
    EXPECT_EQ(CappedWidth(20, 300, 50), 50);
}

// A list narrower than its texts keeps the short ones whole: the names of a students
// list are not cut for a long address beside them.
TEST(TextFit, AListNarrowerThanItsTextsCutsOnlyTheLongest) {
    const QList<int> floors = {0, 60, 40, 60, 80};
    const QList<int> targets = {0, 110, 90, 100, 600};
    const QList<double> shares = {0, 1.0 / 8, 1.0 / 12, 1.0 / 12, 1.0 / 8};
    EXPECT_EQ(DistributeColumnWidths(600, floors, targets, shares),
              (QList<int>{0, 110, 90, 100, 300}));
    // With room for every text, each has it whole and the row fills the room.
    const QList<int> wide = DistributeColumnWidths(1000, floors, targets, shares);
    int sum = 0;
    for (int c = 0; c < wide.size(); ++c) {
        EXPECT_GE(wide.at(c), targets.at(c)) << c;
        sum += wide.at(c);
    }
    EXPECT_EQ(sum, 1000);
}

TEST(TextFit, ColumnSharesAndTheListThatHoldsThem) {
    const QList<int> divisors = {0, 8, 10, 5, 6, 10, 4};
    EXPECT_EQ(ShareColumnWidths(800, divisors, {0, 90, 50, 50, 50, 50, 50}),
              (QList<int>{0, 100, 80, 160, 133, 80, 200}));
    EXPECT_EQ(ShareColumnWidths(400, divisors, {0, 90, 50, 50, 50, 50, 50}),
              (QList<int>{0, 90, 50, 80, 66, 50, 100}));
    // The teacher (a fifth) and the subject (a quarter) decide the width here.
    EXPECT_EQ(ListWidthForTargets(divisors, {900, 75, 60, 230, 70, 30, 260}), 1150);
}

// A cell too narrow for its text ends it in "…" and shows it whole in its tooltip; a
// text shown whole has none, and a cell's own tooltip is kept.
TEST(CutTextTips, ListsShowCutTextsWholeInTheirTooltips) {
    QTreeWidget list;
    SetupListViewColumns(&list, {"", "Фамилия", "Адрес"}, {0, 0, 0});
    const QString address = QStringLiteral(
        "Свердловская область, город Каменск-Уральский, улица Героев Труда, дом 118");
    auto* row = new QTreeWidgetItem(QStringList{"", "Иванов", address});
    auto* own = new QTreeWidgetItem(QStringList{"", "Петров", address});
    own->setToolTip(2, QStringLiteral("своя подсказка"));
    list.addTopLevelItems({row, own});
    list.resize(400, 200);
    list.show();
    list.setColumnWidth(0, 0);
    list.setColumnWidth(1, 120);
    list.setColumnWidth(2, 150);
    ProcessEvents();
    const QModelIndex name = list.model()->index(0, 1);
    const QModelIndex cut = list.model()->index(0, 2);
    EXPECT_FALSE(CellTextCut(&list, name));
    EXPECT_TRUE(CellTextCut(&list, cut));
    EXPECT_EQ(ToolTipAt(list.viewport(), list.visualRect(cut).center()), address);
    EXPECT_EQ(ToolTipAt(list.viewport(), list.visualRect(name).center()), QString());
    const QModelIndex ownTip = list.model()->index(1, 2);
    EXPECT_EQ(ToolTipAt(list.viewport(), list.visualRect(ownTip).center()),
              QStringLiteral("своя подсказка"));
    // Wide enough, the address has no tooltip.
    list.setColumnWidth(2, CellTextWidth(&list, address) + 4);
    ProcessEvents();
    EXPECT_FALSE(CellTextCut(&list, cut));
    EXPECT_EQ(ToolTipAt(list.viewport(), list.visualRect(cut).center()), QString());
}

// A combo narrower than its current text shows it cut and whole in its tooltip, in place
// of its own; one as wide as ComboWidthFor shows it whole.
TEST(CutTextTips, CombosShowCutTextsWholeInTheirTooltips) {
    QComboBox combo;
    const QString subject =
        QStringLiteral("Междисциплинарный курс: технология разработки программного обеспечения");
    combo.addItems({QStringLiteral("Физика"), subject});
    combo.setToolTip(QStringLiteral("Выберите предмет"));
    ElideComboText(&combo);
    combo.setFixedWidth(150);
    combo.show();
    combo.setCurrentIndex(1);
    ProcessEvents();
    EXPECT_TRUE(ComboTextCut(&combo));
    EXPECT_EQ(ToolTipAt(&combo, combo.rect().center()), subject);
    combo.setCurrentIndex(0);
    EXPECT_FALSE(ComboTextCut(&combo));
    EXPECT_EQ(ToolTipAt(&combo, combo.rect().center()), QStringLiteral("Выберите предмет"));
    combo.setCurrentIndex(1);
    combo.setFixedWidth(ComboWidthFor(&combo, subject));
    ProcessEvents();
    EXPECT_FALSE(ComboTextCut(&combo));
    EXPECT_EQ(ComboContentWidth(&combo), ComboWidthFor(&combo, subject));
}

// A box shows the start of a text longer than itself.
TEST(CutTextTips, ABoxShowsTheStartOfItsText) {
    QLineEdit box;
    box.setFixedWidth(120);
    box.show();
    const QString position = QStringLiteral("Заместитель директора по учебной работе");
    SetTextFromStart(&box, position);
    EXPECT_EQ(box.text(), position);
    EXPECT_EQ(box.cursorPosition(), 0);
    EXPECT_GT(LineEditWidthFor(&box, position), box.fontMetrics().horizontalAdvance(position));
}
