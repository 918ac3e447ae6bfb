// The directory window: opening by kind, captions and columns, toolbar per kind,
// activation, keys and the road to the record card.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "db/DataAccess.h"
#include "db/ListFill.h"
#include "db/SharedState.h"
#include "directories/DirectoryFixture.h"
#include "directories/DirectoryKinds.h"
#include "directories/DirectoryWindows.h"
#include "directories/LessonListModel.h"
#include "directories/frmSPRAV.h"
#include "platform/Database.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/TextFit.h"
#include "record_editor/frmSD1.h"
#include "support/CutTexts.h"
#include "support/TestSupport.h"
#include "support/UserMouse.h"

namespace {

struct KindCase {
    DirectoryKind kind;
    const char* title;
    QStringList headers;
};

const QList<KindCase>& kindCases() {
    static const QList<KindCase> cases = {
        {kKindNagr,
         "Нагрузка",
         {"Преподаватель", "Группа", "П/г", "Дисциплина", "Всего, час.", "Начало", "Окончание",
          "Примечание"}},
        {kKindSpecialities, "Специальности", {"Код", "Наименование специальности", "Сокращение"}},
        {kKindGroups,
         "Учебные группы",
         {"Специальность", "Курс", "Группа", "Кл. руководитель", "Примечание"}},
        {kKindTeachers, "Преподаватели", {"Таб. №", "Фамилия И.О.", "Примечание"}},
        {kKindClassrooms,
         "Аудитории",
         {"Аудитория", "Тип аудитории", "Вместимость, чел.", "Время открытия", "Время закрытия",
          "Примечание"}},
        {kKindClassroomTypes, "Типы аудиторий", {"Наименование", "Сокращение"}},
        {kKindSubjects, "Дисциплины", {"Код", "Наименование", "Полное наименование"}},
        {kKindChairs, "Кафедры", {"Наименование"}},
        {kKindHolidays, "Праздничные дни", {"Наименование", "День", "Месяц"}},
        {kKindBanReasons,
         "Причины запретов",
         {"Наименование", "Табель", "Весь день", "Рабочий день"}},
        {kKindLessonTimes, "Время занятий", {"Номер урока", "Время"}},
        {kKindUsers, "Пользователи", {"Пользователь", "Роль"}},
        {kKindLessonTypes, "Типы занятий", {"Наименование", "Примечание"}},
        {kKindGroupTypes, "Типы групп", {"Наименование", "Примечание"}},
        {kKindStudents,
         "Студенты",
         {"Фамилия", "Имя", "Отчество", "П/г", "Пол", "Дата рождения", "Адрес", "Телефон",
          "Удостоверение личности", "Примечание", "Приказ об отчислении", "Причина отчисления"}},
        {kKindProjects, "Проекты расписаний", {"Начало", "Окончание", "Примечание"}},
        {kKindStudyForms, "Виды обучения", {"Наименование", "Примечание"}},
        {kKindLessons,
         "Занятия",
         {"Дата", "№ урока", "Преподаватель", "Группа", "Подгуппа", "Дисциплина"}},
    };
    return cases;
}

// Converts the Latin-1 key to a QString and asks the window for the toolbar action of that name;
// callers dereference the result directly, so the key must name an action the window has.
QAction* button(frmSPRAV* w, const char* key) { return w->ToolbarButton(QString::fromLatin1(key)); }

// Makes a row the only selected and current one, as a click would.
void pickRow(QTreeWidget* list, int row) {
    // Clearing first means no earlier selection survives alongside the new current row.
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
}

// Failure is recorded with the database's own error text but, being EXPECT and not ASSERT, does
// not stop the test; the id returned is whatever the database reports as last inserted.
qint64 insertRow(const QString& sql, const QVariantList& params = {}) {
    EXPECT_TRUE(gDatabase->execute(sql, params))
        << gDatabase->lastError().description.toStdString();
    return gDatabase->lastInsertId();
}

}  // namespace

