#pragma once
// Opening directory windows: one window per directory kind, found again by its
// caption (the kind's title).

#include <QList>
#include <QString>

#include "db/DirectoryKind.h"

class QWidget;
class frmSPRAV;

// Brings every open directory window of the kind to the front, or, when there is
// none, makes one (through gSprKind) and shows it as a child of the main window.
// Returns the window; nullptr for a kind without a directory window.
frmSPRAV* LoadNewSpr(DirectoryKind kind);

// The open directory windows, in the main window's area and on their own.
QList<frmSPRAV*> OpenSprWindows();

// The first open directory window whose caption is `caption`; nullptr if none.
frmSPRAV* FindSprWindow(const QString& caption);

// The main window's print command on a directory window; nothing for another window.
void PrintDirectoryWindow(QWidget* window);
