#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "db/SharedState.h"
#include "platform/Controls.h"
#include "support/FakeShell.h"
#include "support/PasteWays.h"

namespace {

// Types text key by key; QTest's own typing knows only Latin letters.
void typeInto(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
}

// A form with a completing combo and a plain edit to move the focus to.
class ComboForm : public testing::Test {
protected:
    void SetUp() override {
        SetComboAutoComplete(true);
        auto* layout = new QVBoxLayout(&form);
        combo = new QComboBox(&form);
        combo->addItems({"Математика", "Материаловедение", "Физика"});
        combo->setCurrentIndex(-1);
        AttachComboAutoComplete(combo, true);
        other = new QLineEdit(&form);
        layout->addWidget(combo);
        layout->addWidget(other);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        combo->setFocus();
    }
    void TearDown() override { SetComboAutoComplete(true); }

    QString text() const { return combo->lineEdit()->text(); }
    QString selected() const { return combo->lineEdit()->selectedText(); }
    void type(const QString& keys) { typeInto(combo, keys); }
    void backspace() { QTest::keyClick(combo, Qt::Key_Backspace); }

    QWidget form;
    QComboBox* combo = nullptr;
    QLineEdit* other = nullptr;
};

}  // namespace

TEST_F(ComboForm, TypingCompletesToTheFirstItemInList) {
    type("ма");
    EXPECT_EQ(text(), QStringLiteral("Математика"));
    EXPECT_EQ(selected(), QStringLiteral("тематика"));
    EXPECT_EQ(combo->currentIndex(), 0);

    type("тер");
    EXPECT_EQ(text(), QStringLiteral("Материаловедение"));
    EXPECT_EQ(selected(), QStringLiteral("иаловедение"));
    EXPECT_EQ(combo->currentIndex(), 1);

    combo->lineEdit()->clear();
    type("x");
    EXPECT_EQ(text(), QStringLiteral("x"));
    EXPECT_EQ(selected(), QString());
}

TEST_F(ComboForm, CompletionChoosesLikeTheUser) {
    int chosen = -2;
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&chosen](int i) { chosen = i; });
    type("ф");
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(text(), QStringLiteral("Физика"));
}

TEST_F(ComboForm, BackspaceTakesTheLastTypedLetterWithTheCompletion) {
    type("Ма");
    ASSERT_EQ(selected(), QStringLiteral("тематика"));
    backspace();
    EXPECT_EQ(text(), QStringLiteral("Математика"));
    EXPECT_EQ(selected(), QStringLiteral("атематика"));

    // With nothing selected Backspace removes the letter before the caret, as usual,
    // and the shorter text is completed again.
    combo->lineEdit()->setText(QStringLiteral("Физ"));
    combo->lineEdit()->setCursorPosition(3);
    backspace();
    EXPECT_EQ(text(), QStringLiteral("Физика"));
    EXPECT_EQ(selected(), QStringLiteral("зика"));

    // The whole text selected: Backspace empties it.
    combo->lineEdit()->selectAll();
    backspace();
    EXPECT_EQ(text(), QString());
}

TEST_F(ComboForm, LeavingKeepsOnlyAnExactItem) {
    const struct {
        const char* typed;
        int index;
        const char* left;
    } cases[] = {
        {"Математика", 0, "Математика"},
        {"математика", -1, ""},
        {"Математика1", -1, ""},
        {"Физика", 2, "Физика"},
    };
    for (const auto& c : cases) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString::fromUtf8(c.typed));
        combo->setFocus();
        other->setFocus();
        EXPECT_EQ(combo->currentIndex(), c.index) << c.typed;
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.left)) << c.typed;
    }
}

TEST_F(ComboForm, SwitchedOffItIsAPlainCombo) {
    SetComboAutoComplete(false);
    type("ма");
    EXPECT_EQ(text(), QStringLiteral("ма"));
    EXPECT_EQ(combo->currentIndex(), -1);
    backspace();
    EXPECT_EQ(text(), QStringLiteral("м"));
    other->setFocus();
    EXPECT_EQ(combo->currentText(), QStringLiteral("м"));
}

