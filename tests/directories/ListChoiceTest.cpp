// The row a directory list leaves chosen after each way it is filled: its current row
// is its selected row, so that the list's own arrows move the selection, a typed
// character moves nothing, and Enter, F9 and Delete act on the row the arrows reached.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "db/DirectoryKind.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryKinds.h"
#include "directories/LessonListModel.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"
#include "record_editor/frmSD1.h"
#include "support/TestSupport.h"
#include "support/TypedKeys.h"

namespace {

// The ways a list is filled: the window opened, activated again, a column's header
// clicked, a row saved in the card (a copy), a row deleted, the import, another filter
// entry, the teacher/group label, loads copied to a group, loads linked.
enum class Fill {
    Opening,
    Activation,
    ColumnSort,
    CardSave,
    Delete,
    Import,
    Filter,
    LabelSwitch,
    Copy,
    Link
};

const char* FillName(Fill f) {
    switch (f) {
        case Fill::Opening:
            return "Opening";
        case Fill::Activation:
            return "Activation";
        case Fill::ColumnSort:
            return "ColumnSort";
        case Fill::CardSave:
            return "CardSave";
        case Fill::Delete:
            return "Delete";
        case Fill::Import:
            return "Import";
        case Fill::Filter:
            return "Filter";
        case Fill::LabelSwitch:
            return "LabelSwitch";
        case Fill::Copy:
            return "Copy";
        case Fill::Link:
            return "Link";
    }
    return "";
}

struct FillCase {
    DirectoryKind kind;
    const char* kindName;
    Fill fill;
};

// Every directory window with each way its list is filled.
std::vector<FillCase> Cases() {
    const std::pair<DirectoryKind, const char*> kinds[] = {
        {kKindNagr, "Nagr"},
        {kKindSpecialities, "Specialities"},
        {kKindGroups, "Groups"},
        {kKindTeachers, "Teachers"},
        {kKindClassrooms, "Classrooms"},
        {kKindClassroomTypes, "ClassroomTypes"},
        {kKindSubjects, "Subjects"},
        {kKindChairs, "Chairs"},
        {kKindHolidays, "Holidays"},
        {kKindBanReasons, "BanReasons"},
        {kKindLessonTimes, "LessonTimes"},
        {kKindUsers, "Users"},
        {kKindLessonTypes, "LessonTypes"},
        {kKindGroupTypes, "GroupTypes"},
        {kKindStudents, "Students"},
        {kKindProjects, "Projects"},
        {kKindStudyForms, "StudyForms"},
        {kKindLessons, "Lessons"},
    };
    std::vector<FillCase> cases;
    for (const auto& [kind, name] : kinds) {
        for (Fill f : {Fill::Opening, Fill::Activation, Fill::ColumnSort})
            cases.push_back({kind, name, f});
        // The lessons list opens no card and deletes no lesson.
        if (kind != kKindLessons)
            for (Fill f : {Fill::CardSave, Fill::Delete}) cases.push_back({kind, name, f});
        if (ToolbarButtonShown(kind, QStringLiteral("keyImp")))
            cases.push_back({kind, name, Fill::Import});
        if (kind == kKindNagr || kind == kKindStudents) cases.push_back({kind, name, Fill::Filter});
        if (kind == kKindNagr)
            for (Fill f : {Fill::LabelSwitch, Fill::Copy, Fill::Link})
                cases.push_back({kind, name, f});
    }
    return cases;
}

// Rows of the kinds the sample leaves empty or holds fewer than five of (the
// students of its first group, "А 11").
const std::pair<DirectoryKind, const char*> kRows[] = {
    {kKindSpecialities,
     "INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('999998', 'Ядерная физика', "
     "'ЯФ')"},
    {kKindUsers, "INSERT INTO USERS (NAIM, ROLE) VALUES ('Диспетчер 2', 1), ('Гость', 2)"},
    {kKindStudents,
     "INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) SELECT IDG, 0, 'Яшин', 'Ян', 'Янович' FROM "
     "SPGRUP WHERE NAIM = 'А 11' UNION ALL SELECT IDG, 0, 'Юдин', 'Юрий', 'Юрьевич' FROM SPGRUP "
     "WHERE NAIM = 'А 11'"},
    {kKindClassrooms, "INSERT INTO SPAUD (IDT, NAIM, SOKR) VALUES (1, 'Лекционная', 'Л')"},
    {kKindClassrooms,
     "INSERT INTO SPKAUD (KAUDI, IDT) VALUES ('101', 1), ('102', 1), ('103', 1), ('104', 1), "
     "('105', 1)"},
    {kKindClassroomTypes,
     "INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Лекционная', 'Л'), ('Лаборатория', 'Лаб'), "
     "('Компьютерный класс', 'КК'), ('Спортивный зал', 'С'), ('Мастерская', 'М')"},
    {kKindChairs,
     "INSERT INTO SPKAF (NAIM) VALUES ('Математики'), ('Физики'), ('Информатики'), ('Языков'), "
     "('Химии')"},
    {kKindHolidays,
     "INSERT INTO HOLI (NAIM, DAY, MN) VALUES ('Новый год', 1, 0), ('Рождество', 7, 0), "
     "('День защитника Отечества', 23, 1), ('Женский день', 8, 2), ('Праздник весны и труда', 1, "
     "4)"},
    {kKindBanReasons,
     "INSERT INTO SPPRIH (NAIM) VALUES ('Болезнь'), ('Командировка'), ('Отпуск'), "
     "('Совещание'), ('Семинар')"},
    {kKindLessonTimes,
     "INSERT INTO UR_TIME (IDUR, NAIM) VALUES (1, '8:30'), (2, '10:10'), (3, '11:50'), "
     "(4, '13:30'), (5, '15:10')"},
    {kKindLessonTypes,
     "INSERT INTO SPTIPZ (NAIM) VALUES ('Лекция'), ('Практика'), ('Лабораторная'), "
     "('Консультация'), ('Семинар')"},
    {kKindGroupTypes,
     "INSERT INTO SPTIPG (NAIM) VALUES ('Очная'), ('Заочная'), ('Вечерняя'), "
     "('Дистанционная'), ('Ускоренная')"},
    {kKindProjects,
     "INSERT INTO SPRASP (DAT1, DAT2) VALUES ('2022-09-01', '2022-09-30'), ('2022-10-01', "
     "'2022-10-31'), ('2022-11-01', '2022-11-30'), ('2022-12-01', '2022-12-28'), ('2023-01-09', "
     "'2023-01-31')"},
    {kKindStudyForms,
     "INSERT INTO SPVID (NAIM) VALUES ('Бюджет'), ('Договор'), ('Целевое'), ('Иностранные "
     "граждане'), ('Ускоренное'), ('Экстернат')"},
};

// What a copy of a row changes in the card so that it is a row of its own: values the
// directory holds once.
const std::pair<DirectoryKind, std::vector<std::pair<const char*, const char*>>> kCopyFields[] = {
    {kKindSpecialities,
     {{"Text1(0)", "999999"}, {"Text1(1)", "Ядерная энергетика"}, {"Text1(2)", "ЯЭ"}}},
    {kKindGroups, {{"Text1(2)", "Я 99"}}},
    {kKindTeachers, {{"Text1(1)", "Яковлев Я.Я."}}},
    {kKindClassrooms, {{"Text1(0)", "999"}}},
    {kKindClassroomTypes, {{"Text1(0)", "Актовый зал"}, {"Text1(1)", "АЗ"}}},
    {kKindSubjects, {{"Text1(1)", "Ядерная физика"}}},
    {kKindChairs, {{"Text1(0)", "Истории"}}},
    {kKindHolidays, {{"Text1(0)", "24"}}},
    {kKindBanReasons, {{"Text1(0)", "Учения"}}},
    {kKindLessonTimes, {{"Text2(0)", "9"}}},
    {kKindUsers, {{"Text1(0)", "Наблюдатель"}}},
    {kKindLessonTypes, {{"Text1(0)", "Экзамен"}}},
    {kKindGroupTypes, {{"Text1(0)", "Экстернат"}}},
    {kKindStudyForms, {{"Text1(0)", "Заочное"}}},
};

class ListAfterFill : public DirectoryTest, public testing::WithParamInterface<FillCase> {
protected:
    DirectoryKind kind() const { return GetParam().kind; }

