// The teaching-load commands: copying loads to groups and subgroups through the
// chooser, linking and unlinking loads, and the list of a load's linked loads.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryKinds.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "platform/Units.h"
#include "support/TestSupport.h"

namespace {

// Reads the IDNN column of one SPNAGR row, which the tests use as the load's link number; an
// unlinked load reads 0 here. Number returns a single value, so the key must exist.
qint64 linkOf(qint64 load) {
    return Number(QStringLiteral("SELECT IDNN FROM SPNAGR WHERE IDN = ?"), {load});
}

// Writes one link number straight into each listed load, without going through the window. Tests
// use it to prepare existing links before the window opens. An empty list writes nothing.
void setLink(const QList<qint64>& loads, qint64 link) {
    for (qint64 load : loads)
        Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?"), {link, load});
}

// Chooser rows carry their key as text in column 1. toLongLong turns text that is not a number
// into 0.
qint64 chooserKey(const QTreeWidgetItem* item) { return item->text(1).toLongLong(); }

// Gathers the keys of the checked top-level rows of chooser list number `list`, in display order.
// This lets a test compare the chooser's state with an expected ordered list.
QList<qint64> checkedKeys(const frmPrintV* d, int list) {
    QList<qint64> keys;
    for (int i = 0; i < d->Отд[list]->topLevelItemCount(); ++i)
        if (d->Отд[list]->topLevelItem(i)->checkState(0) == Qt::Checked)
            keys << chooserKey(d->Отд[list]->topLevelItem(i));
    return keys;
}

// Picks an option and checks the rows with these keys in its list, then OK.
void choose(PromptScript& script, int option, const QList<qint64>& keys, bool link) {
    // Queues a handler that the script runs when the code under test opens its next dialog, which
    // happens after choose has returned. The lambda captures by value because `keys` is a
    // reference, often to a temporary list such as {5, 3}, that no longer exists by then.
    script.drive([=](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        // On failure, ASSERT_TRUE returns from the lambda only, so nothing below dereferences a
        // null dialog.
        ASSERT_TRUE(d);
        // The option button is clicked rather than set, so the dialog's own handler runs and
        // enables the matching list.
        d->Выбор[option]->click();
        // Option 0 has no list, so it has no rows to check.
        if (option > 0)
            for (int i = 0; i < d->Отд[option]->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = d->Отд[option]->topLevelItem(i);
                if (keys.contains(chooserKey(item))) item->setCheckState(0, Qt::Checked);
            }
        d->Check1->setChecked(link);
        // Command1 confirms the dialog; the result is whatever the dialog holds at this moment.
        d->Command1->click();
    });
}

// Fixture for every test below. Each test gets a new teacher, so row counts filtered by IDP =
// teacher_ see only the loads that test added.
class NagrCommandsTest : public DirectoryTest {
protected:
    // A teacher of his own with loads in group 1; the window shows his loads.
    frmSPRAV* openLoads() {
        // Filtering by the fixture's teacher makes the main list show this test's loads and no
        // others.
        frmSPRAV* w = open(kKindNagr);
        ChooseFilter(w, teacher_);
        return w;
    }
    void SetUp() override {
        DirectoryTest::SetUp();
        teacher_ = AddTeacher();
    }
    qint64 teacher_ = 0;
};

}  // namespace

// ---- the chooser ----