TEST(UndoActiveEdit, UndoesTheFocusedField) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(QStringLiteral("Иванов"), &form);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setEditText(QStringLiteral("ПР-11"));
    auto* memo = new QPlainTextEdit(QStringLiteral("заметка"), &form);
    layout->addWidget(edit);
    layout->addWidget(combo);
    layout->addWidget(memo);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    UndoActiveEdit(&form);  // nothing focused yet: nothing happens
    EXPECT_EQ(edit->text(), QStringLiteral("Иванов"));

    edit->setFocus();
    edit->end(false);
    typeInto(edit, QStringLiteral("а"));
    combo->setFocus();
    combo->lineEdit()->end(false);
    typeInto(combo, QStringLiteral("2"));
    ASSERT_EQ(edit->text(), QStringLiteral("Иванова"));
    ASSERT_EQ(combo->currentText(), QStringLiteral("ПР-112"));

    UndoActiveEdit(&form);  // the combo has the focus
    EXPECT_EQ(combo->currentText(), QStringLiteral("ПР-11"));
    EXPECT_EQ(edit->text(), QStringLiteral("Иванова"));

    edit->setFocus();
    UndoActiveEdit(&form);
    EXPECT_EQ(edit->text(), QStringLiteral("Иванов"));

    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    typeInto(memo, QStringLiteral("!"));
    UndoActiveEdit(&form);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("заметка"));

    UndoActiveEdit(nullptr);
}

