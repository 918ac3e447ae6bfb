#pragma once
// The road into the record card for every caller (directory windows, import): what to
// open goes in as a CardRequest, what became of it comes back as a CardResult.

#include <QtGlobal>

class QWidget;

// The row the card opens.
struct CardRequest {
    int kind = 0;       // the directory kind
    qint64 rowId = 0;   // the row's key; 0 for a new row
    bool copy = false;  // the row is the template of a new row
};

// What the card did.
struct CardResult {
    bool saved = false;  // the save ran to its end
    qint64 rowId = 0;    // the saved row's key (the new key after an add or a copy)
};

// Shows the record card modally for the requested row. A cancelled card, one closed
// without a save, one saved unchanged or one that could not load returns saved false.
CardResult ShowRecordCard(const CardRequest& request, QWidget* parent = nullptr);