// Opens every kind in table order; expectedWindows counts the windows opened so far, so a second
// open of the same kind that created a window would break the count.
TEST_F(DirectoryTest, EachKindOpensOnceWithItsCaptionAndColumns) {
    int expectedWindows = 0;
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(KindNumber(c.kind));
        frmSPRAV* w = open(c.kind);
        ASSERT_TRUE(w);
        ++expectedWindows;
        EXPECT_EQ(w->WindowKind, c.kind);
        // The caption is checked on the directory widget and again on the MDI subwindow that
        // frames it.
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(subOf(w)->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(VisibleHeaders(w->Спр), c.headers);
        // Hidden sort-key column first; the key (all but the lessons) hidden last.
        EXPECT_TRUE(w->Спр->isColumnHidden(0));
        EXPECT_EQ(w->Спр->isColumnHidden(w->Спр->columnCount() - 1), c.kind != kKindLessons);
        // The lessons are shown by a view of their own, with the same columns.
        if (c.kind == kKindLessons) {
            ASSERT_TRUE(w->LessonView);
            EXPECT_TRUE(w->LessonView->isVisible());
            EXPECT_FALSE(w->Спр->isVisible());
            // Collects the headers of the non-hidden columns of LessonModel in column order, to
            // compare with the same header list the item list is checked against.
            QStringList shown;
            for (int col = 0; col < w->LessonModel->columnCount(); ++col)
                if (!w->LessonView->isColumnHidden(col))
                    shown << w->LessonModel->headerData(col, Qt::Horizontal).toString();
            EXPECT_EQ(shown, c.headers);
        } else {
            // Every other kind has no lesson view at all.
            EXPECT_FALSE(w->LessonView);
        }
        // The menu command again brings the same window to the front.
        EXPECT_EQ(open(c.kind), w);
        EXPECT_EQ(shell_->mdiArea()->activeSubWindow(), subOf(w));
        // Reopening added no window.
        EXPECT_EQ(windowCount(), expectedWindows);
    }
    // Kind 13 has no directory.
    EXPECT_EQ(open(static_cast<DirectoryKind>(13)), nullptr);
    // The refused open leaves the window count where it was.
    EXPECT_EQ(windowCount(), expectedWindows);
}

TEST_F(DirectoryTest, SchoolWordingColumns) {
    // With gSchoolMode set to 1 the specialities lose their code column and the subjects show
    // "Трудность" in place of the full name.
    gSchoolMode = 1;
    EXPECT_EQ(VisibleHeaders(open(kKindSpecialities)->Спр),
              (QStringList{"Наименование специальности", "Сокращение"}));
    frmSPRAV* subjects = open(kKindSubjects);
    EXPECT_EQ(VisibleHeaders(subjects->Спр), (QStringList{"Наименование", "Трудность"}));
    // The hidden key column still carries the header text "ID".
    EXPECT_EQ(subjects->Спр->headerItem()->text(subjects->KeyColumn()), QStringLiteral("ID"));
}