TEST_F(NagrCommandsTest, ChooserReturnsTheCheckedRowsInListOrder) {
    // The expected text comes from the database in RU collation order, because the chooser joins
    // the names in list order. The order the rows were checked does not matter: choose below
    // passes {5, 3} and gets back 3 then 5.
    const QStringList names = QueryTexts(
        QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG IN (3, 5) ORDER BY NAIM COLLATE RU"),
        QStringLiteral("NAIM"));
    GroupChoiceRequest request{.of = GroupChoiceOf::Groups, .subgroups = true, .offerLink = true};

    PromptScript script;
    // Option 0 opens with every list disabled and returns "Все".
    script.drive([](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Выбор групп"));
        EXPECT_TRUE(d->Выбор[0]->isChecked());
        for (int i = 1; i <= 3; ++i) EXPECT_FALSE(d->Отд[i]->isEnabled());
        EXPECT_TRUE(d->Check1->isVisible());
        EXPECT_FALSE(d->Check1->isChecked());
        // "+" changes nothing while everything is chosen.
        d->Command2[0]->click();
        EXPECT_TRUE(checkedKeys(d, 2).isEmpty());
        d->Command1->click();
    });
    GroupChoiceResult chosen = ShowGroupChoice(request);
    EXPECT_TRUE(chosen.confirmed);
    EXPECT_EQ(chosen.option, 0);
    EXPECT_TRUE(chosen.ids.isEmpty());
    EXPECT_EQ(chosen.text, QStringLiteral("Все"));
    EXPECT_FALSE(chosen.linkLoads);

    // An option with nothing checked is refused and the dialog stays; Cancel then
    // hands back no choice.
    script.clear();
    // With option 2 and nothing checked, OK raises a message, which the script answers with vbOK
    // (queued below), and the dialog stays open. The link box is then checked just before Cancel,
    // to show that a cancelled choice never reports linkLoads.
    script.drive([](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        d->Выбор[2]->click();
        d->Command1->click();
        EXPECT_TRUE(d->isVisible());
        d->Check1->setChecked(true);
        d->CancelButton->click();
    });
    script.answer(vbOK);
    chosen = ShowGroupChoice(request);
    // MessageTexts lists only the message boxes shown, not the chooser itself.
    ASSERT_EQ(MessageTexts(script).size(), 1);
    EXPECT_EQ(MessageTexts(script)[0],
              QStringLiteral("Ничего не выбрано! Отметьте галочками "
                             "нужные строки, либо нажмите кнопку Отмена."));
    EXPECT_FALSE(chosen.confirmed);
    // After Cancel, option falls back to 0 with empty text, even though option 2 was picked inside
    // the dialog.
    EXPECT_EQ(chosen.option, 0);
    EXPECT_EQ(chosen.text, QString());
    EXPECT_FALSE(chosen.linkLoads);

    script.clear();
    // The keys are given as {5, 3}; the ids come back as {3, 5} in the list's order.
    choose(script, 2, {5, 3}, true);
    chosen = ShowGroupChoice(request);
    EXPECT_TRUE(chosen.confirmed);
    EXPECT_EQ(chosen.option, 2);
    EXPECT_EQ(chosen.ids, (QList<qint64>{3, 5}));
    EXPECT_EQ(chosen.text, names.join(QStringLiteral(", ")));
    EXPECT_TRUE(chosen.linkLoads);

    // Seeded with that choice, it shows it again; "-" clears only the chosen list.
    request.option = chosen.option;
    request.ids = chosen.ids;
    script.clear();
    script.drive([](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        EXPECT_TRUE(d->Выбор[2]->isChecked());
        EXPECT_TRUE(d->Отд[2]->isEnabled());
        EXPECT_FALSE(d->Отд[1]->isEnabled());
        EXPECT_EQ(checkedKeys(d, 2), (QList<qint64>{3, 5}));
        EXPECT_FALSE(d->Check1->isChecked());  // the box starts unchecked every time
        // Command2[1] is the "-" button; Command2[0], used above, is "+".
        d->Command2[1]->click();
        EXPECT_TRUE(checkedKeys(d, 2).isEmpty());
        d->CancelButton->click();
    });
    EXPECT_FALSE(ShowGroupChoice(request).confirmed);

    // A seed of the subgroup list where the chooser has none starts from everything.
    request.subgroups = false;
    request.option = 3;
    script.clear();
    script.drive([](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        EXPECT_TRUE(d->Выбор[0]->isChecked());
        d->Command1->click();
    });
    EXPECT_EQ(ShowGroupChoice(request).option, 0);
}

