#include "platform/Controls.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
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

// What a text box of a field holds however text reaches it. Under a length limit it
// drops the lone first halves of surrogate pairs the limit leaves where it cut a pasted
// or set text. A box kept to one line turns each line break that comes in into one
// blank: what came in is what stands between the part before and the part after that
// the text shares with the one it held, so what the box held stays as it was; and the
// edit part of a list keeps a text that is one of the list's entries as it is, so that
// an entry chosen shows as the entry.
class FieldText : public QValidator {
public:
    explicit FieldText(QLineEdit* edit) : QValidator(edit), held_(edit->text()) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { held_ = t; });
    }

    bool oneLine = false;

    State validate(QString& input, int& pos) const override {
        if (oneLine) joinLines(input, pos);
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (!input.at(i).isHighSurrogate()) continue;
            if (i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) continue;
            input.remove(i, 1);
            if (i < pos) --pos;
        }
        return Acceptable;
    }

private:
    void joinLines(QString& input, int& pos) const {
        const qsizetype shortest = std::min(input.size(), held_.size());
        qsizetype before = 0;
        while (before < shortest && input.at(before) == held_.at(before)) ++before;
        qsizetype after = 0;
        while (after < shortest - before &&
               input.at(input.size() - 1 - after) == held_.at(held_.size() - 1 - after))
            ++after;
        const qsizetype end = input.size() - after;
        QString joined;
        int caret = pos;
        bool changed = false;
        for (qsizetype i = before; i < end; ++i) {
            const QChar c = input.at(i);
            if (c != u'\r' && c != u'\n') {
                joined += c;
                continue;
            }
            changed = true;
            joined += u' ';
            if (c == u'\r' && i + 1 < end && input.at(i + 1) == u'\n') {
                if (i + 1 < pos) --caret;
                ++i;
            }
        }
        if (!changed) return;
        if (auto* combo = qobject_cast<const QComboBox*>(parent()->parent());
            combo && combo->findText(input, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            return;
        input.replace(before, end - before, joined);
        pos = caret;
    }

    QString held_;
};

FieldText* fieldText(QLineEdit* edit) {
    if (auto* own = dynamic_cast<FieldText*>(const_cast<QValidator*>(edit->validator())))
        return own;
    auto* validator = new FieldText(edit);
    edit->setValidator(validator);
    return validator;
}

}  // namespace

void SetFieldSize(QLineEdit* edit, int size) {
    edit->setMaxLength(size);
    fieldText(edit);
}

void KeepOneLine(QLineEdit* edit) { fieldText(edit)->oneLine = true; }