TEST_F(DirectoryTest, ToolbarAndFiltersByKind) {
    struct Case {
        DirectoryKind kind;
        QStringList shown;  // buttons (not separators) shown
        QStringList separators;
        bool filter;  // Метка2(0) and Cm1(0)
    };
    // Five kinds cover the main toolbar shapes: loads with three separators, users with no import,
    // students with separator 5, groups and lessons.
    const QList<Case> cases = {
        {kKindNagr,
         {"keyAdd", "keyEdit", "keyCopy", "keyDel", "keyImp", "keyCopyTo", "keyNagrLock",
          "keyAllDay", "keyAnl", "keyJur", "keyPlac", "keyIndRasp"},
         {"keySep1", "keySep2", "keySep3"},
         true},
        {kKindUsers, {"keyAdd", "keyEdit", "keyCopy", "keyDel", "keyIndRasp"}, {"keySep1"}, false},
        {kKindStudents,
         {"keyAdd", "keyEdit", "keyCopy", "keyDel", "keyImp"},
         {"keySep1", "keySep5"},
         true},
        {kKindGroups,
         {"keyAdd", "keyEdit", "keyCopy", "keyDel", "keyImp", "keyIndRasp"},
         {"keySep1"},
         false},
        {kKindLessons,
         {"keyAdd", "keyEdit", "keyCopy", "keyDel", "keyImp", "keyIndRasp"},
         {"keySep1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KindNumber(c.kind));
        frmSPRAV* w = open(c.kind);
        QStringList shown;
        QStringList separators;
        // Actions are walked in toolbar order and split by isSeparator into two lists of object
        // names, so the expected lists must follow the toolbar's own order, not just its contents.
        for (QAction* a : w->Toolbar1->actions())
            if (a->isVisible()) (a->isSeparator() ? separators : shown) << a->objectName();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(separators, c.separators);
        EXPECT_EQ(w->Метка2[0]->isVisible(), c.filter);
        EXPECT_EQ(w->Cm1[0]->isVisible(), c.filter);
        // The second filter combo is shown for the students only; the second list and Label1(0)
        // for the loads only.
        EXPECT_EQ(w->Cm1[1]->isVisible(), c.kind == kKindStudents);
        EXPECT_EQ(w->Спр2->isVisible(), c.kind == kKindNagr);
        EXPECT_EQ(w->Label1[0]->isVisible(), c.kind == kKindNagr);

        // The card opens from every list but the lessons; commands without an action
        // yet are disabled rather than dead.
        const bool card = c.kind != kKindLessons;
        EXPECT_EQ(button(w, "keyAdd")->isEnabled(), card);
        EXPECT_EQ(button(w, "keyEdit")->isEnabled(), card);
        EXPECT_EQ(button(w, "keyCopy")->isEnabled(), card);
        // Import is checked only where it is shown.
        if (c.shown.contains(QStringLiteral("keyImp"))) {
            EXPECT_TRUE(button(w, "keyImp")->isEnabled());
        }
        // These four are checked for every kind, shown or not, so the test relies on each window
        // having all four actions.
        for (const char* key : {"keyAnl", "keyJur", "keyIndRasp", "keyPlac"})
            EXPECT_FALSE(button(w, key)->isEnabled()) << key;
    }
    frmSPRAV* nagr = open(kKindNagr);
    // The tooltip carries the shortcut in parentheses; keyPlac has an empty one.
    EXPECT_EQ(button(nagr, "keyNagrLock")->toolTip(),
              QStringLiteral("Связать/разорвать нагрузки (Ctrl+Delete)"));
    EXPECT_EQ(button(nagr, "keyAdd")->toolTip(), QStringLiteral("Новая строка (Insert)"));
    EXPECT_EQ(button(nagr, "keyPlac")->toolTip(), QString());
}

// ---- activation ----

TEST_F(DirectoryTest, FirstActivationBuildsTheListOnce) {
    // The database's count of executed statements serves as a measure of work done.
    auto statements = [] { return gDatabase->statementCount(); };

    quint64 before = statements();
    frmSPRAV* teachers = open(kKindTeachers);
    const quint64 opening = statements() - before;
    before = statements();
    teachers->ref();
    // A rebuild through ref() costs exactly what the whole opening cost, so the opening built the
    // list once; had it built twice, the opening would cost about twice a rebuild and the counts
    // would differ.
    EXPECT_EQ(opening, statements() - before);

    // The students window fills its group and subgroup filters and builds once.
    before = statements();
    frmSPRAV* students = open(kKindStudents);
    const quint64 openingStudents = statements() - before;
    before = statements();
    // Filling a groups combo once is counted with the rebuild, so the students' opening equals one
    // group list fill plus one build.
    QComboBox groups;
    FillList(&groups, kListGroups);
    students->ref();
    EXPECT_EQ(openingStudents, statements() - before);
    // Both filters start on their first entry.
    EXPECT_EQ(students->Cm1[0]->currentIndex(), 0);
    EXPECT_EQ(students->Cm1[1]->currentIndex(), 0);
}

TEST_F(DirectoryTest, ModalDialogKeepsTheSelection) {
    frmSPRAV* w = open(kKindTeachers);
    // More than six rows, so row 5 exists and is not the last.
    ASSERT_GT(w->Спр->topLevelItemCount(), 6);
    pickRow(w->Спр, 5);
    QTreeWidgetItem* picked = w->Спр->topLevelItem(5);
    const quint64 before = gDatabase->statementCount();

    // The area reports no active window while a dialog or another program has the
    // focus, and the same window once it comes back.
    Q_EMIT shell_->mdiArea()->subWindowActivated(nullptr);
    Q_EMIT shell_->mdiArea()->subWindowActivated(subOf(w));

    // The scripted handler lets pending events run while the dialog is up, and the dialog then
    // ends as rejected.
    PromptScript script;
    script.drive([](QDialog*) { ProcessEvents(); }, QDialog::Rejected);
    QDialog dialog(shell_);
    RunModal(&dialog);
    ProcessEvents();

    // No statement ran, so neither the reactivation nor the dialog rebuilt the list; the same item
    // pointer shows the rows were not recreated.
    EXPECT_EQ(gDatabase->statementCount(), before);
    EXPECT_EQ(w->Спр->topLevelItem(5), picked);
    EXPECT_EQ(frmSPRAV::SelectedRow(w->Спр), picked);
    EXPECT_EQ(w->Спр->selectedItems().size(), 1);
}

TEST_F(DirectoryTest, BringingBackRebuildsAllButLoadAndStudents) {
    frmSPRAV* teachers = open(kKindTeachers);
    frmSPRAV* nagr = open(kKindNagr);
    const int teacherRows = teachers->Спр->topLevelItemCount();
    const int loadRows = nagr->Спр->topLevelItemCount();
    // The new load goes to the teacher the loads filter shows now, so a rebuild of the loads list
    // would have shown it.
    const QVariant firstTeacher = nagr->Cm1[0]->currentData();

    // Both rows are written straight to the database behind the open windows.
    insertRow(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Новиков Н.Н.')"));
    insertRow(
        QStringLiteral(
            "INSERT INTO SPNAGR (IDP, IDG, IDD, CHSEM, IDGG, IDNN) VALUES (?, 1, 1, 10, 0, 0)"),
        {firstTeacher});

    EXPECT_EQ(open(kKindTeachers), teachers);
    // Bringing the teachers back rebuilt them: one more row, with the new name in column 2.
    EXPECT_EQ(teachers->Спр->topLevelItemCount(), teacherRows + 1);
    EXPECT_TRUE(ColumnTexts(teachers->Спр, 2).contains(QStringLiteral("Новиков Н.Н.")));

    EXPECT_EQ(open(kKindNagr), nagr);
    // Bringing the loads back did not rebuild them, though the new load matches their filter.
    EXPECT_EQ(nagr->Спр->topLevelItemCount(), loadRows);

    // A window just closed is not brought back: the menu opens a new one.
    subOf(teachers)->close();
    // LoadNewSpr is called before events run, while the closed window still exists, and must give
    // a new one.
    frmSPRAV* again = LoadNewSpr(kKindTeachers);
    EXPECT_NE(again, teachers);
    ProcessEvents();
    // Once events run the closed window is gone, leaving the new teachers window and the loads.
    EXPECT_EQ(windowCount(), 2);
}

// ---- keys and the road to the card ----

namespace {

// What one card opened during a test reported: its kind, the row it was opened for (0 for a new
// row) and whether it copies.
struct CardCall {
    DirectoryKind kind;
    qint64 rowId;
    bool copy;
    bool saved;  // what the card reported as it closed
};

// Every card opened while the script runs is recorded and cancelled.
void recordCards(PromptScript& script, QList<CardCall>& calls, int count) {
    // Each drive call handles one upcoming dialog; the card is recorded as it opens with saved set
    // to true, and the finished handler overwrites that with what the card reports. The index at
    // is captured because later cards grow the list, and calls is captured by reference, so it
    // must outlive every card the script can still meet.
    for (int i = 0; i < count; ++i)
        script.drive([&calls](QDialog* d) {
            auto* card = qobject_cast<frmSD1*>(d);
            ASSERT_TRUE(card);
            const qsizetype at = calls.size();
            calls << CardCall{card->CardKind, card->rowId(), card->isCopy(), true};
            QObject::connect(card, &QDialog::finished, card,
                             [&calls, at, card] { calls[at].saved = card->cardResult().saved; });
        });
}

// The next card is filled by `fill` and saved; `result` receives what the card did.
void saveCard(PromptScript& script, std::function<void(frmSD1&)> fill, CardResult& result) {
    // Reset first, so a card that never opens leaves saved false.
    result = CardResult{};
    script.drive([fill, &result](QDialog* d) {
        auto* card = qobject_cast<frmSD1*>(d);
        ASSERT_TRUE(card);
        fill(*card);
        // The card is filled, then confirmed with Ok_Click, and only then asked what it did.
        card->Ok_Click();
        result = card->cardResult();
    });
}

void setText(frmSD1& card, const char* name, const QString& text) {
    // Widgets are found by object name, such as "Text1(1)"; a missing one fails the test and
    // leaves the card untouched.
    auto* edit = card.findChild<QLineEdit*>(QString::fromUtf8(name));
    ASSERT_TRUE(edit) << name;
    edit->setText(text);
}

void choose(frmSD1& card, const char* name, int position) {
    auto* combo = card.findChild<QComboBox*>(QString::fromUtf8(name));
    ASSERT_TRUE(combo) << name;
    combo->setCurrentIndex(position);
}

}  // namespace

TEST_F(DirectoryTest, KeysOpenTheCardForTheRightRow) {
    frmSPRAV* w = open(kKindTeachers);
    pickRow(w->Спр, 2);
    // The key comes from the hidden key column and must be positive, so it cannot be mistaken for
    // the 0 a new row is opened with.
    const qint64 key = frmSPRAV::RowKey(w->Спр->topLevelItem(2), w->KeyColumn());
    ASSERT_GT(key, 0);

    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        qint64 rowId;
        bool copy;
    };
    // Return and keypad Enter edit the current row, F9 copies it, and Insert opens an empty card
    // with row 0.
    const QList<Step> steps = {
        {Qt::Key_Return, Qt::NoModifier, key, false},
        {Qt::Key_Enter, Qt::KeypadModifier, key, false},
        {Qt::Key_F9, Qt::NoModifier, key, true},
        {Qt::Key_Insert, Qt::NoModifier, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        PromptScript script;
        QList<CardCall> calls;
        recordCards(script, calls, 1);
        gSprKind = static_cast<DirectoryKind>(-1);
        QTest::keyClick(w->Спр, Qt::Key(s.key), s.modifiers);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].kind, kKindTeachers);
        EXPECT_EQ(calls[0].rowId, s.rowId);
        EXPECT_EQ(calls[0].copy, s.copy);
        // Cancelled: the focus is back in the list and the selection unchanged.
        EXPECT_FALSE(calls[0].saved);
        // After the cancelled card the focus is back in the list.
        EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(w->Спр));
        EXPECT_EQ(frmSPRAV::SelectedRow(w->Спр), w->Спр->topLevelItem(2));
    }

    PromptScript script;
    QList<CardCall> calls;
    // Three drives are primed: the edit button is expected to use one, and the chairs double click
    // below reuses the same script and list.
    recordCards(script, calls, 3);
    button(w, "keyEdit")->trigger();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].rowId, key);

    // Nothing chosen: Enter and F9 do nothing; Shift+Enter is no command.
    calls.clear();
    // Shift+Return runs while a row is still selected and must open nothing; the selection is then
    // cleared before Return and F9.
    QTest::keyClick(w->Спр, Qt::Key_Return, Qt::ShiftModifier);
    w->Спр->clearSelection();
    QTest::keyClick(w->Спр, Qt::Key_Return);
    QTest::keyClick(w->Спр, Qt::Key_F9);
    EXPECT_TRUE(calls.isEmpty());

    // Double click in an empty list adds a row (the sample has no chairs).
    frmSPRAV* chairs = open(kKindChairs);
    ASSERT_EQ(chairs->Спр->topLevelItemCount(), 0);
    // A double click at the viewport's centre hits no row, and the card opens for a new row, row
    // 0.
    QTest::mouseDClick(chairs->Спр->viewport(), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, kKindChairs);
    EXPECT_EQ(calls[0].rowId, 0);

    // The lessons list opens no card.
    calls.clear();
    frmSPRAV* lessons = open(kKindLessons);
    ASSERT_GT(lessons->LessonModel->rowCount(), 0);
    // Neither keys nor a double click on the lesson view reach a card.
    for (int k : {int(Qt::Key_Return), int(Qt::Key_F9), int(Qt::Key_Insert)})
        QTest::keyClick(lessons->LessonView, Qt::Key(k));
    QTest::mouseDClick(lessons->LessonView->viewport(), Qt::LeftButton);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DirectoryTest, EscMovesTowardsTheFilter) {
    frmSPRAV* students = open(kKindStudents);
    students->Спр->setFocus();
    QTest::keyClick(students->Спр, Qt::Key_Escape);
    QWidget* focused = students->focusWidget();
    // The students' first filter combo may hand its focus to its line edit, so either widget
    // counts.
    EXPECT_TRUE(focused == students->Cm1[0] || focused == students->Cm1[0]->lineEdit());

    frmSPRAV* nagr = open(kKindNagr);
    nagr->Спр2->setFocus();
    QTest::keyClick(nagr->Спр2, Qt::Key_Escape);
    // In the loads, Esc in the second list moves the focus up to the main list.
    EXPECT_EQ(nagr->focusWidget(), static_cast<QWidget*>(nagr->Спр));

    frmSPRAV* specialities = open(kKindSpecialities);
    specialities->Спр->setFocus();
    QTest::keyClick(specialities->Спр, Qt::Key_Escape);
    // The specialities have no filter, so Esc leaves the focus in the list.
    EXPECT_EQ(specialities->focusWidget(), static_cast<QWidget*>(specialities->Спр));
}