TEST_F(NagrCommandsTest, ChooserKindsAndTheSubgroupList) {
    // One row per chooser kind: expected caption, caption of option 0, and minimum dialog width in
    // twips. TwipsToPixels converts that width for the dialog's screen.
    struct Case {
        GroupChoiceOf of;
        bool subgroups;
        bool link;
        const char* caption;
        const char* all;
        int widthTwips;
    };
    const QList<Case> cases = {
        {GroupChoiceOf::Groups, true, true, "Выбор групп", "Все группы", 7425},
        {GroupChoiceOf::Groups, false, false, "Выбор групп", "Все группы", 5040},
        {GroupChoiceOf::Teachers, true, false, "Выбор преподавателей", "Все преподаватели", 5040},
        {GroupChoiceOf::Classrooms, false, false, "Выбор аудиторий", "Все аудитории", 5040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        PromptScript script;
        script.drive([&](QDialog* dialog) {
            auto* d = qobject_cast<frmPrintV*>(dialog);
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(d->Выбор[0]->text(), QString::fromUtf8(c.all));
            // At least the design width; wider where a caption or a row needs it, so
            // that every option and every row shows in full and nothing overlaps.
            EXPECT_GE(d->width(), TwipsToPixels(c.widthTwips, d));
            // Groups with subgroups have three lists, every other kind has two. Option buttons run
            // from 0 to `columns`, because option 0 has no list.
            const int columns = c.subgroups && c.of == GroupChoiceOf::Groups ? 3 : 2;
            for (int i = 0; i <= columns; ++i)
                EXPECT_GE(d->Выбор[i]->width(), d->Выбор[i]->sizeHint().width()) << i;
            // Only where the screen is too narrow for them all does the widest list give
            // way (the test screen is 800 pixels wide).
            const int room = d->screen()->availableGeometry().width();
            // The dialog counts as screen-bound once it comes within 120 pixels of the available
            // screen width. In that case only list 1 is excused from fitting its rows.
            const bool screenBound = d->width() > room - 120;
            for (int i = 1; i <= columns; ++i) {
                QTreeWidget* list = d->Отд[i];
                if (screenBound && i == 1) continue;
                // Every row's text plus 20 pixels must fit in its list's viewport.
                for (int r = 0; r < list->topLevelItemCount(); ++r)
                    EXPECT_GE(
                        list->viewport()->width(),
                        list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(0)) + 20)
                        << list->topLevelItem(r)->text(0).toStdString();
                // Each list must start at or after the right edge of the list before it, so the
                // lists never overlap.
                if (i > 1) {
                    EXPECT_GE(list->x(), d->Отд[i - 1]->geometry().right()) << i;
                }
            }
            EXPECT_LE(d->Отд[columns]->geometry().right(), d->width());
            EXPECT_LE(d->width(), room);
            EXPECT_EQ(d->Отд[3]->isVisible(), c.subgroups && c.of == GroupChoiceOf::Groups);
            EXPECT_EQ(d->Check1->isVisible(), c.link);
            if (c.of == GroupChoiceOf::Groups && c.subgroups) {
                // The subgroup list has ten rows. Its first row is the whole group, keyed 0, as
                // the expected ids below show.
                ASSERT_EQ(d->Отд[3]->topLevelItemCount(), 10);
                EXPECT_EQ(d->Отд[3]->topLevelItem(0)->text(0),
                          QStringLiteral("0 (группа полностью)"));
                // Choosing option 3 and then pressing "+" checks every subgroup row, so the result
                // holds all ten keys, 0 through 9.
                d->Выбор[3]->click();
                d->Command2[0]->click();
            }
            d->Command1->click();
        });
        const GroupChoiceResult chosen =
            ShowGroupChoice({.of = c.of, .subgroups = c.subgroups, .offerLink = c.link});
        if (c.of == GroupChoiceOf::Groups && c.subgroups) {
            EXPECT_EQ(chosen.option, 3);
            EXPECT_EQ(chosen.ids, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        }
    }
}

// ---- copying loads ----

TEST_F(NagrCommandsTest, CopyingTwoLoadsToThreeGroupsWithLinks) {
    // Load b differs from a in its other values (72 is passed as hours, as a later test notes),
    // and both are copied together.
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 1, 2, 0, 72);
    frmSPRAV* w = openLoads();
    const QList<qint64> groups = {2, 3, 4};
    const QStringList names = QueryTexts(
        QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG IN (2, 3, 4) ORDER BY NAIM COLLATE RU"),
        QStringLiteral("NAIM"));

    PromptScript script;
    choose(script, 2, groups, true);
    // Yes answers the copy confirmation, and OK answers the count message that follows.
    script.answer(vbYes).answer(vbOK);
    // The command runs through the toolbar key rather than a direct call, so the toolbar's
    // dispatch to the copy command is covered as well.
    SelectKeys(w, w->Спр, {a, b});
    w->Спр->setFocus();
    w->Toolbar1_ButtonClick(QStringLiteral("keyCopyTo"));

    EXPECT_EQ(MessageTexts(script),
              (QStringList{QStringLiteral("Сейчас произойдет копирование выделенных Вами строк "
                                          "нагрузки на учебные группы: ") +
                               names.join(QStringLiteral(", ")) +
                               QStringLiteral(". После нажатия \"Да\" это будет невозможно "
                                              "отменить. Копировать?"),
                           QStringLiteral("Создано строк: 6.")}));
    // The confirmation defaults to its second button, so pressing Enter does not copy.
    EXPECT_EQ(script.records()[1].defaultButton, vbDefaultButton2);
    EXPECT_EQ(script.records()[2].icon, vbInformation);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Готово"));
    // Each source heads its own link; its copies carry its number and all its values.
    EXPECT_EQ(linkOf(a), a);
    EXPECT_EQ(linkOf(b), b);
    for (qint64 source : {a, b}) {
        SCOPED_TRACE(source);
        // A row counts as a copy of a source when it carries the source's link, is not the source
        // itself, and matches its IDD, CHSEM, IDP and DATNN. For each source that must yield
        // groups 2, 3 and 4, read back as text.
        EXPECT_EQ(
            QueryTexts(QStringLiteral("SELECT c.IDG FROM SPNAGR c, SPNAGR s WHERE s.IDN = ? "
                                      "AND c.IDNN = s.IDN AND c.IDN <> s.IDN AND c.IDD = s.IDD "
                                      "AND c.CHSEM = s.CHSEM AND c.IDP = s.IDP "
                                      "AND c.DATNN = s.DATNN ORDER BY c.IDG"),
                       QStringLiteral("IDG"), {source}),
            (QStringList{"2", "3", "4"}));
    }
    // 8 rows = 2 sources + 2 × 3 copies, which matches "Создано строк: 6".
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDP = ?"), {teacher_}), 8);

    // The chooser opens on the same choice; cancelling it copies nothing.
    script.clear();
    // The window keeps the last choice and seeds the chooser with it on the next copy.
    script.drive([&](QDialog* dialog) {
        auto* d = qobject_cast<frmPrintV*>(dialog);
        EXPECT_TRUE(d->Выбор[2]->isChecked());
        EXPECT_EQ(checkedKeys(d, 2), groups);
        d->CancelButton->click();
    });
    w->CopyNagrToGroups(w->Спр);
    EXPECT_TRUE(MessageTexts(script).isEmpty());
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Готово"));
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDP = ?"), {teacher_}), 8);
    // Even after a cancelled copy, lblVib still shows the kept choice as text.
    EXPECT_EQ(w->lblVib->text(), names.join(QStringLiteral(", ")));
}

