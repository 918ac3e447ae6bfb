// What the directory lists show: the teaching load with its filter types, link colours
// and hours, the students by group and subgroup, column sorting, the stored filters
// and the contents of the other lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "db/ListFill.h"
#include "db/SharedState.h"
#include "db/TextRules.h"
#include "directories/DirectoryFixture.h"
#include "directories/DirectoryKinds.h"
#include "directories/LessonListModel.h"
#include "directories/frmSPRAV.h"
#include "platform/Controls.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "platform/Units.h"
#include "support/TestSupport.h"

namespace {

// A failed statement fails the test without stopping it and shows the database error; the id
// returned is then whatever lastInsertId gives.
qint64 insertRow(const QString& sql, const QVariantList& params = {}) {
    EXPECT_TRUE(gDatabase->execute(sql, params))
        << gDatabase->lastError().description.toStdString();
    return gDatabase->lastInsertId();
}

// True when each neighbouring pair is in order under CompareRussian. Equal neighbours pass, so
// repeated group names do not fail it.
bool sortedRussian(const QStringList& texts) {
    return std::is_sorted(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return CompareRussian(a, b) < 0;
    });
}

// The list's row order depends on its sort column, so sets of keys are compared after both sides
// are sorted ascending.
QList<qint64> sortedKeys(QList<qint64> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The query must name its key column K. Texts go through toLongLong, so a text that is not a
// number becomes 0.
QList<qint64> queryKeys(const QString& sql, const QVariantList& params = {}) {
    QList<qint64> keys;
    for (const QString& t : QueryTexts(sql, QStringLiteral("K"), params)) keys << t.toLongLong();
    return sortedKeys(keys);
}

void chooseEntry(QComboBox* combo, int index) { combo->setCurrentIndex(index); }

// Closing the MDI subwindow runs the window's own close handling. Processing events lets the close
// finish before a test reads the stored settings.
void closeWindow(frmSPRAV* w) {
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    ProcessEvents();
}

// Columns of the teaching load in tree numbering.
constexpr int kTeacherCol = 1;
constexpr int kGroupCol = 2;
// Column 9 holds the link number; 0 marks a load that belongs to no link group.
constexpr int kLinkCol = 9;

}  // namespace

TEST_F(DirectoryTest, TeachingLoadOpensOnTheFirstTeacherSortedByGroup) {
    frmSPRAV* w = open(kKindNagr);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("П"));
    EXPECT_EQ(w->Метка2[0]->toolTip(), QStringLiteral("Нагрузка преподавателя"));
    EXPECT_EQ(ControlTag(w->Метка2[0]), QStringLiteral("0"));
    // SortColumn counts from 1, so 3 is tree column 2, the group. The teaching load therefore
    // opens sorted by group.
    EXPECT_EQ(w->SortColumn, 3);

    const QStringList teachers = QueryTexts(
        QStringLiteral("SELECT FAMIO FROM SPPREP ORDER BY FAMIO, IDP"), QStringLiteral("FAMIO"));
    // The checks below read the first teacher, so they stop here if another entry is chosen.
    ASSERT_EQ(w->Cm1[0]->currentIndex(), 0);
    EXPECT_EQ(w->Cm1[0]->currentText(), teachers.first());
    const QVariant teacher = w->Cm1[0]->currentData();

    // Keys are compared as sets because the list is ordered by group, not by key.
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)),
              queryKeys(QStringLiteral("SELECT IDN AS K FROM SPNAGR WHERE IDP = ?"), {teacher}));
    ASSERT_GT(w->Спр->topLevelItemCount(), 1);
    for (const QString& t : ColumnTexts(w->Спр, kTeacherCol)) EXPECT_EQ(t, teachers.first());
    EXPECT_TRUE(sortedRussian(ColumnTexts(w->Спр, kGroupCol)));
    // Label1[1] shows the teacher's hours total, which must equal SUM(CHSEM) over the teacher's
    // loads. Label1[2] to Label1[5] stay hidden for this kind.
    EXPECT_EQ(
        w->Label1[1]->text(),
        gDatabase->scalar(QStringLiteral("SELECT SUM(CHSEM) FROM SPNAGR WHERE IDP = ?"), {teacher})
            .toString());
    for (int i = 2; i <= 5; ++i) EXPECT_FALSE(w->Label1[i]->isVisible());
    // Dates in the short form; the first row is the current one.
    EXPECT_EQ(w->Спр->topLevelItem(0)->text(6).size(), 10);
    EXPECT_EQ(frmSPRAV::SelectedRow(w->Спр), w->Спр->topLevelItem(0));
}

