#pragma once
// The windows a test visits as the program opens them: a window the test makes, a child
// window of the main window's area, each shown and active while the check runs and
// closed after it; and the filter a directory window hands the card it opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "db/DirectoryKind.h"
#include "db/ListCodes.h"
#include "db/ListFill.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "record_editor/RecordCard.h"
#include "record_editor/frmSD1.h"
#include "reports/ReportWindows.h"
#include "reports/frmHPrint.h"
#include "support/TestSupport.h"

using Check = std::function<void(QWidget*)>;

inline QWidget* Shown(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w->window());
    ProcessEvents();
    return w;
}

// A window the test makes and deletes.
inline void Own(QWidget* w, const Check& check) {
    QPointer<QWidget> window = Shown(w);
    check(window);
    delete window.data();
    ProcessEvents();
}

// A child window of the main window's area, closed with its frame.
inline void Child(QWidget* w, const Check& check) {
    ASSERT_TRUE(w);
    QPointer<QWidget> window = Shown(w);
    check(window);
    if (!window) return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        delete frame;
    else
        delete window.data();
    ProcessEvents();
}

// The documents dialog, as the menu opens it, closed after the check.
inline void DocumentsDialog(const Check& check) {
    OpenDocumentsDialog();
    QPointer<QWidget> w = FindDocumentsDialog();
    ASSERT_TRUE(w);
    Shown(w);
    check(w);
    delete w.data();
    ProcessEvents();
}

// What the directory window a card is opened from hands it: the teaching load's window
// its first teacher, as the window opens with it.
inline std::optional<CardFilter> WindowFilter(DirectoryKind kind) {
    if (kind != kKindNagr) return std::nullopt;
    QComboBox teachers;
    FillList(&teachers, kListTeachers);
    CardFilter filter;
    filter.filterKind = 0;
    filter.position = teachers.count() > 0 ? 0 : -1;
    if (filter.position == 0) filter.key = teachers.itemData(0, Qt::UserRole);
    filter.text = teachers.itemText(0);
    return filter;
}

// The card of the first stored row of a kind (a new one where the table holds none), as
// the directory window opens it.
inline void FirstRowCard(DirectoryKind kind, const Check& check) {
    const qint64 row = gDatabase
                           ->scalar(QStringLiteral("SELECT min(%1) FROM %2")
                                        .arg(DirectoryKeyField(kind), DirectoryTable(kind)))
                           .toLongLong();
    auto* card = new frmSD1;
    if (!card->load(CardRequest{kind, row, false, WindowFilter(kind)})) {
        delete card;
        FAIL() << "the card did not open";
    }
    Own(card, check);
}