TEST_F(NagrCommandsTest, CopyingToSubgroupsAndTheLinkNumberCopiesCarry) {
    // The fourth argument gives the load link 57, as linkOf confirms below. IDGG = 2 puts it in
    // subgroup 2.
    const qint64 linked = AddLoad(teacher_, 1, 1, 57);
    Exec(QStringLiteral("UPDATE SPNAGR SET IDGG = 2 WHERE IDN = ?"), {linked});
    frmSPRAV* w = openLoads();

    // Subgroups 0 and 2 chosen for a load of subgroup 2: one copy, for the whole group,
    // carrying the source's link.
    PromptScript script;
    // Two subgroups are chosen but only one row is created. The query below shows the only other
    // row has subgroup 0, so the chosen subgroup that equals the source's own gives no copy.
    choose(script, 3, {0, 2}, true);
    script.answer(vbYes).answer(vbOK);
    SelectKeys(w, w->Спр, {linked});
    w->CopyNagrToGroups(w->Спр);
    EXPECT_TRUE(
        MessageTexts(script)[0].contains(QStringLiteral("нагрузки на подгруппы: 0 (группа "
                                                        "полностью), 2.")));
    EXPECT_EQ(MessageTexts(script).last(), QStringLiteral("Создано строк: 1."));
    // A source that already has a link keeps it and does not become a new head; its copy carries
    // 57.
    EXPECT_EQ(linkOf(linked), 57);
    EXPECT_EQ(QueryTexts(QStringLiteral("SELECT IDGG || '/' || IDNN AS X FROM SPNAGR WHERE IDP = ? "
                                        "AND IDN <> ?"),
                         QStringLiteral("X"), {teacher_, linked}),
              QStringList{"0/57"});

    // Without linking the copies are no link members, whatever the source is; a group
    // copy keeps the source's subgroup.
    script.clear();
    choose(script, 2, {2}, false);
    script.answer(vbYes).answer(vbOK);
    w->ref();
    SelectKeys(w, w->Спр, {linked});
    w->CopyNagrToGroups(w->Спр);
    EXPECT_EQ(MessageTexts(script).last(), QStringLiteral("Создано строк: 1."));
    // In a copy to group 2 made without linking, IDGG stays 2 (the source's subgroup) and IDNN is
    // 0.
    EXPECT_EQ(QueryTexts(QStringLiteral("SELECT IDGG || '/' || IDNN AS X FROM SPNAGR WHERE IDP = ? "
                                        "AND IDG = 2"),
                         QStringLiteral("X"), {teacher_}),
              QStringList{"2/0"});

    // No to the confirmation writes nothing.
    script.clear();
    // Option 0 (all) with linking asked, but the No answer stops everything before any write.
    choose(script, 0, {}, true);
    script.answer(vbNo);
    SelectKeys(w, w->Спр, {linked});
    w->CopyNagrToGroups(w->Спр);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Строки не были скопированы."));
    // 3 rows = the source plus the two copies made earlier in this test.
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDP = ?"), {teacher_}), 3);
}