    // The list the user works in: the lessons view, or the window's main list.
    QAbstractItemView* view() const {
        return w->LessonView ? static_cast<QAbstractItemView*>(w->LessonView)
                             : static_cast<QAbstractItemView*>(w->Спр);
    }
    int rows() const { return view()->model()->rowCount(); }
    qint64 keyAt(int row) const {
        if (w->LessonView) return w->LessonModel->rowKey(row);
        return frmSPRAV::RowKey(w->Спр->topLevelItem(row), w->KeyColumn());
    }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& i : view()->selectionModel()->selectedRows()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The keys the kind's table holds.
    QList<qint64> storedKeys() const {
        QList<qint64> keys;
        for (const QString& k :
             QueryTexts(QStringLiteral("SELECT %1 FROM %2")
                            .arg(DirectoryKeyField(kind()), DirectoryTable(kind())),
                        DirectoryKeyField(kind())))
            keys << k.toLongLong();
        return keys;
    }
    void keys(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The offscreen platform gives the activation back to no window after a modal
        // dialog; a desktop gives it back to the main window.
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(view()->window());
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ProcessEvents();
    }
    // F9 on the chosen row, and the copy saved with "ОК".
    void saveCopy() {
        PromptScript script;
        bool saved = false;
        script.drive([&saved](QDialog* d) {
            auto* card = qobject_cast<frmSD1*>(d);
            ASSERT_TRUE(card);
            for (const auto& [k, fields] : kCopyFields) {
                if (k != card->CardKind) continue;
                for (const auto& [name, text] : fields) {
                    auto* edit = card->findChild<QLineEdit*>(QString::fromLatin1(name));
                    ASSERT_TRUE(edit) << name;
                    edit->setText(QString::fromUtf8(text));
                }
            }
            auto* ok = card->findChild<QPushButton*>(QStringLiteral("Ok"));
            ASSERT_TRUE(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            saved = card->cardResult().saved;
        });
        // A load like another one is saved when the user says so.
        if (kind() == kKindNagr) script.answer(vbYes);
        view()->setFocus();
        keys(Qt::Key_F9);
        ASSERT_TRUE(saved) << script.texts().join(QStringLiteral(" | ")).toStdString();
    }
    // Clicks on rows as the user does, the later ones with Ctrl.
    void clickRows(const QList<int>& rows) {
        for (int i = 0; i < rows.size(); ++i) {
            const QModelIndex at = view()->model()->index(rows[i], 1);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              view()->visualRect(at).center());
        }
        ProcessEvents();
    }

