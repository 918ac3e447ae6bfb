#include "platform/Controls.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringView>
#include <QTextEdit>
#include <QToolBar>
#include <QValidator>
#include <algorithm>

#include "platform/Numbers.h"
#include "platform/Shell.h"

namespace {
bool g_autoComplete = true;

QString toggled(const QString& value) {
    return ValOfText(value) == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

// Routes a combo's Backspace and loss of focus to the completion procedures.
class AutoCompleteFilter : public QObject {
public:
    AutoCompleteFilter(QComboBox* combo, bool checkOnLeave)
        : QObject(combo), combo_(combo), checkOnLeave_(checkOnLeave) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers held =
                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (key->key() == Qt::Key_Backspace && held == Qt::NoModifier)
                ComboAutoCompleteKeyDown(combo_);
        } else if (event->type() == QEvent::FocusOut && checkOnLeave_) {
            // Opening the drop-down or switching to another program is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                ComboAutoCompleteLeave(combo_);
        }
        return false;
    }

private:
    QComboBox* combo_;
    bool checkOnLeave_;
};

// Enter on a focused button presses it, as Space does, whichever button is the
// window's default: the key never travels on to the window.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button) return false;
        if (button->isEnabled()) button->click();
        return true;
    }
};

}  // namespace

QString ControlTag(const QObject* control) {
    return control ? control->property(kTagProperty).toString() : QString();
}

void SetControlTag(QObject* control, const QString& tag) {
    if (control) control->setProperty(kTagProperty, tag);
}

void SetComboAutoComplete(bool on) { g_autoComplete = on; }
bool ComboAutoComplete() { return g_autoComplete; }

void ComboAutoCompleteChange(QComboBox* combo) {
    static bool completing = false;
    if (!g_autoComplete || !combo || completing) return;
    QLineEdit* edit = combo->lineEdit();
    if (!edit) return;
    const QString typed = edit->text();
    if (typed.isEmpty()) return;
    const qsizetype n = typed.size();
    const QString wanted = typed.toUpper();
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        if (item.left(n).toUpper() != wanted) continue;
        if (typed != item && item.startsWith(typed) && !edit->isReadOnly()) {
            // The rest of the entry goes in as the user's own text would, so that Ctrl+Z
            // takes it back with what he typed or pasted.
            completing = true;
            edit->deselect();
            edit->end(false);
            edit->insert(item.mid(n));
            completing = false;
        }
        if (combo->currentIndex() != i)
            combo->setCurrentIndex(i);
        else if (edit->text() != item)
            edit->setText(item);
        edit->setSelection(int(n), int(item.size() - n));
        return;
    }
}

void ComboAutoCompleteKeyDown(QComboBox* combo) {
    if (!g_autoComplete || !combo) return;
    QLineEdit* edit = combo->lineEdit();
    if (!edit) return;
    const QString selected = edit->selectedText();
    if (edit->text() == selected) return;
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (start < 1) return;
    edit->setSelection(start - 1, int(selected.size()) + 1);
}

void ComboAutoCompleteLeave(QComboBox* combo) {
    if (!g_autoComplete || !combo) return;
    const QString text = combo->currentText();
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

void AttachComboAutoComplete(QComboBox* combo, bool checkOnLeave) {
    if (!combo) return;
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto* filter = new AutoCompleteFilter(combo, checkOnLeave);
    combo->installEventFilter(filter);
    // Keys sent straight to the edit part do not pass the combo.
    combo->lineEdit()->installEventFilter(filter);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [combo] { ComboAutoCompleteChange(combo); });
}

void UndoActiveEdit(QWidget* form) {
    if (!form) return;
    QWidget* active = form->focusWidget();
    if (!active) return;
    if (auto* combo = qobject_cast<QComboBox*>(active)) {
        if (QLineEdit* edit = GetComboEditHwnd(combo)) edit->undo();
    } else if (auto* edit = qobject_cast<QLineEdit*>(active)) {
        edit->undo();
    } else if (auto* text = qobject_cast<QTextEdit*>(active)) {
        text->undo();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(active)) {
        plain->undo();
    }
}

