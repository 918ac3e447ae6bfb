// Opening the card: missing rows, a row another connection is writing, a store that
// fails, the defaults of new rows and the modified mark.

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "db/DataAccess.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "platform/Controls.h"
#include "platform/DateBox.h"
#include "record_editor/CardFixture.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

void SaveByKeys(frmSD1& card) {
    // With no focused control the key goes to the card itself, so the save keys are always
    // delivered.
    QWidget* target = card.focusWidget() ? card.focusWidget() : static_cast<QWidget*>(&card);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

// The first teacher, given a personnel number: the number names a teacher's card.
qint64 FirstTeacher() {
    // The lowest teacher key is given personnel number 101, which the card's title then shows as
    // "Преподаватель: 101".
    const qint64 key =
        gDatabase->scalar(QStringLiteral("SELECT IDP FROM SPPREP ORDER BY IDP")).toLongLong();
    gDatabase->execute(QStringLiteral("UPDATE SPPREP SET TABNOM='101' WHERE IDP=?"), {key});
    return key;
}

TEST_F(CardTest, MissingRowIsReportedAndNoCardShows) {
    // Key 999999 is tried for editing and for copying; the message says "копируемая" for a copy
    // and "редактируемая" otherwise.
    for (bool copy : {false, true}) {
        PromptScript script;
        EXPECT_FALSE(
            RunCard(kKindTeachers, 999999, copy, [](frmSD1&) { ADD_FAILURE() << "card shown"; }));
        EXPECT_EQ(script.records().size(), 1);
        EXPECT_EQ(
            MessageTexts(script),
            QStringList{QStringLiteral("Не найдена ") + (copy ? "копируемая" : "редактируемая") +
                        " запись. Обновите окно (F3), выделите другую строку."});
        EXPECT_EQ(script.records().first().icon, vbExclamation);
    }
}

TEST_F(CardTest, RowThatAnotherConnectionWritesOpensForViewingOnly) {
    const qint64 key = FirstTeacher();
    const QString path = gDatabase->path();
    // The test database is closed and opened again from its file, so that two separate connections
    // share it.
    CloseTestDatabase();
    DbError err;
    gDatabase = Database::open(path, false, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();
    std::unique_ptr<Database> other = Database::open(path, false, &err);
    ASSERT_TRUE(other);
    // BEGIN IMMEDIATE takes the SQLite write lock for the other connection, and while it is held
    // the card opens for viewing only.
    ASSERT_TRUE(other->execute(QStringLiteral("BEGIN IMMEDIATE")));

    // The stored name is read first, so the card can be shown to display it though its boxes are
    // disabled.
    const QString name = ReadBack(QStringLiteral("SELECT FAMIO FROM SPPREP WHERE IDP=?"), {key});
    PromptScript script;
    EXPECT_FALSE(RunCard(kKindTeachers, key, false, [&](frmSD1& card) {
        EXPECT_TRUE(card.CardReadOnly);
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Преподаватель: 101"));
        for (const char* field : {"Text1(0)", "Text1(1)", "Text1(2)"})
            EXPECT_FALSE(Child<QLineEdit>(card, field)->isEnabled()) << field;
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(1)")->text(), name);
        EXPECT_TRUE(Child<QPushButton>(card, "Ok")->isEnabled());
        Child<QPushButton>(card, "Ok")->click();  // nothing changed: closes without a write
        EXPECT_FALSE(card.isVisible());
    }));
    EXPECT_EQ(MessageTexts(script),
              QStringList{QStringLiteral("Извините, но эта строка (или соседняя строка) данного "
                                         "справочника редактируется другим "
                                         "пользователем. Одновременное внесение изменений "
                                         "несколькими пользователями в одну строку "
                                         "может привести к порче данных. Попробуйте "
                                         "отредактировать строку в другое время. Сейчас "
                                         "возможен только просмотр.")});

    // Once the other connection is done, the row can be edited, and the edit holds the
    // file until the card saves.
    ASSERT_TRUE(other->execute(QStringLiteral("COMMIT")));
    PromptScript again;
    EXPECT_TRUE(RunCard(kKindTeachers, key, false, [&](frmSD1& card) {
        EXPECT_FALSE(card.CardReadOnly);
        // While the card is open for editing, the other connection cannot begin a write, so the
        // card holds the write lock until it saves.
        EXPECT_FALSE(other->execute(QStringLiteral("BEGIN IMMEDIATE")));
        TypeInto(card, "Text1(2)", "Отпуск");
        SaveByKeys(card);
    }));
    EXPECT_EQ(MessageTexts(again), QStringList());
    // After the save the other connection gets the lock at once, rolls back and then reads the
    // memo that the card stored.
    EXPECT_TRUE(other->execute(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_TRUE(other->execute(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(
        other->scalar(QStringLiteral("SELECT MEMO FROM SPPREP WHERE IDP=?"), {key}).toString(),
        QStringLiteral("Отпуск"));

    // Cancelling an edit lets go of the file too.
    EXPECT_FALSE(RunCard(kKindTeachers, key, false, [](frmSD1& card) { card.reject(); }));
    // After a cancelled edit the lock is free again as well.
    EXPECT_TRUE(other->execute(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_TRUE(other->execute(QStringLiteral("ROLLBACK")));
}

TEST_F(CardTest, FailedStoreKeepsTheCardOpenWithItsInput) {
    // The trigger makes every insert into SPPREP fail with the text "отказ", which the error
    // message must carry.
    ASSERT_TRUE(
        gDatabase->execute(QStringLiteral("CREATE TRIGGER refuse_teacher BEFORE INSERT ON SPPREP "
                                          "BEGIN SELECT RAISE(ABORT, 'отказ'); END")));
    const int teachers = GetRecordCount(QStringLiteral("SELECT * FROM SPPREP"));
    PromptScript script;
    const CardResult result = OpenCard(kKindTeachers, 0, false, [&](frmSD1& card) {
        TypeInto(card, "Text1(1)", "Новиков Н.Н.");
        SaveByKeys(card);
        EXPECT_TRUE(card.isVisible());
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(1)")->text(), QStringLiteral("Новиков Н.Н."));
        EXPECT_EQ(card.cardResult().rowId, 0);
        EXPECT_FALSE(card.cardResult().saved);
        // The failed store leaves gChangeCounter at 0; only the later successful save raises it to
        // 1.
        EXPECT_EQ(gChangeCounter, 0);
        // With the cause gone, the same card saves.
        ASSERT_TRUE(gDatabase->execute(QStringLiteral("DROP TRIGGER refuse_teacher")));
        SaveByKeys(card);
    });
    EXPECT_TRUE(result.saved);
    ASSERT_EQ(MessageTexts(script).size(), 1);
    EXPECT_TRUE(MessageTexts(script).first().startsWith(QStringLiteral(
        "Возникла ошибка при сохранении данных. Проверьте, изменились ли данные в справочнике. "
        "Ошибка: ")));
    EXPECT_TRUE(MessageTexts(script).first().contains(QStringLiteral("отказ")));
    EXPECT_EQ(GetRecordCount(QStringLiteral("SELECT * FROM SPPREP")), teachers + 1);
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT FAMIO FROM SPPREP WHERE IDP=?"), {result.rowId}),
              QStringLiteral("Новиков Н.Н."));
    EXPECT_EQ(gChangeCounter, 1);
}

TEST_F(CardTest, TextBoxesHoldNoMoreThanTheirDatabaseFields) {
    PromptScript script;
    EXPECT_FALSE(RunCard(kKindStudents, 0, false, [](frmSD1& card) {
        // The limit follows the database column, so the note holds 50 though it is described with
        // 100.
        EXPECT_EQ(FieldSize(Child<QLineEdit>(card, "Text1(11)")), 50);   // the note: 100 described
        EXPECT_EQ(FieldSize(Child<QLineEdit>(card, "Text1(10)")), 100);  // the document
        card.reject();
    }));
}

TEST_F(CardTest, NewLoadTakesTheBrowsersFilterAndThePeriod) {
    struct Case {
        int filterKind;
        int position;
        const char* preset;  // the card list that takes the browser's choice
    };
    // Filter kind 0 presets Cm1(0) and kind 1 presets Cm1(1); kind 2, with a classroom list,
    // presets neither list.
    for (const Case& c : {Case{0, 2, "Cm1(0)"}, Case{1, 3, "Cm1(1)"}, Case{2, 1, ""}}) {
        SCOPED_TRACE(c.filterKind);
        // Kind 1 uses the groups list, kind 0 the teachers list and any other kind the classrooms
        // list.
        const ListCode list =
            c.filterKind == 1 ? kListGroups : (c.filterKind == 0 ? kListTeachers : kListClassrooms);
        const CardFilter filter = MakeFilter(list, c.filterKind, c.position);
        // DirectoryFilters is shared, and the card reads the filter stored under kKindNagr as the
        // browser's choice.
        DirectoryFilters().insert(kKindNagr, filter);
        PromptScript script;
        RunCard(kKindNagr, 0, false, [&](frmSD1& card) {
            EXPECT_EQ(card.windowTitle(), QStringLiteral("Нагрузка: Новая"));
            EXPECT_EQ(Child<QComboBox>(card, "Cm1(2)")->currentIndex(), 0);
            for (const char* name : {"Cm1(0)", "Cm1(1)"}) {
                const auto* cb = Child<QComboBox>(card, name);
                if (QByteArray(c.preset) == name) {
                    EXPECT_EQ(cb->currentData(), filter.key) << name;
                    EXPECT_EQ(cb->currentText(), filter.text) << name;
                } else {
                    EXPECT_EQ(cb->currentIndex(), -1) << name;
                }
            }
            EXPECT_EQ(Child<DateBox>(card, "DT1(5)")->date(), QDate(2022, 9, 1));
            EXPECT_EQ(Child<DateBox>(card, "DT1(6)")->date(), QDate(2023, 6, 30));
            EXPECT_EQ(FocusedControl(card), QStringLiteral("Cm1(0)"));
            card.reject();
        });
    }
    // Without a study period both dates are today.
    gPeriodStart = QDate(1899, 12, 30);
    gPeriodEnd = QDate();
    PromptScript script;
    RunCard(kKindNagr, 0, false, [](frmSD1& card) {
        EXPECT_EQ(Child<DateBox>(card, "DT1(5)")->date(), QDate::currentDate());
        EXPECT_EQ(Child<DateBox>(card, "DT1(6)")->date(), QDate::currentDate());
        card.reject();
    });
    // An existing load is named by the browser's filter.
    const qint64 load =
        gDatabase->scalar(QStringLiteral("SELECT IDN FROM SPNAGR ORDER BY IDN")).toLongLong();
    RunCard(kKindNagr, load, false, [&](frmSD1& card) {
        // After the loop the stored filter is that of the last case, kind 2, and its text follows
        // "Нагрузка: " in the title.
        EXPECT_EQ(card.windowTitle(), "Нагрузка: " + DirectoryFilters().value(kKindNagr).text);
        card.reject();
    });
}

TEST_F(CardTest, CardsThatNeedTheirDirectoryWindowDoNotOpenWithoutIt) {
    DirectoryFilters().clear();
    PromptScript script;
    EXPECT_FALSE(RunCard(kKindNagr, 0, false, [](frmSD1&) { ADD_FAILURE() << "load card shown"; }));
    EXPECT_FALSE(
        RunCard(kKindStudents, 0, false, [](frmSD1&) { ADD_FAILURE() << "student card shown"; }));
    // The refusal is silent, and no prompt of any kind is recorded.
    EXPECT_EQ(script.records().size(), 0);
    // An existing student needs no window.
    const qint64 student =
        gDatabase->scalar(QStringLiteral("SELECT ID FROM SPSTUD ORDER BY ID")).toLongLong();
    bool shown = false;
    RunCard(kKindStudents, student, false, [&](frmSD1& card) {
        shown = true;
        card.reject();
    });
    EXPECT_TRUE(shown);
}

TEST_F(CardTest, NewStudentTakesTheGroupOfTheStudentsWindowInTheMainWindow) {
    DirectoryFilters().clear();
    FakeShell shell;
    ScopedShell installed(&shell);
    shell.show();
    frmSPRAV* students = LoadNewSpr(kKindStudents);
    ASSERT_TRUE(students);
    ProcessEvents();
    ASSERT_GE(students->Cm1[0]->count(), 3);
    // The third group of the window's list is chosen, and its key is what the new card's group
    // list must hold.
    students->Cm1[0]->setCurrentIndex(2);
    const QVariant chosen = students->Cm1[0]->currentData();
    PromptScript script;
    bool shown = false;
    script.drive([&](QDialog* d) {
        auto* card = qobject_cast<frmSD1*>(d);
        ASSERT_TRUE(card) << d->metaObject()->className();
        shown = true;
        const auto* group = Child<QComboBox>(*card, "Cm1(4)");
        EXPECT_EQ(group->currentIndex(), 2);
        EXPECT_EQ(group->currentData(), chosen);
        EXPECT_EQ(Child<QComboBox>(*card, "Cm1(5)")->currentText(),
                  QStringLiteral("0 (группа полностью)"));
        EXPECT_EQ(Child<QComboBox>(*card, "Cm1(6)")->currentText(), QStringLiteral("Мужской"));
        // The birth date starts 17 years before today.
        EXPECT_EQ(Child<DateBox>(*card, "DT1(7)")->date(), QDate::currentDate().addYears(-17));
        EXPECT_EQ(FocusedControl(*card), QStringLiteral("Text1(1)"));
        EXPECT_TRUE(Child<QLabel>(*card, "Label1(0)")->font().bold());
        card->reject();
    });
    // Insert on the window's grid opens the new student card, which the drive handler checks and
    // rejects.
    students->Спр->setFocus();
    QTest::keyClick(students->Спр, Qt::Key_Insert);
    EXPECT_TRUE(shown);
}

TEST_F(CardTest, NewStudentOpensFromTheStudentsWindowInTheSchoolWording) {
    DirectoryFilters().clear();
    // gSchoolMode 1 selects the school wording, and the group still comes over from the window's
    // list.
    gSchoolMode = 1;
    FakeShell shell;
    ScopedShell installed(&shell);
    shell.show();
    frmSPRAV* students = LoadNewSpr(kKindStudents);
    ASSERT_TRUE(students);
    ProcessEvents();
    ASSERT_GE(students->Cm1[0]->count(), 2);
    students->Cm1[0]->setCurrentIndex(1);
    const QVariant chosen = students->Cm1[0]->currentData();
    PromptScript script;
    bool shown = false;
    script.drive([&](QDialog* d) {
        auto* card = qobject_cast<frmSD1*>(d);
        ASSERT_TRUE(card) << d->metaObject()->className();
        shown = true;
        EXPECT_EQ(Child<QComboBox>(*card, "Cm1(4)")->currentData(), chosen);
        card->reject();
    });
    students->Спр->setFocus();
    QTest::keyClick(students->Спр, Qt::Key_Insert);
    EXPECT_TRUE(shown);
}

TEST_F(CardTest, ExistingRowValuesLoadAsStored) {
    // A student with Nulls: the subgroup takes its default, the unset birth date stays
    // empty; sex False.
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPSTUD (FAM, IM, IDG, POL) VALUES ('Пустов', 'П', 999, 0)")));
    const qint64 id = gDatabase->lastInsertId();
    PromptScript script;
    RunCard(kKindStudents, id, false, [](frmSD1& card) {
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Студент: Пустов"));
        EXPECT_EQ(Child<QComboBox>(card, "Cm1(4)")->currentIndex(), -1);  // no such group
        EXPECT_EQ(ControlTag(Child<QComboBox>(card, "Cm1(4)")), QStringLiteral("-1"));
        EXPECT_EQ(Child<QComboBox>(card, "Cm1(5)")->currentIndex(), 0);
        EXPECT_EQ(Child<QComboBox>(card, "Cm1(6)")->currentText(), QStringLiteral("Женский"));
        EXPECT_EQ(Child<DateBox>(card, "DT1(7)")->text(), QString());
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(3)")->text(), QString());
        EXPECT_FALSE(card.CardModified);
        card.reject();
    });
    // A reason for bans: "Рабочий день" counts only with "Весь день".
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPPRIH (NAIM, ALLDAY, RABDAY) VALUES ('Ремонт', -1, -1)")));
    const qint64 ban = gDatabase->lastInsertId();
    RunCard(kKindBanReasons, ban, false, [](frmSD1& card) {
        auto* allDay = Child<QCheckBox>(card, "Ch1(2)");
        auto* workDay = Child<QCheckBox>(card, "Ch1(3)");
        EXPECT_TRUE(allDay->isChecked());
        EXPECT_TRUE(workDay->isEnabled());
        // Clearing "Весь день" disables the work-day box and its caption but leaves it checked.
        allDay->click();
        EXPECT_FALSE(workDay->isEnabled());
        EXPECT_FALSE(Child<QLabel>(card, "Label1(3)")->isEnabled());
        EXPECT_TRUE(workDay->isChecked());
        EXPECT_TRUE(card.windowTitle().endsWith(QStringLiteral(" *")));
        card.reject();
    });
    EXPECT_EQ(MessageTexts(script), QStringList());
}

TEST_F(CardTest, ModifiedMarkEscAndAnUnchangedOk) {
    const qint64 key = FirstTeacher();
    PromptScript script;
    // Typing and deleting again leaves the mark; Esc writes nothing and asks nothing.
    EXPECT_FALSE(RunCard(kKindTeachers, key, false, [&](frmSD1& card) {
        EXPECT_FALSE(card.CardModified);
        auto* memo = Child<QLineEdit>(card, "Text1(2)");
        memo->setFocus();
        memo->end(false);
        QTest::keyClick(memo, Qt::Key_X);
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Преподаватель: 101 *"));
        // Deleting the typed letter brings back the stored text, yet the mark stays.
        QTest::keyClick(memo, Qt::Key_Backspace);
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Преподаватель: 101 *"));
        EXPECT_TRUE(card.CardModified);
        // Escape from the memo closes the card without a question, and RunCard reports no save.
        QTest::keyClick(memo, Qt::Key_Escape);
        EXPECT_FALSE(card.isVisible());
    }));
    // OK on an unchanged row closes without a write.
    EXPECT_FALSE(RunCard(kKindTeachers, key, false, [](frmSD1& card) {
        QTest::mouseClick(Child<QPushButton>(card, "Ok"), Qt::LeftButton);
        EXPECT_FALSE(card.isVisible());
    }));
    // A new row starts without the mark; the first keystroke adds it once.
    const CardResult closed = OpenCard(kKindTeachers, 0, false, [](frmSD1& card) {
        // For a new row CardModified is already true before any typing, while the title gains " *"
        // only with the first keystroke.
        EXPECT_TRUE(card.CardModified);
        TypeInto(card, "Text1(1)", "Аб");
        EXPECT_EQ(card.windowTitle(), QStringLiteral("Преподаватель: Новая *"));
        // Closing by close() rather than reject() also stores nothing and asks nothing.
        card.close();
    });
    EXPECT_FALSE(closed.saved);
    EXPECT_EQ(MessageTexts(script), QStringList());
    EXPECT_EQ(gChangeCounter, 0);
    EXPECT_EQ(closed.rowId, 0);
}

TEST_F(CardTest, ChangeCounterWrapsAbove30000) {
    PromptScript script;
    // A save raises gChangeCounter by one up to 30000, and from 30000 the next save sets it to 0.
    for (const auto& [before, after] : {std::pair{29999, 30000}, std::pair{30000, 0}}) {
        gChangeCounter = before;
        RunCard(kKindChairs, 0, false, [&](frmSD1& card) {
            // Each run gives its chair a different name.
            TypeInto(card, "Text1(0)", "Кафедра " + QString::number(before));
            SaveByKeys(card);
        });
        EXPECT_EQ(gChangeCounter, after);
    }
}

}  // namespace

namespace {

TEST_F(CardTest, ShowRecordCardRunsTheCardModally) {
    PromptScript script;
    script.drive([](QDialog* d) {
        auto* card = qobject_cast<frmSD1*>(d);
        ASSERT_TRUE(card);
        TypeInto(*card, "Text1(0)", "Кафедра физики");
        // Ctrl with keypad Enter saves just as Ctrl+Return does.
        QTest::keyClick(card->focusWidget(), Qt::Key_Enter,
                        Qt::ControlModifier | Qt::KeypadModifier);
    });
    const CardResult result = ShowRecordCard(CardRequest{kKindChairs, 0, false});
    EXPECT_TRUE(result.saved);
    // The modal card itself is recorded as a prompt, with its object name and its title.
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().first().dialogObjectName, QStringLiteral("frmSD1"));
    EXPECT_EQ(script.records().first().title, QStringLiteral("Кафедра: Новая"));
    EXPECT_GT(result.rowId, 0);
    EXPECT_EQ(ReadBack(QStringLiteral("SELECT NAIM FROM SPKAF WHERE IDK=?"), {result.rowId}),
              QStringLiteral("Кафедра физики"));

    // A card that cannot load is not shown at all.
    const CardResult missing = ShowRecordCard(CardRequest{kKindChairs, 424242, false});
    EXPECT_FALSE(missing.saved);
    EXPECT_EQ(missing.rowId, 0);
    // The second record is the missing-row message box, so no second card was shown.
    EXPECT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records().last().kind, PromptKind::MessageBox);
}

}  // namespace