    void fill() {
        PromptScript script;
        switch (GetParam().fill) {
            case Fill::Opening:
                w = open(kind());
                break;
            case Fill::Activation:
                open(kind());
                open(kind() == kKindTeachers ? kKindSubjects : kKindTeachers);
                w = open(kind());
                break;
            case Fill::ColumnSort: {
                w = open(kind());
                QHeaderView* header = w->LessonView ? w->LessonView->header() : w->Спр->header();
                int column = 1;
                while (header->isSectionHidden(column)) ++column;
                const QRect section(header->sectionViewportPosition(column), 0,
                                    header->sectionSize(column), header->height());
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section.center());
                break;
            }
            case Fill::CardSave:
                w = open(kind());
                saveCopy();
                break;
            case Fill::Delete: {
                w = open(kind());
                // A lesson of the sample, or a copy saved for the purpose, which nothing
                // refers to.
                if (!w->LessonView) saveCopy();
                if (HasFatalFailure()) return;
                const QList<qint64> before = storedKeys();
                script.answer(vbYes).answer(vbYes);
                view()->setFocus();
                keys(Qt::Key_Delete);
                ASSERT_EQ(storedKeys().size(), before.size() - 1)
                    << script.texts().join(QStringLiteral(" | ")).toStdString();
                break;
            }
            case Fill::Import:
                w = open(kind());
                script.drive([](QDialog* d) { d->reject(); });
                QTest::mouseClick(
                    w->Toolbar1->widgetForAction(w->ToolbarButton(QStringLiteral("keyImp"))),
                    Qt::LeftButton);
                ASSERT_EQ(script.records().size(), 1);
                break;
            case Fill::Filter: {
                w = open(kind());
                // The next entries of the filter one by one with the arrow, as far as one
                // with five rows, and Enter to the list.
                QWidget* combo = w->Cm1[0]->lineEdit()
                                     ? static_cast<QWidget*>(w->Cm1[0]->lineEdit())
                                     : w->Cm1[0];
                combo->setFocus();
                const int from = w->Cm1[0]->currentIndex();
                do {
                    keys(Qt::Key_Down);
                } while (rows() < 5 && w->Cm1[0]->currentIndex() + 1 < w->Cm1[0]->count());
                ASSERT_GT(w->Cm1[0]->currentIndex(), from);
                keys(Qt::Key_Return);
                ASSERT_EQ(QApplication::focusWidget(), view());
                break;
            }
            case Fill::LabelSwitch:
                w = open(kind());
                QTest::mouseClick(w->Метка2[0], Qt::LeftButton);
                ASSERT_EQ(w->FilterType(), int(kFilterGroup));
                break;
            case Fill::Copy: {
                w = open(kind());
                const qint64 group =
                    Number(QStringLiteral("SELECT IDG FROM SPGRUP ORDER BY IDG DESC LIMIT 1"));
                script.drive([group](QDialog* dialog) {
                    auto* d = qobject_cast<frmPrintV*>(dialog);
                    ASSERT_TRUE(d);
                    d->Выбор[2]->click();
                    for (int i = 0; i < d->Отд[2]->topLevelItemCount(); ++i) {
                        QTreeWidgetItem* item = d->Отд[2]->topLevelItem(i);
                        if (item->text(1).toLongLong() == group)
                            item->setCheckState(0, Qt::Checked);
                    }
                    d->Check1->setChecked(false);
                    d->Command1->click();
                });
                script.answer(vbYes).answer(vbOK);
                view()->setFocus();
                QTest::mouseClick(
                    w->Toolbar1->widgetForAction(w->ToolbarButton(QStringLiteral("keyCopyTo"))),
                    Qt::LeftButton);
                ASSERT_EQ(MessageTexts(script).value(1), QStringLiteral("Создано строк: 1."));
                break;
            }
            case Fill::Link:
                w = open(kind());
                clickRows({0, 1});
                script.answer(vbYes).answer(vbYes);
                keys(Qt::Key_Delete, 1, Qt::ControlModifier);
                ASSERT_TRUE(MessageTexts(script).size() >= 1);
                break;
        }
        ProcessEvents();
    }