QLineEdit* GetComboEditHwnd(QComboBox* combo) { return combo ? combo->lineEdit() : nullptr; }

int ControlIndexFromName(const QObject* control) {
    if (!control) return -1;
    const QVariant index = control->property(kIndexProperty);
    if (!index.isValid()) return -1;
    if (index.typeId() == QMetaType::QString && index.toString().isEmpty()) return -1;
    const QString name = control->objectName();
    if (name.isEmpty()) return 0;
    const QChar last = name.back();
    int digit = (last >= QLatin1Char('0') && last <= QLatin1Char('9')) ? last.digitValue() : 0;
    if (digit == 0) digit = 10;
    return (digit - 1) * 30000 + index.toInt();
}

void ToggleLabelCaption(QLabel* label) {
    if (label) label->setText(toggled(label->text()));
}

void ToggleLabelTag(QObject* control) {
    if (control) SetControlTag(control, toggled(ControlTag(control)));
}

void ShowHelpManual() {
    if (Shell* shell = TheShell()) shell->runCommand(QStringLiteral("mnuHelpManual"));
}

QString CleanImportText(QString& text, int cut) {
    if (cut != 0) {
        const qsizetype at = text.indexOf(QStringLiteral("№"));
        if (at >= 1) text = text.left(at - 1);
    }
    QString result = text;
    result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return result;
}

QPushButton* MakeDialogButton(QWidget* parent, const QString& text, const QString& objectName,
                              bool isDefault) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    if (isDefault)
        b->setDefault(true);
    else
        b->setAutoDefault(false);
    EnterPressesFocusedButton(b);
    return b;
}

void EnterPressesFocusedButton(QPushButton* button) {
    if (button) button->installEventFilter(new EnterPressesButton(button));
}

DialogButtons MakeOkCancelHelp(QWidget* parent, const QString& okText, const QString& okName,
                               const QString& cancelName, const QString& helpName) {
    return {MakeDialogButton(parent, okText, okName, true),
            MakeDialogButton(parent, QStringLiteral("Отмена"), cancelName, false),
            MakeDialogButton(parent, QStringLiteral("Помощь"), helpName, false)};
}

QList<QAction*> AddToolbarButtons(QToolBar* bar, const QList<ToolbarButton>& buttons,
                                  const std::function<void(const QString& key)>& onClick) {
    QList<QAction*> actions;
    for (const ToolbarButton& b : buttons) {
        QAction* a = nullptr;
        if (b.separator) {
            a = bar->addSeparator();
        } else {
            a = bar->addAction(b.icon, b.text);
            if (!b.toolTip.isEmpty()) a->setToolTip(b.toolTip);
            const QString key = b.key;
            QObject::connect(a, &QAction::triggered, bar, [onClick, key] { onClick(key); });
        }
        if (!b.key.isEmpty()) a->setObjectName(b.key);
        actions << a;
    }
    return actions;
}

QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* b : buttons) row->addWidget(b);
    return row;
}

namespace {

// A line break of any kind (a line feed, a carriage return, the vertical tab and the form
// feed, U+0085, the line and paragraph separators) or a tab: what comes into a one-line
// box as one blank.
bool breaksTheLine(QChar c) {
    switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// The text with each line break and each tab made one blank (a carriage return with its
// line feed one blank, not two), or, with `drop`, left out; *caret, a place in the text,
// becomes the same place in the result.
QString joinedLine(QStringView text, qsizetype* caret, bool drop = false) {
    QString out;
    out.reserve(text.size());
    qsizetype moved = *caret;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!breaksTheLine(c)) {
            out += c;
            continue;
        }
        if (drop) {
            if (i < *caret) --moved;
            continue;
        }
        out += QChar(u' ');
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            if (i + 1 < *caret) --moved;
            ++i;
        }
    }
    *caret = moved;
    return out;
}

// The text cut to at most `size` units, never between the two halves of a character.
QString cutWhole(const QString& text, qsizetype size) {
    if (text.size() <= size) return text;
    if (size > 0 && text.at(size - 1).isHighSurrogate() && text.at(size).isLowSurrogate()) --size;
    return text.left(size);
}