TEST_F(DirectoryTest, LinkedLoadsGetTheTableColoursInTheOrderTheyAreMet) {
    const qint64 teacher =
        insertRow(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Линков Л.Л.')"));
    // In entry order: link 900, unlinked, link 100, link 900, link 100, link 900.
    const QList<qint64> links = {900, 0, 100, 900, 100, 900};
    // Group keys go in out of order, so the order by group name inside each link group can be
    // seen.
    const QStringList groups = {"6", "1", "5", "2", "4", "3"};
    // Hours run 10 to 15, so the total is 10+11+12+13+14+15 = 75. Only the unlinked row (i == 1)
    // gets a two-line memo.
    for (int i = 0; i < links.size(); ++i)
        insertRow(QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, CHSEM, IDGG, IDNN, MEMO) "
                                 "VALUES (?, ?, 1, ?, 0, ?, ?)"),
                  {teacher, groups[i].toInt(), 10 + i, links[i], i == 1 ? "две\r\nстроки" : ""});
    frmSPRAV* w = open(kKindNagr);
    // Choosing the new teacher refills the list with its six loads.
    chooseEntry(w->Cm1[0], w->Cm1[0]->findData(int(teacher)));

    // Unlinked first, then each link group by link number, each by group name.
    EXPECT_EQ(ColumnTexts(w->Спр, kLinkCol), (QStringList{"0", "100", "100", "900", "900", "900"}));
    const QStringList groupNames = ColumnTexts(w->Спр, kGroupCol);
    // Only positions inside one link block are checked: 0 is the single unlinked row, 1 and 2 the
    // pair with link 100, 3 to 5 the three with link 900.
    EXPECT_TRUE(sortedRussian(groupNames.mid(1, 2)));
    EXPECT_TRUE(sortedRussian(groupNames.mid(3, 3)));
    // Row 0 is the unlinked load with the memo, and its CR LF shows as one blank in column 8.
    EXPECT_EQ(w->Спр->topLevelItem(0)->text(8), QStringLiteral("две строки"));

    // 900 is met first: first colour; 100 second.
    const QColor first = ColorFromVb(gColorTable[0]);
    const QColor second = ColorFromVb(gColorTable[1]);
    // Column 0 is skipped. Every other cell of a linked row carries its group's colour, and
    // unlinked rows have no foreground brush.
    for (int r = 0; r < w->Спр->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = w->Спр->topLevelItem(r);
        for (int c = 1; c < w->Спр->columnCount(); ++c) {
            const QBrush brush = item->foreground(c);
            if (item->text(kLinkCol) == QLatin1String("0"))
                EXPECT_EQ(brush.style(), Qt::NoBrush) << r;
            else
                EXPECT_EQ(brush.color(),
                          item->text(kLinkCol) == QLatin1String("900") ? first : second)
                    << r << " " << c;
        }
    }
    // The unlinked load counts in the total too, so the label reads 75.
    EXPECT_EQ(w->Label1[1]->text(), QStringLiteral("75"));

    // Nine link groups: the ninth takes the first colour again.
    const qint64 other =
        insertRow(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Девятов Д.Д.')"));
    // Links 1 to 9 are met in this order, so link k takes colour k-1 while the ninth wraps back to
    // the first colour.
    for (int link = 1; link <= 9; ++link)
        insertRow(
            QStringLiteral(
                "INSERT INTO SPNAGR (IDP, IDG, IDD, CHSEM, IDGG, IDNN) VALUES (?, 1, 1, 1, 0, ?)"),
            {other, link});
    // The teacher list is refilled so that the teacher inserted after the window opened becomes an
    // entry that can be chosen.
    w->Cm1[0]->clear();
    FillList(w->Cm1[0], kListTeachers);
    chooseEntry(w->Cm1[0], w->Cm1[0]->findData(int(other)));
    ASSERT_EQ(w->Спр->topLevelItemCount(), 9);
    // Rows sort by link number here, so row 8 is link 9 and row 7 is link 8.
    EXPECT_EQ(w->Спр->topLevelItem(8)->text(kLinkCol), QStringLiteral("9"));
    EXPECT_EQ(w->Спр->topLevelItem(8)->foreground(1).color(), first);
    EXPECT_EQ(w->Спр->topLevelItem(7)->foreground(1).color(), ColorFromVb(gColorTable[7]));
}