TEST_F(NagrCommandsTest, AFailedCopyStoresNothing) {
    // The trigger aborts any insert with IDG 4. That is the last of the three chosen groups, so
    // the copies for groups 2 and 3 are already written when it fires.
    const qint64 a = AddLoad(teacher_, 1, 1);
    // The third group refuses its copy.
    Exec(
        QStringLiteral("CREATE TRIGGER no_copy BEFORE INSERT ON SPNAGR WHEN NEW.IDG = 4 "
                       "BEGIN SELECT RAISE(ABORT, 'запрещено'); END"));
    frmSPRAV* w = openLoads();
    PromptScript script;
    choose(script, 2, {2, 3, 4}, true);
    script.answer(vbYes).answer(vbOK);
    SelectKeys(w, w->Спр, {a});
    w->CopyNagrToGroups(w->Спр);
    // Only the confirmation and the error message appear; there is no count message.
    ASSERT_EQ(MessageTexts(script).size(), 2);
    EXPECT_TRUE(
        MessageTexts(script)[1].startsWith(QStringLiteral("Произошла непредвиденная ошибка: ")));
    EXPECT_TRUE(MessageTexts(script)[1].endsWith(QStringLiteral(" Строки не были скопированы.")));
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Строки не были скопированы."));
    // Only the source remains, so the copies for groups 2 and 3 were not kept. The source also
    // gets no link number, even though linking was asked for.
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDP = ?"), {teacher_}), 1);
    EXPECT_EQ(linkOf(a), 0);
}

// ---- linking ----

namespace {

const QString kLinkQuestion = QStringLiteral("Связать выделенные нагрузки?");
const QString kCancelled = QStringLiteral("Операция отменена.");

// The first of these keys in the list's order.
qint64 firstInList(frmSPRAV* w, const QList<qint64>& keys) {
    for (qint64 key : RowKeys(w, w->Спр))
        if (keys.contains(key)) return key;
    return 0;
}

}  // namespace

TEST_F(NagrCommandsTest, TwoEqualLoadsGetTheFirstKeyAsLinkNumber) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    // Teacher, group, subject and note may differ within a link.
    const qint64 b = AddLoad(teacher_, 2, 3);
    Exec(QStringLiteral("UPDATE SPNAGR SET MEMO = 'другая', IDGG = 1, IDZ = 4 WHERE IDN = ?"), {b});
    // A period missing on one side is no difference.
    Exec(QStringLiteral("UPDATE SPNAGR SET DATNN = NULL WHERE IDN = ?"), {a});
    frmSPRAV* w = openLoads();
    // Linking gives every member the key of whichever selected load shows first in the list.
    const qint64 first = firstInList(w, {a, b});

    PromptScript script;
    script.answer(vbYes);
    SelectKeys(w, w->Спр, {a, b});
    w->Спр->setFocus();
    // Ctrl+Delete on the focused main list starts linking, the same as calling LinkNagr.
    QTest::keyClick(w->Спр, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(MessageTexts(script), QStringList{kLinkQuestion});
    EXPECT_EQ(script.records()[0].icon, vbQuestion);
    EXPECT_EQ(script.records()[0].defaultButton, vbDefaultButton2);
    EXPECT_EQ(linkOf(a), first);
    EXPECT_EQ(linkOf(b), first);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Связано нагрузок: 2"));
    // After linking, the list is rebuilt and still shows both rows.
    EXPECT_EQ(RowKeys(w, w->Спр).size(), 2);  // rebuilt
}

