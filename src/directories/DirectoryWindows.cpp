/*
 * Finds and opens directory windows by their caption. OpenSprWindows collects the visible frmSPRAV
 * windows, both those in the main window's area and the top-level ones. FindSprWindow and
 * LoadNewSpr search that list by title. LoadNewSpr sets gSprKind before anything else, because a
 * new frmSPRAV reads its kind from there.
 */
#include "directories/DirectoryWindows.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "db/SharedState.h"
#include "directories/DirectoryKinds.h"
#include "directories/frmSPRAV.h"
#include "platform/Shell.h"

QList<frmSPRAV*> OpenSprWindows() {
    // A closed window waits for its deletion hidden; it is no longer open.
    QList<frmSPRAV*> windows;
    if (Shell* shell = TheShell())
        if (QMdiArea* area = shell->mdiArea())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (auto* w = qobject_cast<frmSPRAV*>(sub->widget()); w && !w->isHidden())
                    windows << w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<frmSPRAV*>(top); w && !w->isHidden()) windows << w;
    return windows;
}

frmSPRAV* FindSprWindow(const QString& caption) {
    for (frmSPRAV* w : OpenSprWindows())
        if (w->windowTitle() == caption) return w;
    return nullptr;
}

frmSPRAV* LoadNewSpr(DirectoryKind kind) {
    // gSprKind is set even when the kind has no window or a window is already open.
    gSprKind = kind;
    const QString title = DirectoryTitle(kind);
    if (title.isEmpty()) return nullptr;

    frmSPRAV* found = nullptr;
    for (frmSPRAV* w : OpenSprWindows()) {
        if (w->windowTitle() != title) continue;
        // Every window with the title is raised, and the first one found is returned.
        BringToFront(w);
        if (!found) found = w;
    }
    if (found) return found;

    auto* w = new frmSPRAV;
    ShowChildWindow(w);
    return w;
}

void PrintDirectoryWindow(QWidget* window) {
    if (auto* w = qobject_cast<frmSPRAV*>(window)) w->ПечатьСправочников();
}