TEST_F(DirectoryTest, FilterSwitchFollowsTheChosenLoad) {
    frmSPRAV* w = open(kKindNagr);
    ASSERT_GT(w->Спр->topLevelItemCount(), 1);
    // Row 1 is taken rather than row 0, so the test shows that the switch follows the chosen row
    // and not just the first one.
    const QString group = w->Спр->topLevelItem(1)->text(kGroupCol);
    w->Спр->setCurrentItem(w->Спр->topLevelItem(1));

    // A click on the П label switches to the group filter and chooses the group of the current
    // load; the tag becomes 1.
    QTest::mouseClick(w->Метка2[0], Qt::LeftButton);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("Г"));
    EXPECT_EQ(w->Метка2[0]->toolTip(), QStringLiteral("Нагрузка группы"));
    EXPECT_EQ(ControlTag(w->Метка2[0]), QStringLiteral("1"));
    EXPECT_EQ(w->Cm1[0]->currentText(), group);
    const QVariant groupKey = w->Cm1[0]->currentData();
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)),
              queryKeys(QStringLiteral("SELECT IDN AS K FROM SPNAGR WHERE IDG = ?"), {groupKey}));
    for (const QString& g : ColumnTexts(w->Спр, kGroupCol)) EXPECT_EQ(g, group);

    // Back to the teacher of the load now chosen.
    const int pick = w->Спр->topLevelItemCount() - 1;
    const QString teacher = w->Спр->topLevelItem(pick)->text(kTeacherCol);
    w->Спр->setCurrentItem(w->Спр->topLevelItem(pick));
    QTest::mouseClick(w->Метка2[0], Qt::LeftButton);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("П"));
    EXPECT_EQ(w->Метка2[0]->toolTip(), QStringLiteral("Нагрузка преподавателя"));
    EXPECT_EQ(w->Cm1[0]->currentText(), teacher);
    for (const QString& t : ColumnTexts(w->Спр, kTeacherCol)) EXPECT_EQ(t, teacher);

    // With no chosen row the first entry is taken.
    w->Спр->clearSelection();
    QTest::mouseClick(w->Метка2[0], Qt::LeftButton);
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 0);
}

TEST_F(DirectoryTest, StoredFilterTypes) {
    // Group type: sorted by teacher.
    SaveSetting(QStringLiteral("User"), QStringLiteral("Tip"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("ListIndex"), QStringLiteral("3"));
    frmSPRAV* w = open(kKindNagr);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("Г"));
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 3);
    // Under the group filter the sort column is 2, which is tree column 1, the teacher.
    EXPECT_EQ(w->SortColumn, 2);
    EXPECT_TRUE(sortedRussian(ColumnTexts(w->Спр, kTeacherCol)));
    closeWindow(w);

    // Classroom type: the classrooms as number, two blanks and note.
    const qint64 room = insertRow(
        QStringLiteral("INSERT INTO SPKAUD (IDT, MEMO, KAUDI) VALUES (1, 'корпус А', '101')"));
    insertRow(QStringLiteral("INSERT INTO SPKAUD (IDT, KAUDI) VALUES (1, '102')"));
    // Three loads get the new classroom, so its entry must show exactly loads 3, 40 and 77.
    gDatabase->execute(QStringLiteral("UPDATE SPNAGR SET IDA = ? WHERE IDN IN (3, 40, 77)"),
                       {room});
    SaveSetting(QStringLiteral("User"), QStringLiteral("Tip"), QStringLiteral("2"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("ListIndex"), QStringLiteral("0"));
    w = open(kKindNagr);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("А"));
    EXPECT_EQ(w->Метка2[0]->toolTip(), QStringLiteral("Нагрузка аудитории"));
    ASSERT_EQ(w->Cm1[0]->count(), 2);
    EXPECT_EQ(w->Cm1[0]->itemText(0), QStringLiteral("101  корпус А"));
    EXPECT_EQ(w->Cm1[0]->itemText(1), QStringLiteral("102  "));
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)), (QList<qint64>{3, 40, 77}));
    EXPECT_EQ(w->SortColumn, 3);
    // The switch goes from the classroom to the teacher filter.
    QTest::mouseClick(w->Метка2[0], Qt::LeftButton);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("П"));
    closeWindow(w);

    // An unknown type and an index beyond the list: the first teacher.
    SaveSetting(QStringLiteral("User"), QStringLiteral("Tip"), QStringLiteral("7"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("ListIndex"), QStringLiteral("9999"));
    w = open(kKindNagr);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("П"));
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 0);
}

