/*
 * Holds one opener for the user manual and the help buttons and actions whose enabled state tracks
 * it: setting the opener updates every live control, and a control registered later takes the
 * current state at once.
 */
#include "platform/Help.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

std::function<void()> g_opener;
// The help controls that follow the opener; gone ones drop out on the next change.
QList<QPointer<QWidget>> g_widgets;
QList<QPointer<QAction>> g_actions;

template <typename T>
void follow(QList<QPointer<T>>& list, T* control) {
    // Controls destroyed since are null QPointers; they are dropped here so the list does not keep
    // growing.
    list.removeAll(nullptr);
    list << control;
    control->setEnabled(HasUserManualOpener());
}

}  // namespace

void SetUserManualOpener(std::function<void()> opener) {
    g_opener = std::move(opener);
    const bool on = bool(g_opener);
    // Null pointers are removed first so the loops below only touch live controls.
    g_widgets.removeAll(nullptr);
    g_actions.removeAll(nullptr);
    for (const QPointer<QWidget>& w : g_widgets) w->setEnabled(on);
    for (const QPointer<QAction>& a : g_actions) a->setEnabled(on);
}

bool HasUserManualOpener() { return bool(g_opener); }

void RequestUserManual() {
    if (g_opener) g_opener();
}

void FollowUserManualOpener(QWidget* helpControl) {
    if (helpControl) follow(g_widgets, helpControl);
}

void FollowUserManualOpener(QAction* helpAction) {
    if (helpAction) follow(g_actions, helpAction);
}

void WireHelp(QWidget* dialog, QPushButton* helpButton) {
    if (helpButton) {
        FollowUserManualOpener(helpButton);
        QObject::connect(helpButton, &QPushButton::clicked, dialog, [] { RequestUserManual(); });
    }
    // The F1 shortcut is not registered with the opener, so it stays active and simply does
    // nothing while no opener is set.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, [] { RequestUserManual(); });
}