TEST_F(NagrCommandsTest, MergingTwoLinksMovesEveryMember) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 1);
    const qint64 c = AddLoad(teacher_, 3, 1);
    const qint64 d = AddLoad(teacher_, 4, 1);
    const qint64 e = AddLoad(teacher_, 5, 1);
    // Two existing links, a with b and c with d, plus e with no link; the selection takes one load
    // from each.
    setLink({a, b}, a);
    setLink({c, d}, c);
    frmSPRAV* w = openLoads();
    // The merged link takes the number of whichever selected head shows first.
    const qint64 target = firstInList(w, {a, c}) == a ? a : c;

    PromptScript script;
    // The first Yes answers the link question, the second the warning about merging different
    // links.
    script.answer(vbYes).answer(vbYes);
    SelectKeys(w, w->Спр, {a, c, e});
    w->Спр->setFocus();
    w->LinkNagr();
    EXPECT_EQ(MessageTexts(script),
              (QStringList{kLinkQuestion,
                           QStringLiteral("Выделено несколько связанных в разные связи нагрузок. "
                                          "Связать воедино?")}));
    EXPECT_EQ(script.records()[1].icon, vbExclamation);
    // Unselected members b and d move too, because whole links are merged.
    for (qint64 load : {a, b, c, d, e}) EXPECT_EQ(linkOf(load), target) << load;
    // The status counts all five members of the merged link, not the three selected rows.
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Связано нагрузок: 5"));
}

TEST_F(NagrCommandsTest, DetachingAndDissolvingLinks) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 1);
    QList<qint64> five;
    for (int g = 1; g <= 5; ++g) five << AddLoad(teacher_, g, 2);
    setLink({a, b}, a);
    setLink(five, five[0]);
    frmSPRAV* w = openLoads();
    w->Спр->setFocus();

    {
        // Detaching the head of a link of two leaves one load: no link at all.
        PromptScript script;
        script.answer(vbYes);
        SelectKeys(w, w->Спр, {a});
        // With only linked loads selected, LinkNagr detaches them instead of linking.
        w->LinkNagr();
        EXPECT_EQ(MessageTexts(script),
                  QStringList{QStringLiteral("Отсоединить нагрузку от связанных нагрузок?")});
        EXPECT_EQ(linkOf(a), 0);
        EXPECT_EQ(linkOf(b), 0);
        // The status counts the one selected load, even though b's link was cleared as well.
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Рассоединено нагрузок: 1"));
    }
    {
        // Three of five: the other two keep the number of the load that left.
        PromptScript script;
        script.answer(vbYes);
        // The three include the head five[0], yet the two that stay are not renumbered.
        SelectKeys(w, w->Спр, five.mid(0, 3));
        w->LinkNagr();
        EXPECT_EQ(MessageTexts(script),
                  QStringList{QStringLiteral("Отсоединить связанные нагрузки?")});
        for (qint64 load : five.mid(0, 3)) EXPECT_EQ(linkOf(load), 0);
        for (qint64 load : five.mid(3)) EXPECT_EQ(linkOf(load), five[0]);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Рассоединено нагрузок: 3"));
    }
    {
        PromptScript script;
        script.answer(vbYes);
        // Selecting every remaining member asks to dissolve the link rather than detach, and
        // clears it.
        SelectKeys(w, w->Спр, five.mid(3));
        w->LinkNagr();
        EXPECT_EQ(MessageTexts(script),
                  QStringList{QStringLiteral("Рассоединить связанные нагрузки?")});
        for (qint64 load : five) EXPECT_EQ(linkOf(load), 0);
    }
}