TEST_F(DirectoryTest, FilterChoiceIsKeptAcrossCloseAndReopen) {
    frmSPRAV* w = open(kKindNagr);
    // One click moves from the teacher to the group filter, so Tip 1 is stored on close.
    QTest::mouseClick(w->Метка2[0], Qt::LeftButton);
    chooseEntry(w->Cm1[0], 4);
    closeWindow(w);
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("Tip")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("ListIndex")), QStringLiteral("4"));

    // The students' window stores its group under ListIndexStud and leaves the teaching load's
    // ListIndex at 4.
    frmSPRAV* s = open(kKindStudents);
    chooseEntry(s->Cm1[0], 2);
    closeWindow(s);
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("ListIndexStud")),
              QStringLiteral("2"));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("ListIndex")), QStringLiteral("4"));

    w = open(kKindNagr);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("Г"));
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 4);
    s = open(kKindStudents);
    EXPECT_EQ(s->Cm1[0]->currentIndex(), 2);
    // The subgroup choice is not stored; it reopens on entry 0.
    EXPECT_EQ(s->Cm1[1]->currentIndex(), 0);
    EXPECT_EQ(s->Cm1[1]->currentText(), QStringLiteral("Все подгруппы"));

    // Closed with nothing chosen: the teaching load writes nothing.
    SaveSetting(QStringLiteral("User"), QStringLiteral("ListIndex"), QStringLiteral("4"));
    // Index -1 means no entry is chosen.
    w->Cm1[0]->setCurrentIndex(-1);
    closeWindow(w);
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("ListIndex")), QStringLiteral("4"));
}

TEST_F(DirectoryTest, StudentsByGroupAndSubgroup) {
    frmSPRAV* w = open(kKindStudents);
    EXPECT_EQ(w->Метка2[0]->text(), QStringLiteral("Г"));
    // Eleven entries: 0 is all subgroups, 1 is the whole group (subgroup 0), and from 2 on come
    // the numbered subgroups.
    ASSERT_EQ(w->Cm1[1]->count(), 11);
    EXPECT_EQ(w->Cm1[1]->itemText(1), QStringLiteral("0 (группа полностью)"));
    EXPECT_EQ(w->Cm1[1]->itemText(2), QStringLiteral("1 п/г"));

    // The group of entry 2 gets three students whose surnames are out of alphabetical order. The
    // check for at least four ids relies on the group already holding at least one student.
    const QVariant group = w->Cm1[0]->itemData(2);
    for (const char* fam : {"Яковлев", "Ершов", "Зуев"})
        insertRow(
            QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM) VALUES (?, 0, ?, 'Пётр')"),
            {group, QString::fromUtf8(fam)});
    const QStringList ids =
        QueryTexts(QStringLiteral("SELECT ID FROM SPSTUD WHERE IDG = ? ORDER BY ID"),
                   QStringLiteral("ID"), {group});
    ASSERT_GE(ids.size(), 4);
    // The two lowest ids go to subgroup 1. The third gets no subgroup and is given an order and a
    // reason for expulsion.
    gDatabase->execute(QStringLiteral("UPDATE SPSTUD SET IDGG = 1 WHERE ID IN (?, ?)"),
                       {ids[0], ids[1]});
    gDatabase->execute(QStringLiteral("UPDATE SPSTUD SET IDGG = NULL, prikazOtch = 'Пр. 12', "
                                      "prichOtch = 'по собственному желанию' WHERE ID = ?"),
                       {ids[2]});

    chooseEntry(w->Cm1[0], 2);
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)),
              queryKeys(QStringLiteral("SELECT ID AS K FROM SPSTUD WHERE IDG = ?"), {group}));
    // The expelled student is listed with the order and reason; no subgroup reads 0.
    const int expelled = int(RowKeys(w, w->Спр).indexOf(ids[2].toLongLong()));
    ASSERT_GE(expelled, 0);
    EXPECT_EQ(w->Спр->topLevelItem(expelled)->text(11), QStringLiteral("Пр. 12"));
    EXPECT_EQ(w->Спр->topLevelItem(expelled)->text(12), QStringLiteral("по собственному желанию"));
    EXPECT_EQ(w->Спр->topLevelItem(expelled)->text(4), QStringLiteral("0"));
    EXPECT_TRUE(sortedRussian(ColumnTexts(w->Спр, 1)));

    chooseEntry(w->Cm1[1], 2);  // "1 п/г"
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)),
              (QList<qint64>{ids[0].toLongLong(), ids[1].toLongLong()}));
    chooseEntry(w->Cm1[1], 1);  // whole group: no subgroup or 0
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)),
              queryKeys(QStringLiteral(
                            "SELECT ID AS K FROM SPSTUD WHERE IDG = ? AND coalesce(IDGG, 0) = 0"),
                        {group}));
    // Entry 0 shows every student of the group again, as many as the ids queried above, which
    // include the three new ones.
    chooseEntry(w->Cm1[1], 0);
    EXPECT_EQ(w->Спр->topLevelItemCount(), ids.size());
}