// Ends the box's current step of undo, as the box's own paste does before and after the
// text it puts in: a move of the caret starts a new step. The caret and the selection come
// back as they were, without a signal.
void separateUndo(QLineEdit* edit) {
    const QSignalBlocker block(edit);
    if (edit->text().isEmpty()) {
        // Emptying an empty box changes nothing but ends the step.
        edit->clear();
        return;
    }
    const int caret = edit->cursorPosition();
    const bool selected = edit->hasSelectedText();
    const int start = edit->selectionStart();
    const int length = edit->selectionLength();
    edit->setCursorPosition(caret == 0 ? 1 : 0);
    if (!selected)
        edit->setCursorPosition(caret);
    else if (caret == start)
        edit->setSelection(start + length, -length);
    else
        edit->setSelection(start, length);
}

// What a one-line box holds however text reaches it. What comes in (typed, pasted by a
// key, by the context menu or by a middle click, dropped) is what stands between the part
// before and the part after that the text shares with the one the box held; in it each
// line break and each tab becomes one blank, and only then is it cut to the room the
// field's size leaves, never inside a character, so what the box held stays as it was. A
// text the program sets (a value loaded, a list's entry chosen: no edit of the user's to
// undo) is taken as it is, cut to the field's size as a box's own limit cuts it; a text an
// undo or a redo brings back is taken as it is. Every text the box takes passes here, also
// one a window sets with the box's signals blocked, so the text held is known here.
//
// A text the box would change that way, pasted or dropped, is put in already changed, so
// that the box keeps its undo (a change made here clears it): one step of undo takes the
// paste back as it takes back a plain one.
class FieldText : public QValidator {
public:
    explicit FieldText(QLineEdit* edit) : QValidator(edit), edit_(edit), held_(edit->text()) {
        edit->installEventFilter(this);
        // Keys reach the edit part of a list through the list.
        if (auto* list = qobject_cast<QComboBox*>(edit->parentWidget());
            list && list->lineEdit() == edit) {
            list->installEventFilter(this);
            listPart_ = true;
        }
    }

    int size = 0;  // the field's size; 0: none

    State validate(QString& input, int& pos) const override {
        const bool set = !edit_->isUndoAvailable() && !edit_->isRedoAvailable();
        if (set || edit_->isRedoAvailable()) {
            if (set && size > 0 && input.size() > size) {
                input = cutWhole(input, size);
                pos = std::min(pos, int(input.size()));
            }
        } else if (!take(input, pos)) {
            // Nothing of what was typed fits: the box goes back to what it held, its undo
            // kept.
            return Invalid;
        }
        held_ = input;
        return Acceptable;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (!key->matches(QKeySequence::Paste)) return false;
                const bool selection =
                    key->key() == Qt::Key_Insert &&
                    key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                    QGuiApplication::clipboard()->supportsSelection();
                return paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
            }
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (watched != edit_ || mouse->button() != Qt::MiddleButton ||
                    !QGuiApplication::clipboard()->supportsSelection() ||
                    !pasteChanges(QClipboard::Selection))
                    return false;
                edit_->deselect();
                return paste(QClipboard::Selection);
            }
            case QEvent::ContextMenu:
                // A list shows the menu of its edit part in its own place.
                if ((watched != edit_ && !(listPart_ && watched == edit_->parentWidget())) ||
                    static_cast<QWidget*>(watched)->contextMenuPolicy() != Qt::DefaultContextMenu ||
                    !ownPaste())
                    return false;
                showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            case QEvent::Drop:
                return watched == edit_ && drop(static_cast<QDropEvent*>(event));
            default:
                return false;
        }
    }

