#pragma once
// The road into the record card for every caller (directory windows, import).

class QWidget;

// Shows the record card modally for the row named by gSprKind, gSprRowId and
// gSprCopyMode. Returns gDialogOk: true when the save ran to its end; gSprRowId then
// holds the saved row's key.
bool ShowRecordCard(QWidget* parent = nullptr);