TEST_F(DirectoryTest, TypingAGroupFiltersAtOnceAndEnterGoesToTheList) {
    frmSPRAV* w = open(kKindStudents);
    QLineEdit* edit = w->Cm1[0]->lineEdit();
    edit->selectAll();
    // A key event with no key code that carries the text э, as a typed Cyrillic letter would. With
    // all the text selected it replaces that text, and group Э 11 with its students must show at
    // once, without Enter.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("э"));
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(w->Cm1[0]->currentText(), QStringLiteral("Э 11"));
    EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)),
              queryKeys(QStringLiteral("SELECT ID AS K FROM SPSTUD WHERE IDG = ?"),
                        {w->Cm1[0]->currentData()}));
    // Return moves the focus from the combo into the list.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(w->Спр));
}

// Every filter list of the directory windows (the teaching load's, the students' groups)
// × each entry × its name pasted with a line break at its end (a spreadsheet's cell), at
// its start, a tab for its blank, in capitals, with a no-break space, then Tab: the window
// shows the rows of the entry the name names, as when the name is typed or the entry
// chosen; Ctrl+Z takes the paste back.
TEST_F(DirectoryTest, AFilterNamePastedWithALineBreakShowsItsRows) {
    int filters = 0;
    // A kind whose first combo is hidden is skipped. filters counts the visible ones, and both
    // kinds must show one.
    for (const DirectoryKind kind : {kKindNagr, kKindStudents}) {
        frmSPRAV* w = open(kind);
        QComboBox* filter = w->Cm1[0];
        if (!filter->isVisible()) continue;
        ++filters;
        // At least two entries are needed, because each paste starts from an entry other than the
        // target.
        ASSERT_GT(filter->count(), 1);
        QStringList items;
        for (int i = 0; i < filter->count(); ++i) items << filter->itemText(i);
        for (int i = 0; i < filter->count(); ++i) {
            const QString name = items.at(i);
            // The entry a name is found as: the first of its key.
            int named = 0;
            while (NameKey(items.at(named)) != NameKey(name)) ++named;
            chooseEntry(filter, named);
            // The expected rows are the ones shown when the entry is chosen directly.
            const QList<qint64> rows = sortedKeys(RowKeys(w, w->Спр));
            // Starting each paste from a different entry means that a match must actually move the
            // index.
            const int other = named == 0 ? 1 : 0;
            QString blanked = name;
            // Every blank becomes U+00A0, the no-break space.
            blanked.replace(QLatin1Char(' '), QChar(0x00A0));
            for (const QString& pasted :
                 {name + QStringLiteral("\r\n"), QStringLiteral("\r\n") + name,
                  QString(name).replace(QLatin1Char(' '), QLatin1Char('\t')),
                  name.toUpper() + QStringLiteral("\n"), blanked + QStringLiteral("\r\n")}) {
                SCOPED_TRACE(QStringLiteral("%1 «%2»").arg(w->windowTitle(), pasted).toStdString());
                chooseEntry(filter, other);
                filter->setFocus();
                // With all the text selected, the paste replaces it. Tab then leaves the combo,
                // and the pasted text must be taken as the entry.
                filter->lineEdit()->selectAll();
                QGuiApplication::clipboard()->setText(pasted);
                QTest::keyClick(filter, Qt::Key_V, Qt::ControlModifier);
                QTest::keyClick(filter, Qt::Key_Tab);
                EXPECT_EQ(filter->currentIndex(), named);
                EXPECT_EQ(filter->currentText(), items.at(named));
                EXPECT_EQ(sortedKeys(RowKeys(w, w->Спр)), rows);
            }
        }
        // Ctrl+Z takes the paste back.
        chooseEntry(filter, 1);
        filter->setFocus();
        filter->lineEdit()->selectAll();
        QGuiApplication::clipboard()->setText(items.at(0) + QStringLiteral("\r\n"));
        QTest::keyClick(filter, Qt::Key_V, Qt::ControlModifier);
        // The line break is already dropped by the paste itself, before any Tab.
        EXPECT_EQ(filter->currentText(), items.at(0));
        // One Ctrl+Z brings back the text of entry 1 from before the paste.
        QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(filter->currentText(), items.at(1));
        closeWindow(w);
    }
    EXPECT_EQ(filters, 2);
}