private:
    // Whether a paste is put in here: in a box open to typing that shows its text.
    bool ownPaste() const { return !edit_->isReadOnly() && edit_->echoMode() == QLineEdit::Normal; }

    // A text as the box takes it in place of its selection: each line break and each tab one
    // blank, cut to the room left beside what stays of the box's text.
    QString fitted(const QString& text) const {
        QStringView taken(text);
        if (listPart_) {
            // A list's text is an entry's name: a line break or a tab a paste brings to
            // either end of it goes, as the trim takes it from a typed name (a name copied
            // from a spreadsheet's cell comes with its line break).
            const int start =
                edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
            const int end = edit_->hasSelectedText() ? edit_->selectionEnd() : start;
            if (start == 0)
                while (!taken.isEmpty() && breaksTheLine(taken.front())) taken = taken.mid(1);
            if (end == edit_->text().size())
                while (!taken.isEmpty() && breaksTheLine(taken.back())) taken.chop(1);
        }
        qsizetype caret = 0;
        const QString put = joinedLine(taken, &caret);
        const qsizetype rest = edit_->text().size() - edit_->selectedText().size();
        qsizetype room = edit_->maxLength() - rest;
        if (size > 0) room = std::min<qsizetype>(room, size - rest);
        return cutWhole(put, std::max<qsizetype>(room, 0));
    }

    bool pasteChanges(QClipboard::Mode mode) const {
        const QString clip = QGuiApplication::clipboard()->text(mode);
        return fitted(clip) != clip;
    }

    // The box's own paste, but for a text the box would change: that one is put in changed,
    // one step of undo as the box's own paste makes it. False: the box pastes itself.
    bool paste(QClipboard::Mode mode) {
        if (!ownPaste()) return false;
        const QString clip = QGuiApplication::clipboard()->text(mode);
        const QString put = fitted(clip);
        if (put == clip) return false;
        putIn(put);
        return true;
    }

    void putIn(const QString& put) {
        if (put.isEmpty() && !edit_->hasSelectedText()) return;
        separateUndo(edit_);
        edit_->insert(put);
        separateUndo(edit_);
    }

    // The box's menu, its Paste made the box's paste above.
    void showMenu(const QPoint& at) {
        QMenu* menu = edit_->createStandardContextMenu();
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The menu's Paste, known by its name or by the key it names.
        const QString key = QLatin1Char('\t') +
                            QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste") &&
                !action->text().endsWith(key))
                continue;
            QObject::disconnect(action, &QAction::triggered, edit_, nullptr);
            QObject::connect(action, &QAction::triggered, edit_, [this] {
                if (!paste(QClipboard::Clipboard)) edit_->paste();
            });
        }
        menu->popup(at);
    }

    // A text dropped from elsewhere that the box would change goes in changed at the point
    // of the drop, as the box's own drop puts it there.
    bool drop(QDropEvent* event) {
        if (!ownPaste() || event->source() == edit_ || !event->mimeData()) return false;
        const QString text = event->mimeData()->text();
        if (text.isNull()) return false;
        // The drop's place, the selection dropped on given up as the box's own drop does.
        edit_->setCursorPosition(edit_->cursorPositionAt(event->position().toPoint()));
        const QString put = fitted(text);
        if (put == text) return false;
        event->acceptProposedAction();
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(edit_, &leave);
        putIn(put);
        return true;
    }

    // Makes what came in one line, cut to the room. False when none of a text that came in,
    // nothing of the box's taken away, fits.
    bool take(QString& input, int& pos) const {
        const qsizetype shortest = std::min(input.size(), held_.size());
        qsizetype before = 0;
        while (before < shortest && input.at(before) == held_.at(before)) ++before;
        qsizetype after = 0;
        while (after < shortest - before &&
               input.at(input.size() - 1 - after) == held_.at(held_.size() - 1 - after))
            ++after;
        // Whole characters on either side of what came in.
        if (before > 0 && input.at(before - 1).isHighSurrogate()) --before;
        qsizetype end = input.size() - after;
        if (end < input.size() && end > before && input.at(end).isLowSurrogate()) ++end;

        const QStringView came = QStringView(input).mid(before, end - before);
        qsizetype caret = std::clamp<qsizetype>(pos - before, 0, came.size());
        // A password box leaves a break out: a blank there would be a character of the
        // password the user never typed, and could not type at the sign-in.
        QString put = joinedLine(came, &caret, edit_->echoMode() != QLineEdit::Normal);
        // The box's own limit of 32767 units may have cut a long paste inside a pair.
        if (!put.isEmpty() && put.back().isHighSurrogate() &&
            !(end < input.size() && input.at(end).isLowSurrogate()))
            put.chop(1);
        if (size > 0) {
            const qsizetype room = std::max<qsizetype>(0, size - (input.size() - came.size()));
            put = cutWhole(put, room);
        }
        if (came == put) return true;
        if (put.isEmpty() && input.size() - came.size() == held_.size()) return false;
        const qsizetype shorter = came.size() - put.size();
        if (pos >= end)
            pos -= int(shorter);
        else if (pos > before)
            pos = int(before + std::min(caret, put.size()));
        input.replace(before, end - before, put);
        return true;
    }

    QLineEdit* edit_;
    bool listPart_ = false;  // the edit part of a list
    mutable QString held_;
};