TEST_F(DirectoryTest, SavedRowIsSelectedAfterTheRebuild) {
    frmSPRAV* w = open(kKindTeachers);
    const int rows = w->Спр->topLevelItemCount();
    PromptScript script;
    CardResult result;
    saveCard(
        script, [](frmSD1& card) { setText(card, "Text1(1)", QStringLiteral("Щукин Щ.Щ.")); },
        result);
    button(w, "keyAdd")->trigger();
    // On failure, the texts of every prompt the script met are printed joined by " | ".
    ASSERT_TRUE(result.saved) << script.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(w->Спр->topLevelItemCount(), rows + 1);
    QTreeWidgetItem* row = frmSPRAV::SelectedRow(w->Спр);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(2), QStringLiteral("Щукин Щ.Щ."));
    // The one selected row after the rebuild is the saved one: its key equals the id the card
    // reported.
    EXPECT_EQ(frmSPRAV::RowKey(row, w->KeyColumn()), result.rowId);
    EXPECT_EQ(w->Спр->selectedItems().size(), 1);
}

TEST_F(DirectoryTest, SavedLoadOfAnotherTeacherMovesTheFilter) {
    frmSPRAV* w = open(kKindNagr);
    // At least three entries, so position 2 exists in the filter.
    ASSERT_GE(w->Cm1[0]->count(), 3);
    const QString teacherB = w->Cm1[0]->itemText(2);
    // Builds a card filler for a teacher position: first entries in the other three combos and
    // "44" hours; column 5 of the list is "Всего, час." (column 0 is the hidden sort key), hence
    // the check for 44 below.
    auto newLoad = [](int teacherPosition) {
        return [teacherPosition](frmSD1& card) {
            choose(card, "Cm1(0)", teacherPosition);
            choose(card, "Cm1(1)", 0);
            choose(card, "Cm1(2)", 0);
            choose(card, "Cm1(3)", 0);
            setText(card, "Text1(4)", QStringLiteral("44"));
        };
    };
    CardResult result;
    {
        PromptScript script;
        saveCard(script, newLoad(2), result);
        QTest::keyClick(w->Спр, Qt::Key_Insert);
        ASSERT_TRUE(result.saved) << script.texts().join(QStringLiteral(" | ")).toStdString();
    }
    // The filter moved to the saved load's teacher, and every row in column 1 now shows that
    // teacher.
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 2);
    for (const QString& t : ColumnTexts(w->Спр, 1)) EXPECT_EQ(t, teacherB);
    QTreeWidgetItem* row = frmSPRAV::SelectedRow(w->Спр);
    ASSERT_TRUE(row);
    EXPECT_EQ(frmSPRAV::RowKey(row, w->KeyColumn()), result.rowId);
    EXPECT_EQ(row->text(5), QStringLiteral("44"));
    EXPECT_EQ(w->Спр->selectedItems().size(), 1);

    // A load of a teacher the filter does not list leaves the filter alone.
    insertRow(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Яшин Я.Я.')"));
    {
        PromptScript script;
        saveCard(
            script,
            [&newLoad](frmSD1& card) {
                auto* teachers = card.findChild<QComboBox*>(QStringLiteral("Cm1(0)"));
                ASSERT_TRUE(teachers);
                // The position is looked up by name in the card's own combo.
                newLoad(teachers->findText(QStringLiteral("Яшин Я.Я.")))(card);
            },
            result);
        button(w, "keyAdd")->trigger();
        ASSERT_TRUE(result.saved) << script.texts().join(QStringLiteral(" | ")).toStdString();
    }
    // The filter stays on position 2 and the new load is not among the listed rows.
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 2);
    EXPECT_FALSE(RowKeys(w, w->Спр).contains(result.rowId));
}

