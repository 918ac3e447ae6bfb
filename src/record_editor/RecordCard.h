#pragma once
// The road into the record card for every caller (directory windows, import): what to
// open goes in as a CardRequest, what became of it comes back as a CardResult.

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>
#include <utility>

#include "db/DirectoryKind.h"

class QWidget;

// The filter of the directory window the card is opened from: a new teaching load or
// student takes its defaults from it, and a teaching load is named by it.
struct CardFilter {
    int filterKind = 0;  // what the filter list chooses: 0 teacher, 1 group, 2 classroom
    int position = -1;   // the chosen entry of the filter list; -1 none
    QVariant key;        // that entry's key
    QString text;        // the filter list's text
};

// The row the card opens.
struct CardRequest {
    CardRequest() = default;
    CardRequest(DirectoryKind kind, qint64 rowId, bool copy, std::optional<CardFilter> filter = {})
        : kind(kind), rowId(rowId), copy(copy), filter(std::move(filter)) {}

    DirectoryKind kind = kKindNagr;  // the directory kind
    qint64 rowId = 0;                // the row's key; 0 for a new row
    bool copy = false;               // the row is the template of a new row
    // Set by the directory window; the teaching load card, and the card of a new
    // student, open only with it.
    std::optional<CardFilter> filter;
};

// What the card did.
struct CardResult {
    bool saved = false;  // the save ran to its end
    qint64 rowId = 0;    // the saved row's key (the new key after an add or a copy)
};

// Shows the record card modally for the requested row. A cancelled card, one closed
// without a save, one saved unchanged or one that could not load returns saved false.
CardResult ShowRecordCard(const CardRequest& request, QWidget* parent = nullptr);