TEST_F(NagrCommandsTest, LinkRefusalsAndTheLessonsWarning) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 1, 0, 72);  // other hours
    const qint64 c = AddLoad(teacher_, 3, 1);
    frmSPRAV* w = openLoads();
    w->Спр->setFocus();
    const QString unequal = QStringLiteral(
        "Связывание не выполнено, так как связываемые нагрузки должны иметь одинаковые параметры "
        "(количество часов, период выполнения и др.), за исключением параметров: преподаватель, "
        "группа, подгруппа, дисциплина. Занятия всех связанных нагрузок проводятся в одной "
        "аудитории в одно и то же время.");

    struct Case {
        const char* label;
        QList<qint64> selected;
        std::function<void()> prepare;
        QList<int> answers;
        QStringList texts;
    };
    const QString lessonsWarning = QStringLiteral(
        "По выделенным нагрузкам имеются назначенные занятия (см. Журнал занятий). Связывание "
        "нагрузок может привести к нежелательным последствиям, например, к неправильному подсчету "
        "количества выполненных часов. Рекомендуется в справочнике нагрузки создать "
        "дополнительные аналогичные нагрузки с другими параметрами связывания. Продолжить?");
    const QString nothing = QStringLiteral(
        "Выделите строки, которые необходимо связать, либо одну или несколько ранее связанных "
        "строк, которые нужно рассоединить.");
    // Each case must end with the cancel status and with a and b unlinked. The cases run in order
    // on the same database, so each prepare builds on the changes of the ones before.
    const QList<Case> cases = {
        {"nothing selected", {}, [] {}, {vbOK}, {nothing}},
        {"one unlinked load", {a}, [] {}, {vbOK}, {nothing}},
        {"other hours", {a, b}, [] {}, {vbYes, vbOK}, {kLinkQuestion, unequal}},
        {"lessons counted when not calculated",
         {a, c},
         [&] {
             // With NO_CALC set on both loads, CH differs (10 against 12), and the loads count as
             // unequal.
             Exec(QStringLiteral("UPDATE SPNAGR SET NO_CALC = -1, CH = 10 WHERE IDN = ?"), {a});
             Exec(QStringLiteral("UPDATE SPNAGR SET NO_CALC = -1, CH = 12 WHERE IDN = ?"), {c});
         },
         {vbYes, vbOK},
         {kLinkQuestion, unequal}},
        {"a lesson of an unselected link member",
         {a, c},
         [&] {
             // NO_CALC is reset on every row so the previous case no longer makes a and c unequal.
             // The new member joins c's link through AddLoad's fourth argument, and setLink makes
             // c its own head. The lesson belongs to that unselected member, yet it still raises
             // the warning.
             Exec(QStringLiteral("UPDATE SPNAGR SET NO_CALC = 0"));
             const qint64 member = AddLoad(teacher_, 4, 1, c);
             setLink({c}, c);
             Insert(QStringLiteral("INSERT INTO UROKI (IDN) VALUES (?)"), {member});
         },
         {vbYes, vbNo},
         {kLinkQuestion, lessonsWarning}},
        {"no to the question", {a, c}, [] {}, {vbNo}, {kLinkQuestion}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        k.prepare();
        w->ref();
        w->Спр->setFocus();
        PromptScript script;
        for (int answer : k.answers) script.answer(answer);
        SelectKeys(w, w->Спр, k.selected);
        // With no keys, the selection is cleared explicitly so no row from an earlier case stays
        // selected.
        if (k.selected.isEmpty()) w->Спр->clearSelection();
        w->LinkNagr();
        EXPECT_EQ(MessageTexts(script), k.texts);
        EXPECT_EQ(shell_->statusText(), kCancelled);
        EXPECT_EQ(linkOf(a), 0);
        EXPECT_EQ(linkOf(b), 0);
    }

    // With the loads' lessons accepted, the link is made; the reference's hours
    // not calculated, the numbers of lessons may differ.
    PromptScript script;
    // Yes answers the link question, Yes answers the lessons warning.
    script.answer(vbYes).answer(vbYes);
    SelectKeys(w, w->Спр, {a, c});
    w->LinkNagr();
    // a joins c's existing link. The count of 3 covers a, c and the member added in the fourth
    // case.
    EXPECT_EQ(linkOf(a), c);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Связано нагрузок: 3"));

    // Away from the lists the command only rebuilds the list.
    script.clear();
    // With focus on Cm1[0] instead of a list, no message box appears.
    w->Cm1[0]->setFocus();
    w->LinkNagr();
    EXPECT_TRUE(script.records().isEmpty());
}

// ---- the linked loads ----