TEST_F(DirectoryTest, SavedStudentOfAnotherGroupMovesTheFilter) {
    frmSPRAV* w = open(kKindStudents);
    // At least five entries, so position 4 exists.
    ASSERT_GE(w->Cm1[0]->count(), 5);
    pickRow(w->Спр, 1);
    const qint64 student = frmSPRAV::RowKey(w->Спр->topLevelItem(1), w->KeyColumn());
    PromptScript script;
    CardResult result;
    saveCard(
        script, [](frmSD1& card) { choose(card, "Cm1(4)", 4); }, result);
    QTest::keyClick(w->Спр, Qt::Key_Return);
    ASSERT_TRUE(result.saved) << script.texts().join(QStringLiteral(" | ")).toStdString();
    // Editing keeps the student's id.
    EXPECT_EQ(result.rowId, student);
    EXPECT_EQ(w->Cm1[0]->currentIndex(), 4);
    ASSERT_TRUE(frmSPRAV::SelectedRow(w->Спр));
    EXPECT_EQ(frmSPRAV::RowKey(frmSPRAV::SelectedRow(w->Спр), w->KeyColumn()), student);
}

// ---- sizes a user meets ----

namespace {

// Whether a window shows its toolbar, filters and every column in full.
void ExpectShownInFull(frmSPRAV* w, QMdiSubWindow* sub, QMdiArea* area) {
    // Events run first so the layouts settle before geometry is read.
    ProcessEvents();
    const QRect room = area->viewport()->rect();
    // The subwindow's geometry, in the area's viewport coordinates, must fit inside the viewport.
    EXPECT_TRUE(room.contains(sub->geometry()))
        << sub->geometry().width() << "x" << sub->geometry().height();
    // No button of the toolbar went into the "»" menu.
    for (QAction* a : w->Toolbar1->actions()) {
        if (!a->isVisible()) continue;
        // An action pushed into the overflow menu keeps its tool button but hides it.
        QWidget* button = w->Toolbar1->widgetForAction(a);
        ASSERT_TRUE(button) << a->objectName().toStdString();
        EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString();
    }
    // The filter frame must end within the window, and each visible combo be at least as wide as
    // its minimum size hint.
    if (w->Рамка4->isVisible()) {
        EXPECT_LE(w->Рамка4->geometry().right(), w->width());
        for (QComboBox* combo : w->Cm1)
            if (combo->isVisible()) {
                EXPECT_GE(combo->width(), combo->minimumSizeHint().width());
            }
    }
    // The list shown: the item list, or the lessons' paged view in its place.
    QTreeView* list = w->LessonView ? w->LessonView : static_cast<QTreeView*>(w->Спр);
    QAbstractItemModel* model = list->model();
    QHeaderView* header = list->header();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (list->isColumnHidden(c)) continue;
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        // Each visible section is wide enough for its caption and ends within the viewport, so
        // nothing needs horizontal scrolling to be read.
        EXPECT_GE(header->sectionSize(c), HeaderCaptionWidth(header, c, caption))
            << caption.toStdString();
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c),
                  list->viewport()->width())
            << caption.toStdString();
    }
}

}  // namespace