TEST_F(DirectoryTest, ColumnSorting) {
    // The new group holds only the four students below, so the list shows exactly them.
    const qint64 group =
        insertRow(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM, KURS) VALUES (1, 'Я 99', 1)"));
    struct Student {
        const char* fam;
        int subgroup;
        QDate born;
    };
    // Гусев and алексеев share a birth date, and алексеев and Воробьёв share subgroup 1, so the
    // steps show that rows with equal keys keep their earlier order.
    const QList<Student> students = {
        {"Борисов", 2, QDate(2005, 3, 10)},
        {"Гусев", 10, QDate(2006, 1, 5)},
        {"алексеев", 1, QDate(2006, 1, 5)},
        {"Воробьёв", 1, QDate(2004, 12, 31)},
    };
    for (const Student& s : students)
        insertRow(QStringLiteral(
                      "INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, D_R) VALUES (?, ?, ?, 'Иван', ?)"),
                  {group, s.subgroup, QString::fromUtf8(s.fam), s.born});
    frmSPRAV* w = open(kKindStudents);
    chooseEntry(w->Cm1[0], w->Cm1[0]->findData(int(group)));
    // The lower-case алексеев comes before Борисов, although а is after Б in Unicode, so the order
    // by surname ignores case.
    EXPECT_EQ(ColumnTexts(w->Спр, 1), (QStringList{"алексеев", "Борисов", "Воробьёв", "Гусев"}));

    struct Step {
        int header;
        int sortColumn;
        bool descending;
        QStringList order;
    };
    // Headers: 2 surname (text), 5 subgroup (number), 7 birth date (date). The same
    // column again turns the direction; another column keeps it; equal keys keep
    // their order.
    const QList<Step> steps = {
        {5, 5, false, {"алексеев", "Воробьёв", "Борисов", "Гусев"}},
        {5, 5, true, {"Гусев", "Борисов", "алексеев", "Воробьёв"}},
        {7, 7, true, {"Гусев", "алексеев", "Борисов", "Воробьёв"}},
        {7, 7, false, {"Воробьёв", "Борисов", "Гусев", "алексеев"}},
        {2, 2, false, {"алексеев", "Борисов", "Воробьёв", "Гусев"}},
        {2, 2, true, {"Гусев", "Воробьёв", "Борисов", "алексеев"}},
        {1, 2, true, {"Гусев", "Воробьёв", "Борисов", "алексеев"}},
    };
    // For example, the first step sorts subgroups as numbers: 1, 1, 2, 10. The two 1s keep the
    // surname order, алексеев before Воробьёв, and 2 comes before 10, unlike a text order. Header
    // 1 leaves sort column 2 and its descending direction as they were.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.header);
        w->Спр_ColumnClick(s.header);
        EXPECT_EQ(w->SortColumn, s.sortColumn);
        EXPECT_EQ(w->SortDescending, s.descending);
        EXPECT_EQ(ColumnTexts(w->Спр, 1), s.order);
    }

    // A click on the header itself sorts the same way.
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
    ProcessEvents();
    QHeaderView* header = w->Спр->header();
    ASSERT_LT(header->sectionViewportPosition(4), header->viewport()->width());
    // Section 4 is tree column 4, the subgroup, which the window counts as sort column 5. The last
    // step left the order descending, and a new column keeps that, so the subgroups read 10, 2, 1,
    // 1.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + header->sectionSize(4) / 2,
                             header->height() / 2));
    EXPECT_EQ(w->SortColumn, 5);
    EXPECT_EQ(ColumnTexts(w->Спр, 4), (QStringList{"10", "2", "1", "1"}));
}

