#pragma once
// Helpers of the record card tests: opening the card under a prompt script, the
// directory windows' filters a new row takes its defaults from, and reading rows back.

#include <QComboBox>
#include <QHash>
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

// The filters of the directory windows the tests open cards from, by kind: a card of
// such a kind is requested with its window's filter, as the window itself requests it.
// The fixture sets them; a kind without one opens as from no directory window.
inline QHash<DirectoryKind, CardFilter>& DirectoryFilters() {
    static QHash<DirectoryKind, CardFilter> filters;
    return filters;
}

// The request a directory window of the kind makes for a row.
inline CardRequest RequestFromDirectory(DirectoryKind kind, qint64 id, bool copy) {
    CardRequest request(kind, id, copy);
    if (DirectoryFilters().contains(kind)) request.filter = DirectoryFilters().value(kind);
    return request;
}

// Opens the card for a row as ShowRecordCard does, runs `drive` while it is shown,
// closes it if `drive` left it open, and returns the card's result. The card is driven
// here rather than through the script, so that the messages before it (a missing row,
// a locked row) take the installed script's answers in their order.
inline CardResult OpenCard(DirectoryKind kind, qint64 id, bool copy,
                           const std::function<void(frmSD1&)>& drive) {
    frmSD1 card;
    if (!card.load(RequestFromDirectory(kind, id, copy))) return card.cardResult();
    card.setModal(true);
    card.show();
    if (drive) drive(card);
    if (card.isVisible()) card.reject();
    return card.cardResult();
}

// As OpenCard; true when the save ran to its end.
inline bool RunCard(DirectoryKind kind, qint64 id, bool copy,
                    const std::function<void(frmSD1&)>& drive) {
    return OpenCard(kind, id, copy, drive).saved;
}

// The filter of a directory window whose filter list (filled as FillList fills list
// `listCode`) has the entry at `position` chosen, under the filter kind `filterKind`.
inline CardFilter MakeFilter(ListCode listCode, int filterKind, int position) {
    QComboBox combo;
    FillList(&combo, listCode);
    combo.setCurrentIndex(position);
    CardFilter filter;
    filter.filterKind = filterKind;
    filter.position = combo.currentIndex();
    if (filter.position >= 0) filter.key = combo.itemData(filter.position, Qt::UserRole);
    filter.text = combo.currentText();
    return filter;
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