TEST_F(DirectoryTest, EachWindowOpensShowingEveryColumnAndItsToolbar) {
    // The main window's first size on a 1400 by 900 screen.
    shell_->resize(1120, 720);
    ProcessEvents();
    // Nine kinds are checked, each closed before the next opens.
    for (const DirectoryKind kind :
         {kKindNagr, kKindSpecialities, kKindGroups, kKindTeachers, kKindSubjects, kKindLessonTimes,
          kKindUsers, kKindStudents, kKindLessons}) {
        SCOPED_TRACE(KindNumber(kind));
        frmSPRAV* w = open(kind);
        ASSERT_TRUE(w);
        ExpectShownInFull(w, subOf(w), shell_->mdiArea());
        // No text comes cut: the teachers' names, the specialities' long names, the
        // lessons' dates and subjects in the rows read so far.
        QTreeView* list = w->LessonView ? w->LessonView : static_cast<QTreeView*>(w->Спр);
        const QAbstractItemModel* model = list->model();
        if (kind == kKindLessons) {
            // The lessons must have rows, or the text check below would pass with nothing read.
            ASSERT_GT(model->rowCount(), 0);
        }
        for (int c = 0; c < model->columnCount(); ++c) {
            if (list->isColumnHidden(c)) continue;
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                // Every visible column is at least as wide as each text in it, measured with the
                // list's font; for the lessons, rowCount covers only the rows fetched so far.
                EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(text))
                    << text.toStdString();
            }
        }
        // The caption shows whole in the title bar.
        QMdiSubWindow* sub = subOf(w);
        // The title bar option is built from the subwindow as its style would draw it, then the
        // style's label rectangle is compared with the caption's width in a bold title bar font.
        QStyleOptionTitleBar bar;
        bar.initFrom(sub);
        bar.text = sub->windowTitle();
        bar.icon = sub->windowIcon();
        bar.titleBarFlags = sub->windowFlags();
        bar.subControls = QStyle::SC_All;
        bar.rect = QRect(0, 0, sub->width(),
                         sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        EXPECT_GE(sub->style()
                      ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, sub)
                      .width(),
                  QFontMetrics(bold).horizontalAdvance(sub->windowTitle()))
            << sub->windowTitle().toStdString();
        // The linked loads line up under the loads.
        if (kind == kKindNagr) {
            // Only columns whose next column is also visible are compared, so the last visible
            // column, followed by the hidden key, is left out.
            for (int c = 0; c + 1 < model->columnCount(); ++c)
                if (!list->isColumnHidden(c) && !list->isColumnHidden(c + 1)) {
                    EXPECT_EQ(w->Спр2->columnWidth(c), list->columnWidth(c)) << c;
                }
        }
        // Closing each window keeps the windows from crowding one another.
        subOf(w)->close();
        ProcessEvents();
    }
}