    frmSPRAV* w = nullptr;
};

TEST_P(ListAfterFill, TheArrowsMoveTheSelectionAndTheKeysActOnTheRowReached) {
    for (const auto& [k, sql] : kRows)
        if (k == kind()) Exec(QString::fromUtf8(sql));
    // The teaching load opens on a teacher of its own, first by name, with five loads
    // alike but for their groups, which can be linked.
    if (kind() == kKindNagr) {
        const qint64 teacher = AddTeacher();
        for (qint64 group = 1; group <= 5; ++group) AddLoad(teacher, group, 1);
    }
    fill();
    if (HasFatalFailure()) return;
    ASSERT_NE(w, nullptr);
    // The user goes to the list (Tab, or Enter in the filter).
    view()->setFocus();
    ASSERT_GE(rows(), 5);

    // After the fill the current row is the selected one.
    const int start = view()->currentIndex().row();
    ASSERT_GE(start, 0);
    EXPECT_EQ(selectedRows(), QList<int>{start});

    // Two rows on, down or (from the last two rows) up.
    const bool down = start + 2 < rows();
    keys(down ? Qt::Key_Down : Qt::Key_Up, 2);
    const int reached = down ? start + 2 : start - 2;
    ASSERT_EQ(view()->currentIndex().row(), reached);
    EXPECT_EQ(selectedRows(), QList<int>{reached});
    const qint64 key = keyAt(reached);

    // A typed character moves neither the row nor the selection: the list does not search
    // as the user types, which would move the band alone.
    {
        const SpacedTyping spaced;
        for (const TypedKey& k : PrintableKeys()) {
            PressKey(QApplication::focusWidget(), k);
            ASSERT_EQ(view()->currentIndex().row(), reached) << k.name.toStdString();
            ASSERT_EQ(selectedRows(), QList<int>{reached}) << k.name.toStdString();
        }
    }

    // Enter and F9 open the card of that row (cancelled), Delete deletes it or nothing.
    if (!w->LessonView) {
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_F9}) {
            SCOPED_TRACE(k);
            PromptScript script;
            qint64 opened = -1;
            bool copy = false;
            script.drive([&](QDialog* d) {
                auto* card = qobject_cast<frmSD1*>(d);
                ASSERT_TRUE(card);
                opened = card->rowId();
                copy = card->isCopy();
                d->reject();
            });
            keys(k);
            EXPECT_EQ(opened, key);
            EXPECT_EQ(copy, k == Qt::Key_F9);
            ASSERT_EQ(w->focusWidget(), view());
        }
    }
    PromptScript script;
    script.answer(vbYes);
    const QList<qint64> before = storedKeys();
    keys(Qt::Key_Delete);
    ASSERT_FALSE(script.records().isEmpty());
    EXPECT_EQ(script.records().first().text, QStringLiteral("Удалить выделенную строку?"));
    const QList<qint64> after = storedKeys();
    for (qint64 gone : before) {
        if (!after.contains(gone)) {
            EXPECT_EQ(gone, key);
        }
    }
}

std::string CaseName(const testing::TestParamInfo<FillCase>& info) {
    return std::string(info.param.kindName) + "_" + FillName(info.param.fill);
}

INSTANTIATE_TEST_SUITE_P(Directories, ListAfterFill, testing::ValuesIn(Cases()), CaseName);

}  // namespace
