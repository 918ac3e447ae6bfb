#include "platform/Controls.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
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
    if (!g_autoComplete || !combo) return;
    QLineEdit* edit = combo->lineEdit();
    if (!edit) return;
    const QString typed = edit->text();
    if (typed.isEmpty()) return;
    const qsizetype n = typed.size();
    const QString wanted = typed.toUpper();
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        if (item.left(n).toUpper() != wanted) continue;
        if (combo->currentIndex() == i)
            edit->setText(item);
        else
            combo->setCurrentIndex(i);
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

// What a one-line box holds however text reaches it. What comes in (typed, pasted by a
// key, by the context menu or by a middle click, dropped) is what stands between the part
// before and the part after that the text shares with the one the box held; in it each
// line break and each tab becomes one blank, and only then is it cut to the room the
// field's size leaves, never inside a character, so what the box held stays as it was. A
// text the program sets (a value loaded, a list's entry chosen: no edit of the user's to
// undo) is taken as it is, cut to the field's size as a box's own limit cuts it. Every
// text the box takes passes here, also one a window sets with the box's signals blocked,
// so the text held is known here.
class FieldText : public QValidator {
public:
    explicit FieldText(QLineEdit* edit) : QValidator(edit), edit_(edit), held_(edit->text()) {}

    int size = 0;  // the field's size; 0: none

    State validate(QString& input, int& pos) const override {
        take(input, pos);
        held_ = input;
        return Acceptable;
    }

private:
    void take(QString& input, int& pos) const {
        if (!edit_->isUndoAvailable()) {
            if (size > 0 && input.size() > size) {
                input = cutWhole(input, size);
                pos = std::min(pos, int(input.size()));
            }
            return;
        }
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
        if (came == put) return;
        const qsizetype shorter = came.size() - put.size();
        if (pos >= end)
            pos -= int(shorter);
        else if (pos > before)
            pos = int(before + std::min(caret, put.size()));
        input.replace(before, end - before, put);
    }

    QLineEdit* edit_;
    mutable QString held_;
};

FieldText* fieldText(QLineEdit* edit) {
    if (auto* own = dynamic_cast<FieldText*>(const_cast<QValidator*>(edit->validator())))
        return own;
    auto* validator = new FieldText(edit);
    edit->setValidator(validator);
    return validator;
}

// Gives every line edit, as it is first made ready to show, the rule of the one-line
// boxes: the boxes of the windows, the edit parts of the lists, the date boxes, the input
// box. A line edit that checks its text by a validator of its own (the digits of a spin
// box or of a date editor) keeps it.
class OneLineBoxes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* edit = qobject_cast<QLineEdit*>(watched);
                edit && (!edit->validator() || dynamic_cast<const FieldText*>(edit->validator())))
                KeepOneLine(edit);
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

void KeepOneLine(QLineEdit* edit) { fieldText(edit); }

QString JoinedLine(const QString& text) {
    qsizetype caret = 0;
    return joinedLine(text, &caret);
}