FieldText* fieldText(QLineEdit* edit) {
    if (auto* own = dynamic_cast<FieldText*>(const_cast<QValidator*>(edit->validator())))
        return own;
    auto* validator = new FieldText(edit);
    edit->setValidator(validator);
    return validator;
}

// A line edit that checks its text by a rule of its own: the digits of a number box (a
// year, a count) or of a date editor, a box with a validator of its own (the zoom of the
// print preview).
QLineEdit* ownRuleBox(QObject* watched) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) {
        if (!qobject_cast<QAbstractSpinBox*>(watched)) return nullptr;
        return watched->findChild<QLineEdit*>();
    }
    if (!edit->validator() || dynamic_cast<const FieldText*>(edit->validator())) return nullptr;
    return edit;
}

// A value pasted into a box with a rule of its own with a line break or a tab at either
// end (a cell copied from a spreadsheet) is pasted without them: the box reads the value
// as it reads it pasted alone, and one step of undo takes it back as it takes back a plain
// paste (a number box's own reading would rewrite its text and lose the undo). False: the
// box pastes itself.
bool pasteNumber(QLineEdit* digits) {
    if (digits->isReadOnly()) return false;
    const QString clip = QGuiApplication::clipboard()->text();
    QStringView number(clip);
    while (!number.isEmpty() && breaksTheLine(number.front())) number = number.mid(1);
    while (!number.isEmpty() && breaksTheLine(number.back())) number.chop(1);
    if (number.size() == clip.size()) return false;
    separateUndo(digits);
    digits->insert(number.toString());
    separateUndo(digits);
    return true;
}

// Gives every line edit, as it is first made ready to show, the rule of the one-line
// boxes: the boxes of the windows, the edit parts of the lists, the date boxes, the input
// box. A line edit that checks its text by a validator of its own (the digits of a spin
// box or of a date editor) keeps it, and takes a pasted value as pasteNumber does.
class OneLineBoxes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* edit = qobject_cast<QLineEdit*>(watched);
                edit && (!edit->validator() || dynamic_cast<const FieldText*>(edit->validator())))
                KeepOneLine(edit);
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            if (QLineEdit* box = ownRuleBox(watched)) return pasteNumber(box);
        return false;
    }
};

void keepEveryLineEditToOneLine() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new OneLineBoxes(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(keepEveryLineEditToOneLine)

void SetFieldSize(QLineEdit* edit, int size) { fieldText(edit)->size = std::max(size, 0); }

int FieldSize(const QLineEdit* edit) {
    const auto* own = dynamic_cast<const FieldText*>(edit->validator());
    return own ? own->size : 0;
}

void SetStoredText(QLineEdit* edit, const QString& text) {
    FieldText* rule = fieldText(edit);
    const int size = rule->size;
    rule->size = 0;
    edit->setText(text);
    rule->size = size;
    edit->setCursorPosition(0);
}

void KeepOneLine(QLineEdit* edit) { fieldText(edit); }

QString JoinedLine(const QString& text) {
    qsizetype caret = 0;
    return joinedLine(text, &caret);
}