// Every line edit is a one-line box once it is shown, nothing asked of the window that made
// it: each line break of any kind that comes in, by a key's paste or typed, and each tab
// becomes one blank (a carriage return with its line feed one blank, not two); a break the
// box already held stays, and the clipboard keeps what was copied.
TEST(OneLineField, LineBreaksThatComeInBecomeBlanks) {
    const struct {
        const char* name;
        QString held;
        int start, length;  // what is selected when the text comes in
        QString pasted;
        QString text;
        int caret;
    } cases[] = {
        {"three lines into an empty box", QString(), 0, 0,
         QStringLiteral("Строка1\nСтрока2\r\nСтрока3"), QStringLiteral("Строка1 Строка2 Строка3"),
         23},
        {"each break alone and a pair", QStringLiteral("ab"), 0, 2, QStringLiteral("\r\r\n\n"),
         QStringLiteral("   "), 3},
        {"a word processor's line and a paragraph", QString(), 0, 0,
         QStringLiteral("Строка1\vСтрока2\u2029Строка3\u0085Строка4"),
         QStringLiteral("Строка1 Строка2 Строка3 Строка4"), 31},
        {"a line separator and a form feed", QStringLiteral("ab"), 1, 0,
         QStringLiteral("\u2028x\f"), QStringLiteral("a x b"), 4},
        {"a row of spreadsheet cells", QString(), 0, 0, QStringLiteral("Иванов\tИван\tП 11\r\n"),
         QStringLiteral("Иванов Иван П 11 "), 17},
        {"into the middle", QStringLiteral("ab"), 1, 0, QStringLiteral("x\r\ny"),
         QStringLiteral("ax yb"), 4},
        {"after a break the box held", QStringLiteral("Было\nтак"), 8, 0, QStringLiteral("\r\nещё"),
         QStringLiteral("Было\nтак ещё"), 12},
        {"a break next to one the box held", QStringLiteral("a\nb"), 2, 0, QStringLiteral("\n"),
         QStringLiteral("a\n b"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        edit.setText(c.held);
        edit.show();
        edit.setSelection(c.start, c.length);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(edit.cursorPosition(), c.caret);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.pasted);
    }

    // Typed, the text joins the same way; the program's own text stays as it is set.
    QLineEdit typed;
    typed.show();
    QTest::sendKeyEvent(QTest::Click, &typed, Qt::Key_unknown, QStringLiteral("a\nb\tc"),
                        Qt::NoModifier);
    EXPECT_EQ(typed.text(), QStringLiteral("a b c"));
    typed.setText(QStringLiteral("Строка1\nСтрока2"));
    EXPECT_EQ(typed.text(), QStringLiteral("Строка1\nСтрока2"));
    // So does one a window sets with the box's signals blocked: a paste after it joins
    // only what it brings.
    {
        const QSignalBlocker quiet(&typed);
        typed.setText(QStringLiteral("Было\nтак"));
    }
    typed.end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\nещё"));
    QTest::keyClick(&typed, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(typed.text(), QStringLiteral("Было\nтак ещё"));

    // A list's edit part shows an entry as the entry is, line break and all; what comes in
    // otherwise joins.
    QComboBox combo;
    combo.setEditable(true);
    combo.show();
    combo.addItems({QStringLiteral("Другая"), QStringLiteral("Строка1\nСтрока2")});
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("Строка1\nСтрока2"));
    combo.setCurrentIndex(0);
    combo.lineEdit()->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
    QTest::keyClick(combo.lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("Другаяx y"));
}

// A paste longer than the field joins its lines first and is then cut to the room the
// field leaves, never inside a character and never taking the end of what the box held.
TEST(OneLineField, APasteJoinsItsLinesBeforeTheFieldsSizeCutsIt) {
    const QString long100k =
        QString(100, QChar(u'а')) + QStringLiteral("\r\n") + QString(99'898, QChar(u'б'));
    const QString joined100k =
        QString(100, QChar(u'а')) + QLatin1Char(' ') + QString(154, QChar(u'б'));
    const QString smile = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        int size;
        QString held;
        int caret;
        QString pasted;
        QString text;
    } cases[] = {
        {"100,000 characters with a break at 100", 255, QString(), 0, long100k, joined100k},
        {"a break within the room", 5, QStringLiteral("ab"), 1, QStringLiteral("x\r\nyz"),
         QStringLiteral("ax yb")},
        {"a character the cut would split", 4, QStringLiteral("ab"), 2,
         QStringLiteral("\n") + smile, QStringLiteral("ab ")},
        {"a full box takes nothing", 3, QStringLiteral("abc"), 1, QStringLiteral("\r\n"),
         QStringLiteral("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        edit.setText(c.held);
        SetFieldSize(&edit, c.size);
        EXPECT_EQ(FieldSize(&edit), c.size);
        edit.show();
        edit.setCursorPosition(c.caret);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.pasted);
    }
}

// A shown and active window with one box, for keys to reach it.
struct BoxForm {
    BoxForm() : layout(new QVBoxLayout(&form)), edit(new QLineEdit(&form)) {
        layout->addWidget(edit);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    QWidget form;
    QVBoxLayout* layout;
    QLineEdit* edit;
};

// A paste the box changes (a line break or a tab in it) is one step of undo, as a plain
// paste is, whichever way it comes in: Ctrl+Z takes the box back to the text before it, a
// second Ctrl+Z finds nothing more, and a redo brings the paste back. Only the paste goes:
// what was typed before it stays, what is typed after it goes first.
TEST(OneLineField, UndoTakesBackAPasteItJoinedAsAPlainOne) {
    BoxForm box;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box.form));
    QVBoxLayout* layout = box.layout;
    QWidget& form = box.form;
    QLineEdit* edit = box.edit;
    const QString old = QStringLiteral("old note");
    const QString pastes[] = {
        QStringLiteral("Petrov"),         QStringLiteral("Petrov\r\n"),
        QStringLiteral("\r\nPetrov"),     QStringLiteral("Pet\trov"),
        QStringLiteral("Pet\u2028rov\n"), QStringLiteral("Иванов\tИван\tП 11\r\n"),
    };
    for (const PasteBy way :
         {PasteBy::CtrlV, PasteBy::ShiftInsert, PasteBy::ContextMenu, PasteBy::Drop}) {
        for (const QString& pasted : pastes) {
            SCOPED_TRACE(std::string(PasteByName(way)) + ", «" + pasted.toStdString() + "»");
            edit->setText(old);
            QGuiApplication::clipboard()->setText(pasted);
            PasteWith(edit, way);
            const QString shown = edit->text();
            ASSERT_NE(shown, old);
            EXPECT_EQ(shown, JoinedLine(shown));
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(edit->text(), old);
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(edit->text(), old);
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(edit->text(), shown);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), pasted);
        }
    }

    // Typed, pasted, typed: each undo takes back one of them, the last first.
    edit->clear();
    edit->setText(QString());
    edit->setFocus();
    typeInto(edit, QStringLiteral("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\n"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    typeInto(edit, QStringLiteral("d"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcx d"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abcx "));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    // The edit part of a list: the keys reach it through the list.
    auto* list = new QComboBox(&form);
    layout->addWidget(list);
    list->show();
    list->addItems({QStringLiteral("Туманова Е.П."), QStringLiteral("Петров А.А.")});
    AttachComboAutoComplete(list, false);
    for (const PasteBy way : {PasteBy::CtrlV, PasteBy::ContextMenu}) {
        SCOPED_TRACE(PasteByName(way));
        list->setCurrentIndex(1);
        list->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("Туманова\r\nЕ.П.\r\n"));
        if (way == PasteBy::CtrlV) {
            list->lineEdit()->selectAll();
            QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        } else {
            PasteWith(list->lineEdit(), way);
        }
        // The breaks at its ends go, as the trim takes them: the entry is found.
        EXPECT_EQ(list->currentText(), QStringLiteral("Туманова Е.П."));
        EXPECT_EQ(list->currentIndex(), 0);
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(list->currentText(), QStringLiteral("Петров А.А."));
    }
    // Its beginning, a tab for its blank: the entry is completed, and Ctrl+Z takes the
    // paste back with its completion.
    list->lineEdit()->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\nТуманова\tЕ.\n"));
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(list->currentText(), QStringLiteral("Туманова Е.П."));
    EXPECT_EQ(list->currentIndex(), 0);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(list->currentText(), QStringLiteral("Петров А.А."));

    // A number box (a year): a number copied from a spreadsheet's cell, its break or tab at
    // an end, is read as the number, and Ctrl+Z takes it back; one inside it is refused.
    auto* year = new QSpinBox(&form);
    layout->addWidget(year);
    year->setRange(1990, 2100);
    year->show();
    const std::pair<QString, QString> numbers[] = {
        {QStringLiteral("2027"), QStringLiteral("2027")},
        {QStringLiteral("2027\r\n"), QStringLiteral("2027")},
        {QStringLiteral("\t2027\t"), QStringLiteral("2027")},
        {QStringLiteral("\n2027\u2029"), QStringLiteral("2027")},
        {QStringLiteral("20\r\n27"), QStringLiteral("2026")},
    };
    for (const auto& [pasted, read] : numbers) {
        SCOPED_TRACE("«" + pasted.toStdString() + "»");
        year->setValue(2026);
        year->setFocus();
        year->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(year, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(year->text(), read);
        QTest::keyClick(year, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(year->text(), QStringLiteral("2026"));
        EXPECT_EQ(year->value(), 2026);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), pasted);
    }
}