// A students list narrower than its texts: the names stay whole, and the longest texts
// (an address, a document, a note) are cut to one width, end in "…" and show whole in
// their tooltips.
TEST_F(DirectoryTest, ANarrowListCutsOnlyItsLongestTexts) {
    // The list is fitted to a 1366 by 768 screen before the texts are made long.
    shell_->resize(1366, 768);
    ProcessEvents();
    frmSPRAV* w = open(kKindStudents);
    ASSERT_TRUE(w);
    ASSERT_GT(w->Спр->topLevelItemCount(), 0);
    const qint64 id = RowKeys(w, w->Спр).first();
    const QString address = QStringLiteral(
        "Российская Федерация, Свердловская область, город Каменск-Уральский, "
        "улица Героев Социалистического Труда, дом 118, корпус 3, квартира 275");
    const QString document = QStringLiteral(
        "Паспорт гражданина Российской Федерации серии "
        "6512 номер 654321, выдан отделением УФМС");
    // The long texts are written straight to the database, and ref() rebuilds the list so they
    // appear.
    ASSERT_TRUE(gDatabase->execute("UPDATE SPSTUD SET ADR = ?, DOC = ?, MEMO = ? WHERE ID = ?",
                                   {address, document, "Староста группы, профорг", id}));
    w->ref();
    // At 1300 by 500 the subwindow is narrower than the students' full texts.
    subOf(w)->resize(1300, 500);
    ProcessEvents();

    QTreeWidget* list = w->Спр;
    const QStringList headers = {"Фамилия", "Имя", "Отчество", "П/г", "Пол", "Дата рождения"};
    // The cells of the name and date columns must show whole in every row.
    for (int c = 0; c < list->columnCount(); ++c) {
        if (!headers.contains(list->headerItem()->text(c))) continue;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QModelIndex cell = list->model()->index(r, c);
            EXPECT_FALSE(CellTextCut(list, cell)) << cell.data().toString().toStdString();
        }
    }
    QTreeWidgetItem* row = nullptr;
    // The key sits in the last column, so the row is found by matching its text to the id.
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(list->columnCount() - 1) == QString::number(id))
            row = list->topLevelItem(r);
    ASSERT_TRUE(row);
    // The address and the document are each found by their text, scrolled into view, shown cut and
    // given whole in the tooltip at the cell's centre.
    for (const QString& text : {address, document}) {
        int column = -1;
        for (int c = 0; c < list->columnCount(); ++c)
            if (row->text(c) == text) column = c;
        ASSERT_GE(column, 0);
        const QModelIndex cell = list->model()->index(list->indexOfTopLevelItem(row), column);
        list->scrollTo(cell);
        ProcessEvents();
        EXPECT_TRUE(CellTextCut(list, cell));
        EXPECT_EQ(ToolTipAt(list->viewport(), list->visualRect(cell).center()), text);
    }
    // A name shown whole has no tooltip of its own.
    const QModelIndex surname = list->model()->index(list->indexOfTopLevelItem(row), 1);
    list->scrollTo(surname);
    ProcessEvents();
    EXPECT_EQ(ToolTipAt(list->viewport(), list->visualRect(surname).center()), QString());
}

