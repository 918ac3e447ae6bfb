#pragma once
// Helpers of the record card tests: opening the card under a prompt script, the
// directory windows a new row takes its defaults from, and reading rows back.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "db/ListFill.h"
#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Prompt.h"
#include "record_editor/RecordCard.h"
#include "record_editor/frmSD1.h"
#include "support/TestSupport.h"

// Opens the card for a row as ShowRecordCard does, runs `drive` while it is shown,
// closes it if `drive` left it open, and returns the card's result. The card is driven
// here rather than through the script, so that the messages before it (a missing row,
// a locked row) take the installed script's answers in their order.
inline CardResult OpenCard(int kind, qint64 id, bool copy,
                           const std::function<void(frmSD1&)>& drive) {
    frmSD1 card;
    if (!card.load(CardRequest{kind, id, copy})) return card.cardResult();
    card.setModal(true);
    card.show();
    if (drive) drive(card);
    if (card.isVisible()) card.reject();
    return card.cardResult();
}

// As OpenCard; true when the save ran to its end.
inline bool RunCard(int kind, qint64 id, bool copy, const std::function<void(frmSD1&)>& drive) {
    return OpenCard(kind, id, copy, drive).saved;
}

// A stand-in for an open directory window: its caption, its filter list and the
// filter kind in the Tag of its label.
inline std::unique_ptr<QWidget> MakeBrowser(const QString& title, int listCode, int filterKind,
                                            int position, bool show = true) {
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(title);
    auto* combo = new QComboBox(w.get());
    combo->setObjectName(QStringLiteral("Cm1(0)"));
    FillList(combo, listCode);
    combo->setCurrentIndex(position);
    auto* label = new QLabel(w.get());
    label->setObjectName(QStringLiteral("Метка2(0)"));
    SetControlTag(label, QString::number(filterKind));
    if (show) w->show();
    return w;
}

template <typename T = QWidget>
T* Child(const QWidget& card, const QString& name) {
    return card.findChild<T*>(name);
}

// The card control that holds the focus, by its array name ("Text1(2)").
inline QString FocusedControl(const QWidget& card) {
    for (const QWidget* w = card.focusWidget(); w && w != &card; w = w->parentWidget())
        if (w->objectName().contains(QLatin1Char('('))) return w->objectName();
    return QString();
}

// Types into a text box as the user would: focus, select all, keys.
void TypeInto(QWidget& card, const QString& name, const QString& text);
// Chooses a list entry as a click would.
void ChooseIn(QWidget& card, const QString& name, int position);
// The text of the first value of a query.
QString ReadBack(const QString& sql, const QVariantList& params = {});
QStringList MessageTexts(const PromptScript& script);
