#pragma once
// Small helpers that windows' event handlers call for their edit controls.
//
// Control arrays: the elements share the array's name as objectName and carry their
// index in the dynamic property "Index" (int). A control's Tag is the dynamic property
// "Tag" (a QString); ControlTag/SetControlTag read and write it.

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

inline const char* const kIndexProperty = "Index";
inline const char* const kTagProperty = "Tag";

QString ControlTag(const QObject* control);
void SetControlTag(QObject* control, const QString& tag);

// The rule of every one-line box of the program, kept here alone: every line edit gets it
// as it is first made ready to show (the platform watches the application for them), but
// for one with a validator of its own (a spin box's, a date editor's). Whatever way text
// comes in (typed, pasted by a key, by the context menu or by a middle click, dropped),
// each line break of any kind (a carriage return with its line feed, a line feed or a
// carriage return alone, the vertical tab, the form feed, U+0085, the line and paragraph
// separators) and each tab becomes one blank (in a password box, whose characters the user
// does not see, it is left out), and only then is it cut to the field's size.
// What the box already holds, and what the program sets into it, stays as it is; the
// clipboard is not touched. KeepOneLine gives a box the rule before it is first shown.
void KeepOneLine(QLineEdit* edit);
// Limits a one-line box to a field's size (in UTF-16 units, as the field counts them):
// what comes in is cut to the room the size leaves once its line breaks are joined, and a
// text the program sets is cut to the size, never leaving half of a character: a text
// whose last character is a surrogate pair that no longer fits loses that character whole.
// The box's own maxLength stays Qt's, so that a limit never cuts before the join.
void SetFieldSize(QLineEdit* edit, int size);
// The size SetFieldSize gave the box; 0 for none.
int FieldSize(const QLineEdit* edit);
// Puts a stored text into a box whole, however much longer than the box's field it is (an
// older file's, another tool's), the caret at its start: the field's size caps what the
// user puts in, never what the box is loaded with. So the loaded text left untouched stays
// whole, one the user only shortens keeps what he left, and a text typed or pasted in its
// place is cut to the field's size.
void SetStoredText(QLineEdit* edit, const QString& text);
// A text as a one-line box takes it in: each line break and each tab one blank.
QString JoinedLine(const QString& text);

// ---- combo auto-completion (each does nothing while it is switched off) ----

// The option "auto-completion in lists"; on by default.
void SetComboAutoComplete(bool on);
bool ComboAutoComplete();
// They expect an editable combo without Qt's own completer; AttachComboAutoComplete
// removes that completer and wires the three for a combo.

// After the user typed into the combo's edit part (QLineEdit::textEdited): the first
// item that begins with the text, without regard to case, becomes current (emitting
// the combo's index signals as a user choice would) and the part beyond the typed
// text is selected, so typing on replaces it. No match: the text stays as typed.
void ComboAutoCompleteChange(QComboBox* combo);
// Before Backspace (no Shift, Ctrl or Alt) reaches the edit part: unless the whole
// text is selected, the selection grows by the character before it, so Backspace
// takes the last typed character together with the completion. At the very start
// of the text nothing changes.
void ComboAutoCompleteKeyDown(QComboBox* combo);
// When the combo loses the focus: the item whose text equals the edit text exactly
// (case included) becomes current; with none, nothing is chosen and the text is
// emptied.
void ComboAutoCompleteLeave(QComboBox* combo);

// Makes the combo editable without Qt's completer or insertion on Enter, and wires
// the procedures above to its typing, its Backspace and (with checkOnLeave) its loss
// of focus. Anything else a window does on these events (marking a card modified) it
// connects itself. The directory window's filters pass false, the record card true.
void AttachComboAutoComplete(QComboBox* combo, bool checkOnLeave);

// ---- edit helpers ----

// Undoes the last edit of the form's focused control: a line edit, the edit part of
// an editable combo, or a multi-line text. Nothing when the form has no focused
// control or the control has no edit to undo.
void UndoActiveEdit(QWidget* form);
// The edit part of a combo; nullptr for a combo that is not editable.
QLineEdit* GetComboEditHwnd(QComboBox* combo);

// A number that tells apart controls of several arrays: (d - 1) * 30000 + Index, d
// being the last character of the objectName as a digit ("0" or a non-digit counts
// 10): Text1(5) → 5, Text2(5) → 30005, Text10(3) → 270003. -1 for a control without
// an "Index" (not in an array); 0 for a control without a name.
int ControlIndexFromName(const QObject* control);

// A label as a 0/1 switch shown in its caption: "1" when the number in the caption is
// 0 (also for an empty or non-numeric caption), else "0".
void ToggleLabelCaption(QLabel* label);
// The same switch kept in the control's Tag, the caption left alone (the directory
// window's filter-type label shows a letter and keeps the type in its Tag).
void ToggleLabelTag(QObject* control);

// Opens the user manual through the main window's command; nothing without a shell.
void ShowHelpManual();

// Text from another database made ready for a double-quoted SQL literal: every '"'
// doubled. With cut != 0 the text is first cut before "№" together with the
// character before it ("Лекция № 5" → "Лекция"), also in the caller's variable; a
// missing or leading "№" leaves it whole. Prefer bound parameters where possible.
QString CleanImportText(QString& text, int cut = 0);

class QPushButton;
// A dialog's button: the default one answers Enter in the dialog's fields; the others
// are not auto-default, so Enter in a field never presses them. Enter (or Space) on a
// focused button presses that button.
QPushButton* MakeDialogButton(QWidget* parent, const QString& text, const QString& objectName,
                              bool isDefault);
// Makes Enter on the focused button press it (MakeDialogButton does this for its own).
void EnterPressesFocusedButton(QPushButton* button);

class QHBoxLayout;
// The OK (default), "Отмена" and "Помощь" buttons of a dialog, named as the dialog names
// them; the caller connects them.
struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
};
DialogButtons MakeOkCancelHelp(QWidget* parent, const QString& okText, const QString& okName,
                               const QString& cancelName, const QString& helpName);
class QAction;
class QToolBar;
// One button of a toolbar built from a table.
struct ToolbarButton {
    QString key;      // the action's objectName, handed to the click handler
    QString text;     // shown when the toolbar shows texts; may be empty
    QString toolTip;  // empty: none
    QIcon icon;       // null: none
    bool separator = false;
};
// Adds the buttons to the toolbar in order (a separator keeps its key as its name); a
// click calls onClick with the button's key. Returns the actions made, in order.
QList<QAction*> AddToolbarButtons(QToolBar* bar, const QList<ToolbarButton>& buttons,
                                  const std::function<void(const QString& key)>& onClick);

// Buttons in one row at the right, as the dialogs place them below their fields.
QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> buttons);