// ---- the other lists ----

TEST_F(DirectoryTest, ListContentsOfTheOtherKinds) {
    // Groups: by speciality abbreviation and name; a group without a speciality first.
    insertRow(
        QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM, KURS) VALUES (0, 'Без специальности', 1)"));
    frmSPRAV* groups = open(kKindGroups);
    const QStringList groupNames = ColumnTexts(groups->Спр, 3);
    // The group with IDO 0 has no SPOTD row, so the LEFT JOIN gives a NULL SOKR. The concatenation
    // is then NULL, and NULL sorts first in ascending order.
    EXPECT_EQ(groupNames.first(), QStringLiteral("Без специальности"));
    EXPECT_EQ(
        groupNames,
        QueryTexts(QStringLiteral("SELECT G.NAIM FROM SPGRUP G LEFT JOIN SPOTD O ON G.IDO = O.IDO "
                                  "ORDER BY (O.SOKR || G.NAIM) COLLATE RU, G.IDG"),
                   QStringLiteral("NAIM")));
    EXPECT_FALSE(groups->Спр->topLevelItem(1)->text(1).isEmpty());  // the speciality's name

    // Users: role names.
    gDatabase->execute(QStringLiteral("DELETE FROM USERS"));
    const QStringList roles = {"Администратор", "Диспетчер", "Пользователь", "Пользователь"};
    for (int role : {0, 1, 2, 5})
        insertRow(QStringLiteral("INSERT INTO USERS (NAIM, ROLE) VALUES (?, ?)"),
                  {QStringLiteral("Пользователь %1").arg(role), role});
    EXPECT_EQ(ColumnTexts(open(kKindUsers)->Спр, 2), roles);

    // Specialities: the table's own order.
    insertRow(QStringLiteral(
        "INSERT INTO SPOTD (SOKR, KOD, NAIM) VALUES ('А', '000001', 'Архитектура')"));
    // The new speciality is inserted last and must be the last row, although its abbreviation А
    // would sort it early.
    EXPECT_EQ(ColumnTexts(open(kKindSpecialities)->Спр, 2).last(), QStringLiteral("Архитектура"));

    // Teachers: a note with a line break shows one blank; a lone line feed stays.
    gDatabase->execute(QStringLiteral("UPDATE SPPREP SET MEMO = ? WHERE IDP = 1"),
                       {"первая\r\nвторая"});
    gDatabase->execute(QStringLiteral("UPDATE SPPREP SET MEMO = ? WHERE IDP = 2"),
                       {"одна\nстрока"});
    frmSPRAV* teachers = open(kKindTeachers);
    const QStringList memos = ColumnTexts(teachers->Спр, 3);
    EXPECT_TRUE(memos.contains(QStringLiteral("первая вторая")));
    EXPECT_TRUE(memos.contains(QStringLiteral("одна\nстрока")));
    EXPECT_EQ(teachers->focusWidget(), static_cast<QWidget*>(teachers->Спр));

    // Lessons: every lesson whose subject, teacher and group exist.
    LessonListModel* lessons = open(kKindLessons)->LessonModel;
    while (lessons->canFetchMore(QModelIndex())) lessons->fetchMore(QModelIndex());
    EXPECT_EQ(lessons->rowCount(),
              gDatabase
                  ->scalar(QStringLiteral(
                      "SELECT count(*) FROM UROKI U JOIN SPPRED D ON U.IDD = D.IDD "
                      "JOIN SPPREP P ON U.IDP = P.IDP JOIN SPGRUP G ON U.IDG = G.IDG"))
                  .toInt());

    // Lists derived from the card: classrooms by number with their type's name,
    // holidays with the month's name.
    insertRow(QStringLiteral("INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Лаборатория', 'Л')"));
    const qint64 type = gDatabase->lastInsertId();
    insertRow(QStringLiteral("INSERT INTO SPKAUD (IDT, KAUDI, KOL) VALUES (?, '305', 30)"), {type});
    insertRow(QStringLiteral("INSERT INTO SPKAUD (IDT, KAUDI) VALUES (?, '104')"), {type});
    frmSPRAV* rooms = open(kKindClassrooms);
    // 104 is listed before 305 although it was inserted after it, since classrooms sort by number.
    // The empty KOL of 104 shows as an empty cell.
    EXPECT_EQ(ColumnTexts(rooms->Спр, 1), (QStringList{"104", "305"}));
    EXPECT_EQ(ColumnTexts(rooms->Спр, 2), (QStringList{"Лаборатория", "Лаборатория"}));
    EXPECT_EQ(ColumnTexts(rooms->Спр, 3), (QStringList{"", "30"}));
    insertRow(QStringLiteral(
        "INSERT INTO HOLI (DAY, MN, NAIM) VALUES (8, 2, 'Международный женский день')"));
    insertRow(QStringLiteral("INSERT INTO HOLI (DAY, MN, NAIM) VALUES (1, 0, 'Новый год')"));
    frmSPRAV* holidays = open(kKindHolidays);
    EXPECT_EQ(ColumnTexts(holidays->Спр, 1),
              (QStringList{"Международный женский день", "Новый год"}));
    // MN 2 shows as Март and MN 0 as Январь, so the month number counts from 0.
    EXPECT_EQ(ColumnTexts(holidays->Спр, 3), (QStringList{"Март", "Январь"}));
}