TEST_F(NagrCommandsTest, TheLinkedListShowsEveryMemberOfTheLink) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 2);
    // Teacher 99999 has no row, so this load is linked to a but cannot appear in the main list.
    const qint64 orphan = AddLoad(99999, 3, 3);  // its teacher is gone
    const qint64 single = AddLoad(teacher_, 4, 4);
    setLink({a, b, orphan}, a);
    Exec(QStringLiteral("UPDATE SPNAGR SET MEMO = ? WHERE IDN = ?"),
         {QStringLiteral("первая\r\nвторая"), b});
    frmSPRAV* w = openLoads();
    // The main list shows only loads whose teacher exists.
    EXPECT_EQ(RowKeys(w, w->Спр).size(), 3);

    SelectKeys(w, w->Спр, {a});
    // The lower list Спр2 shows every member of the selected load's link, including the orphan. It
    // is sorted here because its order is not under test.
    QList<qint64> linked = RowKeys(w, w->Спр2);
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(linked, (QList<qint64>{a, b, orphan}));
    const int keyColumn = w->KeyColumn();
    for (int i = 0; i < w->Спр2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w->Спр2->topLevelItem(i);
        const qint64 key = frmSPRAV::RowKey(row, keyColumn);
        if (key == orphan) {
            // Column 1 stays empty for the orphan, whose teacher row does not exist.
            EXPECT_EQ(row->text(1), QString());
        } else if (key == b) {
            // The line break in the MEMO is shown as a single space.
            EXPECT_EQ(row->text(8), QStringLiteral("первая вторая"));
        }
        // Linked rows take the same foreground colour as the current row of the main list.
        EXPECT_EQ(row->foreground(5), w->Спр->currentItem()->foreground(1));
    }

    // Sorted as the user last sorted this list, also after the next fill.
    w->Спр2_ColumnClick(5);  // "Дисциплина"
    w->Спр2_ColumnClick(5);  // descending
    SelectKeys(w, w->Спр, {b});
    QStringList subjects = ColumnTexts(w->Спр2, 4);
    QStringList expected = subjects;
    // The expected order is the shown texts sorted descending with CompareRussian, so the check
    // does not depend on the actual subjects.
    std::sort(expected.begin(), expected.end(),
              [](const QString& x, const QString& y) { return CompareRussian(x, y) > 0; });
    EXPECT_EQ(subjects, expected);

    SelectKeys(w, w->Спр, {single});
    // A load with no link leaves the lower list empty.
    EXPECT_EQ(w->Спр2->topLevelItemCount(), 0);
}

// The lower list shows the links of the row the user has just chosen, by mouse and by
// keyboard, and nothing for a row without a link.
TEST_F(NagrCommandsTest, TheLinkedListFollowsTheRowJustChosen) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 2);
    const qint64 single = AddLoad(teacher_, 3, 3);
    const qint64 c = AddLoad(teacher_, 4, 4);
    const qint64 d = AddLoad(teacher_, 5, 5);
    setLink({a, b}, a);
    setLink({c, d}, c);
    frmSPRAV* w = openLoads();
    QTreeWidget* list = w->Спр;
    // Finds the main-list row with this key, or null if it is not shown.
    const auto rowOf = [&](qint64 key) -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (frmSPRAV::RowKey(list->topLevelItem(i), w->KeyColumn()) == key)
                return list->topLevelItem(i);
        return nullptr;
    };
    const auto linked = [&] {
        QList<qint64> keys = RowKeys(w, w->Спр2);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Clicks 20 pixels in from the row's left edge, at its vertical centre, in viewport
    // coordinates, as a real user would.
    const auto click = [&](qint64 key) {
        QTreeWidgetItem* item = rowOf(key);
        EXPECT_TRUE(item);
        if (!item) return;
        const QRect cell = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.left() + 20, cell.center().y()));
    };

    click(c);
    EXPECT_EQ(linked(), (QList<qint64>{c, d}));
    click(single);
    EXPECT_EQ(linked(), QList<qint64>{});
    click(a);
    EXPECT_EQ(linked(), (QList<qint64>{a, b}));
    click(b);
    // Clicking another member of the same link shows the same link.
    EXPECT_EQ(linked(), (QList<qint64>{a, b}));

    // Arrow keys: every step shows the links of the row arrived at, down the whole
    // list and back up.
    list->setFocus();
    // The first row is clicked so it is current and selected before the arrow keys start.
    click(frmSPRAV::RowKey(list->topLevelItem(0), w->KeyColumn()));
    const int rows = list->topLevelItemCount();
    ASSERT_EQ(rows, 5);
    QSet<qint64> visited;
    // 2 × (5 − 1) = 8 steps: four Down presses to the last row, then four Up presses back to the
    // first.
    for (int step = 0; step < 2 * (rows - 1); ++step) {
        QTest::keyClick(list, step < rows - 1 ? Qt::Key_Down : Qt::Key_Up);
        const qint64 now = frmSPRAV::RowKey(list->currentItem(), w->KeyColumn());
        ASSERT_TRUE(list->currentItem()->isSelected());
        visited << now;
        // The expected members follow from which link the current row belongs to: none for single,
        // {a, b} for a or b, and {c, d} otherwise.
        const QList<qint64> want = now == single            ? QList<qint64>{}
                                   : (now == a || now == b) ? QList<qint64>{a, b}
                                                            : QList<qint64>{c, d};
        EXPECT_EQ(linked(), want) << "step " << step << " on load " << now;
    }
    // The walk reaches every row. The first row is reached on the way back up, since the starting
    // click is not counted.
    EXPECT_EQ(visited, (QSet<qint64>{a, b, single, c, d}));
}