// A box loaded with a text longer than its field (an older file's) shows it whole and keeps
// it whole while it is left alone or only shortened; what the user types or pastes is cut
// to the field's size, and Ctrl+Z brings the loaded text back whole.
TEST(OneLineField, ALoadedTextLongerThanTheFieldTakesNewTextOnlyUpToTheField) {
    BoxForm box;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box.form));
    QLineEdit* edit = box.edit;
    const QString loaded = QString(122, QChar(u'а'));
    SetFieldSize(edit, 100);
    SetStoredText(edit, loaded);
    EXPECT_EQ(edit->text(), loaded);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(FieldSize(edit), 100);

    // Typed at its end: no room.
    edit->setFocus();
    edit->end(false);
    typeInto(edit, QStringLiteral("б"));
    EXPECT_EQ(edit->text(), loaded);
    // Only shortened: as the user left it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), loaded.left(120));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), loaded);

    // Pasted in its place, with a break or without: the field's size.
    for (const QString& pasted :
         {QString(140, QChar(u'в')),
          QString(70, QChar(u'в')) + QStringLiteral("\r\n") + QString(70, QChar(u'в'))}) {
        for (const PasteBy way : {PasteBy::CtrlV, PasteBy::ShiftInsert, PasteBy::ContextMenu}) {
            SCOPED_TRACE(std::string(PasteByName(way)) + ", " + std::to_string(pasted.size()));
            SetStoredText(edit, loaded);
            QGuiApplication::clipboard()->setText(pasted);
            PasteWith(edit, way);
            EXPECT_EQ(edit->text(), JoinedLine(pasted).left(100));
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(edit->text(), loaded);
        }
    }
    // Typed in its place: as typed.
    edit->selectAll();
    typeInto(edit, QStringLiteral("где"));
    EXPECT_EQ(edit->text(), QStringLiteral("где"));
    // A text the program sets is cut to the field's size.
    edit->setText(loaded);
    EXPECT_EQ(edit->text(), loaded.left(100));
}

