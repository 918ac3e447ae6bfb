// Editing in the card: keys, the number rules, the clipboard, the quote picker and help.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "db/DataAccess.h"
#include "platform/DateBox.h"
#include "platform/Help.h"
#include "record_editor/CardFixture.h"
#include "record_editor/frmSim.h"

namespace {

// Makes the card the active window, so that focus changes send their events.
void Activate(frmSD1& card) {
    // Both the application's active window and the window's own activation are set, and pending
    // events are then processed, so the focus checks that follow see a settled card.
    QApplication::setActiveWindow(&card);
    card.activateWindow();
    ProcessEvents();
}

// Gives focus to a control found by its object name, such as "Text1(2)", with OtherFocusReason, as
// if the user had reached it some way other than Tab or a click.
void Focus(frmSD1& card, const char* name) {
    Child<QWidget>(card, QString::fromLatin1(name))->setFocus(Qt::OtherFocusReason);
}

// Finds an action by object name inside the child named Toolbar1 and fires it the way a toolbar
// click would, so each test drives the toolbar rather than calling card methods.
void Trigger(frmSD1& card, const char* key) {
    QAction* action = Child<QWidget>(card, QStringLiteral("Toolbar1"))
                          ->findChild<QAction*>(QString::fromLatin1(key));
    // ASSERT_TRUE in this void helper returns only from the helper, not from the test, so a
    // missing action is reported with its key and the test goes on without the trigger.
    ASSERT_TRUE(action) << key;
    action->trigger();
}

TEST_F(CardTest, EnterMovesOnCtrlEnterSavesAndTheToolbarIsComplete) {
    PromptScript script;
    RunCard(kKindTeachers, 0, false, [](frmSD1& card) {
        Activate(card);
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text1(0)"));
        // Return moves Text1(0) to Text1(1), and keypad Enter then moves on to Text1(2), so both
        // Enter keys step one field forward.
        QTest::keyClick(card.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text1(1)"));
        QTest::keyClick(card.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text1(2)"));
        // Ctrl+Shift+Enter is no command of the card.
        QTest::keyClick(card.focusWidget(), Qt::Key_Return,
                        Qt::ControlModifier | Qt::ShiftModifier);
        // The card is still visible, so Ctrl+Shift+Return neither saved nor closed it, unlike
        // Ctrl+Return.
        EXPECT_TRUE(card.isVisible());

        // Each action is listed as objectName=toolTip, so one comparison checks the order, the
        // names and the tooltips of all six actions.
        QStringList tools;
        for (QAction* a : Child<QWidget>(card, "Toolbar1")->actions())
            tools << a->objectName() + "=" + a->toolTip();
        EXPECT_EQ(tools,
                  (QStringList{"Save=Сохранить и закрыть (Ctrl+S)", "Copy=Копировать (Ctrl+C)",
                               "Paste=Вставить (Ctrl+V)", "Undo=Отменить (Ctrl+Z)",
                               "keySim=Вставить кавычки", "Help=Руководство пользователя (F1)"}));
        QStringList buttons;
        // The buttons are found by their object names, and the third keeps its name exactly as
        // written.
        for (const char* b : {"Ok", "Cancel", "Комманда2"})
            buttons << Child<QPushButton>(card, QString::fromUtf8(b))->text();
        EXPECT_EQ(buttons, (QStringList{"OK", "Отмена", "Помощь"}));
        card.reject();
    });

    // In the lesson times Enter starts a new line; in the lesson number it moves on.
    RunCard(kKindLessonTimes, 0, false, [](frmSD1& card) {
        Activate(card);
        // A lesson-times card starts in Text2(0) and shows Frame2 in place of Frame1.
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text2(0)"));
        EXPECT_FALSE(Child<QWidget>(card, "Frame1")->isVisible());
        EXPECT_TRUE(Child<QWidget>(card, "Frame2")->isVisible());
        QTest::keyClick(card.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text2(1)"));
        // Text2(1) is a multi-line box: Return inside it starts a new line, so the two times
        // become "8.30\n9.15" and focus stays put.
        auto* times = Child<QPlainTextEdit>(card, "Text2(1)");
        QTest::keyClicks(times, "8.30");
        QTest::keyClick(times, Qt::Key_Return);
        QTest::keyClicks(times, "9.15");
        EXPECT_EQ(times->toPlainText(), QStringLiteral("8.30\n9.15"));
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Text2(1)"));
        card.reject();
    });
    // Neither card showed any message.
    EXPECT_EQ(MessageTexts(script), QStringList());
}

TEST_F(CardTest, CtrlEnterChecksATypedListTextFirst) {
    PromptScript script;
    QString focus;
    EXPECT_FALSE(RunCard(kKindGroups, 0, false, [&](frmSD1& card) {
        Activate(card);
        // With the course and the name filled, the speciality list is the field that the single
        // message names.
        TypeInto(card, "Text1(1)", "1");
        TypeInto(card, "Text1(2)", "Г-1");
        auto* speciality = Child<QComboBox>(card, "Cm1(0)");
        speciality->setFocus();
        QTest::keyClicks(speciality, "zzz");
        EXPECT_EQ(speciality->currentText(), QStringLiteral("zzz"));
        // Ctrl+Return goes to the focused combo box; "zzz" matches no entry and is cleared before
        // the required-list message is shown, and RunCard then reports no save.
        QTest::keyClick(card.focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(speciality->currentText(), QString());
        focus = FocusedControl(card);
    }));
    EXPECT_EQ(MessageTexts(script),
              QStringList{"Необходимо обязательно выбрать строку в списке \"! Специальность\"."});
    EXPECT_EQ(focus, QStringLiteral("Cm1(0)"));
}

TEST_F(CardTest, ListsCompleteWhatIsTyped) {
    PromptScript script;
    RunCard(kKindUsers, 0, false, [](frmSD1& card) {
        Activate(card);
        auto* role = Child<QComboBox>(card, "Cm1(1)");
        role->setFocus();
        QTest::keyClicks(role, "d");  // no match: stays as typed
        EXPECT_EQ(role->currentIndex(), -1);
        QTest::keyClick(role, Qt::Key_Backspace);
        // Typing the four letters "Дисп" completes to the nine-letter "Диспетчер", and the added
        // part stays selected: 9 − 4 = 5 letters, "етчер".
        TypeInto(card, "Cm1(1)", "Дисп");
        EXPECT_EQ(role->currentText(), QStringLiteral("Диспетчер"));
        EXPECT_EQ(role->lineEdit()->selectedText(), QStringLiteral("етчер"));
        // The typing also sets the modified mark, the " *" at the end of the title.
        EXPECT_TRUE(card.windowTitle().endsWith(QStringLiteral(" *")));
        card.reject();
    });
}

TEST_F(CardTest, WholeNumberFieldIsCheckedWhenLeft) {
    struct Case {
        const char* typed;
        const char* after;
        bool refused;
    };
    // Each case gives the typed text, the text after Tab and whether the field refuses to be left;
    // 40000 is over 32767 and is cut to it, while "12,5" passes unchanged.
    for (const Case& c :
         {Case{"", "", false}, Case{"40000", "32767", false}, Case{"12,5", "12,5", false},
          Case{"-5", "-5", true}, Case{"5a", "5a", true}}) {
        SCOPED_TRACE(c.typed);
        PromptScript script;
        QString focus, selected;
        QString text;
        RunCard(kKindGroups, 0, false, [&](frmSD1& card) {
            Activate(card);
            TypeInto(card, "Text1(1)", QString::fromLatin1(c.typed));
            // Tab leaves the course box, which starts its check; events are processed before its
            // text, focus and selection are read.
            QTest::keyClick(card.focusWidget(), Qt::Key_Tab);
            ProcessEvents();
            auto* course = Child<QLineEdit>(card, "Text1(1)");
            text = course->text();
            focus = FocusedControl(card);
            selected = course->selectedText();
            card.reject();
        });
        EXPECT_EQ(text, QString::fromLatin1(c.after));
        // A refused value shows one message, keeps focus in the box and selects all of its text
        // (for "-5" the selection is "-5"); an accepted value lets focus go on to Text1(2).
        if (c.refused) {
            EXPECT_EQ(MessageTexts(script),
                      QStringList{"Введите целое число. Здесь можно вводить только цифры!"});
            EXPECT_EQ(focus, QStringLiteral("Text1(1)"));
            EXPECT_EQ(selected, QString::fromLatin1(c.after));
        } else {
            EXPECT_EQ(MessageTexts(script), QStringList());
            EXPECT_EQ(focus, QStringLiteral("Text1(2)"));
        }
    }
}

TEST_F(CardTest, PasteAndCopyThroughTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    PromptScript script;
    RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
        Activate(card);
        auto* name = Child<QLineEdit>(card, "Text1(1)");
        TypeInto(card, "Text1(1)", "Иванов И.");
        // Position 6 is right after "Иванов", so the paste lands between the surname and the
        // initials.
        name->setCursorPosition(6);
        clipboard->setText(QStringLiteral("ab\r\ncd"));
        Trigger(card, "Paste");
        // The pasted "ab\r\ncd" arrives as "ab cd", with the line break pair turned into one
        // space, so five characters go in and the cursor moves from 6 to 11.
        EXPECT_EQ(name->text(), QStringLiteral("Ивановab cd И."));
        EXPECT_EQ(name->cursorPosition(), 11);
        // The clipboard keeps what the user copied.
        EXPECT_EQ(clipboard->text(), QStringLiteral("ab\r\ncd"));

        name->setSelection(0, 6);
        Trigger(card, "Copy");
        EXPECT_EQ(clipboard->text(), QStringLiteral("Иванов"));
        name->deselect();
        // Copy with nothing selected empties the clipboard instead of leaving "Иванов" in it.
        Trigger(card, "Copy");
        EXPECT_EQ(clipboard->text(), QString());

        // Undo takes back the last edit of the focused box.
        Focus(card, "Text1(2)");
        // One Undo takes back both typed letters, leaving the box empty.
        QTest::keyClicks(card.focusWidget(), "zz");
        Trigger(card, "Undo");
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(2)")->text(), QString());
        card.reject();
    });
    // A password is never copied; a date pastes when the text is one.
    RunCard(kKindUsers, 0, false, [&](frmSD1& card) {
        TypeInto(card, "Text1(2)", "tajna");
        Child<QLineEdit>(card, "Text1(2)")->selectAll();
        // The clipboard is preset, so an unchanged clipboard can be told apart from one that the
        // Copy from the password box overwrote.
        clipboard->setText(QStringLiteral("прежнее"));
        Trigger(card, "Copy");
        EXPECT_EQ(clipboard->text(), QStringLiteral("прежнее"));
        card.reject();
    });
    RunCard(kKindProjects, 0, false, [&](frmSD1& card) {
        auto* start = Child<DateBox>(card, "DT1(0)");
        Focus(card, "DT1(0)");
        clipboard->setText(QStringLiteral("15.01.2023"));
        Trigger(card, "Paste");
        EXPECT_EQ(start->date(), QDate(2023, 1, 15));
        // A text that is no date is ignored, and the box keeps 15 January 2023.
        clipboard->setText(QStringLiteral("не дата"));
        Trigger(card, "Paste");
        EXPECT_EQ(start->date(), QDate(2023, 1, 15));
        // Copy from a date box writes the date as dd.MM.yyyy, the same form that pasted.
        Trigger(card, "Copy");
        EXPECT_EQ(clipboard->text(), QStringLiteral("15.01.2023"));
        card.reject();
    });
}

TEST_F(CardTest, QuotePickerInsertsTheChosenMark) {
    // LastQuoteRow is static and outlives each card, so it is reset to make the first picker offer
    // row 0.
    frmSD1::LastQuoteRow = 0;
    PromptScript script;
    const bool saved = RunCard(kKindSubjects, 0, false, [&](frmSD1& card) {
        auto* name = Child<QLineEdit>(card, "Text1(1)");
        TypeInto(card, "Text1(1)", "Предмет слово конец");
        // setSelection(8, 5) selects "слово": "Предмет " fills positions 0–7, so the five letters
        // start at 8.
        name->setSelection(8, 5);
        // First opening: "«" is offered; choose "»" instead.
        PromptScript::current()->drive([](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Вставка кавычек"));
            auto* list = d->findChild<QListWidget*>(QStringLiteral("List1"));
            EXPECT_EQ(list->currentRow(), 0);
            QStringList marks;
            for (int i = 0; i < list->count(); ++i) marks << list->item(i)->text();
            EXPECT_EQ(marks, (QStringList{"«", "»", "„", "“"}));
            list->setCurrentRow(1);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OKButton")),
                              Qt::LeftButton);
        });
        Trigger(card, "keySim");
        // The chosen "»" replaces the five selected letters, and the cursor lands right after it
        // at 8 + 1 = 9.
        EXPECT_EQ(name->text(), QStringLiteral("Предмет » конец"));
        EXPECT_EQ(name->cursorPosition(), 9);
        EXPECT_FALSE(card.cardResult().saved);  // the card itself has not been saved
        // The picker's choice is kept in LastQuoteRow, and the next opening starts from that row.
        EXPECT_EQ(frmSD1::LastQuoteRow, 1);

        // Second opening offers the last mark; Enter takes it, here at the end of the text.
        name->end(false);
        PromptScript::current()->drive([](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("List1"));
            EXPECT_EQ(list->currentRow(), 1);
            QTest::keyClick(list, Qt::Key_Return);
        });
        Trigger(card, "keySim");
        EXPECT_EQ(name->text(), QStringLiteral("Предмет » конец»"));

        // Cancelled: nothing changes and no mark travels back.
        PromptScript::current()->drive([](QDialog* d) {
            // Escape closes the picker, and its result reports no choice and no text.
            QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_FALSE(qobject_cast<frmSim*>(d)->result().chosen);
            EXPECT_EQ(qobject_cast<frmSim*>(d)->result().text, QString());
        });
        Trigger(card, "keySim");
        EXPECT_EQ(name->text(), QStringLiteral("Предмет » конец»"));
        EXPECT_EQ(frmSD1::LastQuoteRow, 1);
        card.reject();
    });
    EXPECT_FALSE(saved);

    // In a list the mark goes where its selection was before the picker opened.
    RunCard(kKindUsers, 0, false, [](frmSD1& card) {
        auto* role = Child<QComboBox>(card, "Cm1(1)");
        role->setFocus();
        role->setEditText(QStringLiteral("xyz"));
        // Selecting one character from position 1 marks "y", which the mark replaces: "xyz"
        // becomes "x«z".
        role->lineEdit()->setSelection(1, 1);
        PromptScript::current()->drive([](QDialog* d) {
            d->findChild<QListWidget*>(QStringLiteral("List1"))->setCurrentRow(0);
            d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        Trigger(card, "keySim");
        EXPECT_EQ(role->currentText(), QStringLiteral("x«z"));
        card.reject();
    });
}

TEST(QuotePicker, OffersTheRequestedRowAndHandsBackTheMark) {
    PromptScript script;
    script.drive([](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("List1"));
        // Row 2 is offered as asked; Down moves to row 3, and Return takes "“" with row 3.
        EXPECT_EQ(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    const QuotePickResult taken = ShowQuotePicker({.row = 2});
    EXPECT_TRUE(taken.chosen);
    EXPECT_EQ(taken.text, QStringLiteral("“"));
    EXPECT_EQ(taken.row, 3);

    // A position outside the list offers none, and OK without one takes nothing.
    script.clear();
    script.drive([](QDialog* d) {
        EXPECT_TRUE(d->findChild<QListWidget*>(QStringLiteral("List1"))->selectedItems().isEmpty());
        d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    // Row 4 is one past the last of the four marks (rows 0–3), so no item is selected, and OK
    // returns chosen false with empty text.
    const QuotePickResult none = ShowQuotePicker({.row = 4});
    EXPECT_FALSE(none.chosen);
    EXPECT_EQ(none.text, QString());
}

TEST_F(CardTest, HelpButtonToolbarAndF1OpenTheManual) {
    int opened = 0;
    // The opener only counts its calls, so each of the three ways of asking for help must reach it
    // exactly once.
    SetUserManualOpener([&opened] { ++opened; });
    PromptScript script;
    RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
        Child<QPushButton>(card, "Комманда2")->click();
        Trigger(card, "Help");
        QTest::keyClick(card.focusWidget(), Qt::Key_F1);
        EXPECT_TRUE(card.isVisible());
        card.reject();
    });
    EXPECT_EQ(opened, 3);
}

TEST_F(CardTest, HelpIsDisabledUntilAManualOpenerIsInstalled) {
    SetUserManualOpener(nullptr);
    int opened = 0;
    PromptScript script;
    RunCard(kKindTeachers, 0, false, [&](frmSD1& card) {
        auto* button = Child<QPushButton>(card, "Комманда2");
        // The Help action is searched for anywhere in the card, not only in Toolbar1.
        auto* help = card.findChild<QAction*>(QStringLiteral("Help"));
        ASSERT_TRUE(help);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(help->isEnabled());
        // The manual arrives while the card is open: both come alive.
        SetUserManualOpener([&opened] { ++opened; });
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(help->isEnabled());
        button->click();
        EXPECT_EQ(opened, 1);
        // Removing the opener again disables both, so their enabled state follows every change of
        // the opener while the card is open.
        SetUserManualOpener(nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(help->isEnabled());
        card.reject();
    });
}

TEST_F(CardTest, FieldsByNumberAndByCaption) {
    PromptScript script;
    RunCard(kKindStudents, 0, false, [](frmSD1& card) {
        EXPECT_EQ(card.FieldIndexByCaption(QStringLiteral("дата рождения")), 7);
        EXPECT_EQ(card.FieldIndexByCaption(QStringLiteral("! группа")), 4);
        // A caption that names no field gives 0, the same number the first field has.
        EXPECT_EQ(card.FieldIndexByCaption(QStringLiteral("Нет такого")), 0);
        // Элемент returns a field's control by number: a label for 0, a list for 4 and a date box
        // for 7; numbers outside the fields, here 15 and -1, give nullptr.
        EXPECT_EQ(card.Элемент(0)->objectName(), QStringLiteral("Label1(0)"));
        EXPECT_EQ(card.Элемент(4)->objectName(), QStringLiteral("Cm1(4)"));
        EXPECT_EQ(card.Элемент(7)->objectName(), QStringLiteral("DT1(7)"));
        EXPECT_EQ(card.Элемент(15), nullptr);
        EXPECT_EQ(card.Элемент(-1), nullptr);
        card.reject();
    });
}

}  // namespace

// A long name and a long list entry show whole, from their beginning, and all selected
// as the field gets the focus by Tab; the card widens for them.
TEST_F(CardTest, LongValuesShowWholeFromTheirBeginning) {
    const QString longName =
        QStringLiteral("Техническое обслуживание и ремонт автомобильного транспорта");
    // The speciality is inserted directly; lastInsertId gives its key, and the group row below
    // points at it through IDO.
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPOTD (Kod, Naim, Sokr) VALUES ('999999', ?, 'Д')"),
        {longName}));
    const qint64 speciality = gDatabase->lastInsertId();
    ASSERT_TRUE(gDatabase->execute(
        QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM) VALUES (?, 1, 'Д 11')"),
        {speciality}));
    const qint64 group = gDatabase->lastInsertId();
    // A box shows a text whole when it is at least 10 pixels wider than the text in its font; a
    // text 400 pixels wide needs a box of 410.
    const auto whole = [](QWidget* box, const QString& text) {
        return box->width() >= box->fontMetrics().horizontalAdvance(text) + 10;
    };
    PromptScript script;

    RunCard(kKindSpecialities, speciality, false, [&](frmSD1& card) {
        Activate(card);
        auto* name = Child<QLineEdit>(card, "Text1(1)");
        EXPECT_EQ(name->text(), longName);
        EXPECT_TRUE(whole(name, longName)) << name->width();
        // However long the name is, the card stays within the screen's available width.
        EXPECT_LE(card.width(), card.screen()->availableGeometry().width());
        // One Tab brings focus to the name box, which must then show its text from position 0 with
        // all of it selected.
        QTest::keyClick(card.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(card.focusWidget(), name);
        EXPECT_EQ(name->cursorPosition(), 0);
        EXPECT_EQ(name->selectedText(), longName);
        card.reject();
    });

    RunCard(kKindGroups, group, false, [&](frmSD1& card) {
        Activate(card);
        auto* list = Child<QComboBox>(card, "Cm1(0)");
        // The shown text equals the current item's text, so the group's speciality was matched to
        // an entry of the list.
        EXPECT_EQ(list->currentText(), list->itemText(list->currentIndex()));
        EXPECT_TRUE(list->currentText().contains(longName));
        // Every speciality of the list fits, not only the chosen one.
        for (int i = 0; i < list->count(); ++i)
            EXPECT_GE(list->lineEdit()->width(),
                      list->fontMetrics().horizontalAdvance(list->itemText(i)) + 4)
                << list->itemText(i).toStdString();
        // The group's other boxes line up with the list.
        EXPECT_EQ(Child<QLineEdit>(card, "Text1(2)")->geometry().right(), list->geometry().right());
        // Four Shift+Tab steps from Text1(4) go back through the earlier controls to the list
        // Cm1(0).
        Focus(card, "Text1(4)");
        QTest::keyClick(card.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(card.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(card.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(card.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControl(card), QStringLiteral("Cm1(0)"));
        EXPECT_EQ(list->lineEdit()->cursorPosition(), 0);
        EXPECT_EQ(list->lineEdit()->selectedText(), list->currentText());
        card.reject();
    });
}
