/*
 * Holds the installed Shell in one file-level pointer: ShowStatus and ShowChildWindow go through
 * it when one is set, and otherwise drop the text or show the window top-level.
 */
#include "platform/Shell.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {
Shell* gShell = nullptr;
}

Shell* TheShell() { return gShell; }
void SetShell(Shell* shell) { gShell = shell; }
void ShowStatus(const QString& text) {
    if (gShell) gShell->setStatusText(text);
}

void ShowChildWindow(QWidget* w) {
    if (gShell)
        gShell->showChild(w);
    else
        w->show();
}

void BringToFront(QWidget* w) {
    // A window inside an MDI frame is restored and activated through that frame, not by itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        if (sub->isMinimized()) sub->showNormal();
        sub->show();
        w->show();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    w->show();
    w->raise();
    w->activateWindow();
}