TEST_F(DirectoryTest, EveryColumnNamesAFieldOfItsQuery) {
    // Column 0 is left out. The field of each other column must be present in the recordset of the
    // same query the window runs.
    auto check = [](DirectoryKind kind, int schoolMode, const DirectoryQuery& q) {
        SCOPED_TRACE(KindNumber(kind));
        auto rs = gDatabase->openRecordset(q.sql, q.params);
        ASSERT_TRUE(rs) << gDatabase->lastError().description.toStdString();
        const QList<DirectoryColumn> columns = DirectoryColumns(kind, schoolMode);
        for (int c = 1; c < columns.size(); ++c)
            EXPECT_TRUE(rs->hasField(columns[c].field)) << columns[c].field.toStdString();
    };
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        const DirectoryKind kind = d.kind;
        if (!HasDirectoryWindow(kind)) continue;
        if (kind == kKindNagr) {
            // The teaching load's query is checked under each of the filter types 0, 1 and 2, with
            // key 1.
            for (int type : {0, 1, 2}) check(kind, 0, NagrListQuery(type, 1));
        } else if (kind == kKindStudents) {
            // Both forms of the students' query, with -1 and with 0 as the second argument, must
            // carry every column's field.
            check(kind, 0, StudentListQuery(1, -1));
            check(kind, 0, StudentListQuery(1, 0));
        } else {
            // Fixed lists are checked under both values of the mode argument, 0 and 1.
            check(kind, 0, FixedDirectoryQuery(kind));
            check(kind, 1, FixedDirectoryQuery(kind));
        }
    }
}

TEST_F(DirectoryTest, StudentSubgroup) {
    const qint64 id =
        insertRow(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM) VALUES (1, 3, 'Тестов')"));
    const qint64 none =
        insertRow(QStringLiteral("INSERT INTO SPSTUD (IDG, FAM) VALUES (1, 'Пустов')"));
    // define_subgrups gives the stored IDGG, and 0 both for a student with no subgroup and for an
    // id with no student row.
    EXPECT_EQ(frmSPRAV::define_subgrups(id).toLongLong(), 3);
    EXPECT_EQ(frmSPRAV::define_subgrups(none).toLongLong(), 0);
    EXPECT_EQ(frmSPRAV::define_subgrups(999999).toLongLong(), 0);
}