TEST_F(DirectoryTest, AWindowOpensAtTheSizeTheUserGaveIt) {
    frmSPRAV* w = open(kKindTeachers);
    QMdiSubWindow* sub = subOf(w);
    const QSize first = sub->size();
    // Starting from, say, 500 by 400, the given size is 560 by 360: 60 wider and 40 lower.
    const QSize given(first.width() + 60, first.height() - 40);
    DragFrameCorner(sub, 60, -40);  // the user drags its corner
    ASSERT_EQ(sub->size(), given);
    sub->close();
    ProcessEvents();
    // The window reopened after closing comes back at the size the drag gave it.
    w = open(kKindTeachers);
    EXPECT_EQ(subOf(w)->size(), given);
    // Narrowed below its columns, the list keeps every caption whole and scrolls.
    subOf(w)->resize(200, 300);
    ProcessEvents();
    for (int c = 0; c < w->Спр->columnCount(); ++c) {
        if (w->Спр->isColumnHidden(c)) continue;
        EXPECT_GE(w->Спр->header()->sectionSize(c), HeaderTextWidth(w->Спр, c));
    }
}

TEST_F(DirectoryTest, TheHeaderShowsTheSortOfAClick) {
    frmSPRAV* w = open(kKindTeachers);
    QHeaderView* header = w->Спр->header();
    const auto clickHeader = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, header->height() / 2));
    };
    // Before any click the rows keep the query's order and no indicator shows.
    EXPECT_FALSE(header->isSortIndicatorShown());  // the order of the query
    clickHeader(2);                                // "Фамилия И.О."
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QStringList names = ColumnTexts(w->Спр, 2);
    // Ascending order is checked with CompareRussian, the collation the names are expected to
    // follow.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return CompareRussian(a, b) < 0;
    }));
    // A second click on the same column turns the order to descending.
    clickHeader(2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Moving to column 1 keeps the descending direction instead of starting again at ascending.
    clickHeader(1);  // "Таб. №": another column keeps the direction
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}