TEST(ControlIndexFromName, NumbersTheElementsOfSeveralArrays) {
    const struct {
        const char* name;
        QVariant index;
        int expected;
    } cases[] = {
        {"Text1", 5, 5},
        {"Text2", 5, 30005},
        {"Text3", 1, 60001},
        {"Cm1", 0, 0},
        {"Text10", 3, 270003},
        {"Метка", 2, 270002},
        {"Text1", QVariant(), -1},
        {"Text1", QString(), -1},
        {"", 4, 0},
    };
    for (const auto& c : cases) {
        QObject control;
        control.setObjectName(QString::fromUtf8(c.name));
        if (c.index.isValid()) control.setProperty(kIndexProperty, c.index);
        EXPECT_EQ(ControlIndexFromName(&control), c.expected) << c.name;
    }
    EXPECT_EQ(ControlIndexFromName(nullptr), -1);
}

TEST(LabelSwitch, CaptionAndTagForms) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"0", "1"},   {"1", "0"},  {"", "1"},   {"2", "0"},
                 {"абв", "1"}, {"-1", "0"}, {" 0 ", "1"}};
    for (const auto& c : cases) {
        QLabel caption(QString::fromUtf8(c.before));
        ToggleLabelCaption(&caption);
        EXPECT_EQ(caption.text(), QString::fromUtf8(c.after)) << c.before;

        // The filter switch shows a letter and keeps its state in the Tag.
        QLabel letter(QStringLiteral("П"));
        SetControlTag(&letter, QString::fromUtf8(c.before));
        ToggleLabelTag(&letter);
        EXPECT_EQ(ControlTag(&letter), QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(letter.text(), QStringLiteral("П"));
    }
    QLabel untagged;
    ToggleLabelTag(&untagged);
    EXPECT_EQ(ControlTag(&untagged), QStringLiteral("1"));
}

TEST(CleanImportText, DoublesQuotesAndCutsBeforeTheNumberSign) {
    const struct {
        const char* text;
        int cut;
        const char* result;
        const char* variable;
    } cases[] = {
        {"Математика", 0, "Математика", "Математика"},
        {"ООО \"Ромашка\"", 0, "ООО \"\"Ромашка\"\"", "ООО \"Ромашка\""},
        {"Лекция № 5", 0, "Лекция № 5", "Лекция № 5"},
        {"Лекция № 5", 1, "Лекция", "Лекция"},
        {"\"Лаб\" № 2", 1, "\"\"Лаб\"\"", "\"Лаб\""},
        {"№ 5", 1, "№ 5", "№ 5"},
        {"Лекция", 1, "Лекция", "Лекция"},
        {"A№", 1, "", ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CleanImportText(text, c.cut), QString::fromUtf8(c.result)) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.variable)) << c.text;
    }
}

TEST(ShowHelpManual, RunsTheMainWindowsManualCommand) {
    ShowHelpManual();  // no main window: nothing happens
    FakeShell shell;
    {
        ScopedShell installed(&shell);
        ShowHelpManual();
    }
    EXPECT_EQ(shell.commands, QStringList{QStringLiteral("mnuHelpManual")});
}
