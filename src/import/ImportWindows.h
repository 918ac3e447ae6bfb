#pragma once
// What the other windows may open of the imports without their window headers.

class Form1;
class QWidget;

// The main window's lessons-import command: brings the open window to the front, or
// opens a new one (gSprKind set to kKindLessons) as a child of the main window.
Form1* ShowLessonsImport();

// The directory window's import command: opens the dialog for gSprKind (the students'
// group in gSprGroupName) and shows it modally when its Load has rows to show.
void RunImportDialog(QWidget* parent);
