#pragma once
// The rows of a directory list as the window shows them, computed without widgets from
// the list's query: each row's cell texts, and for the teaching load the colour of its
// link group, the sort key that keeps linked loads together and the total of the hours.
//
// Link colours: the loads come in the order they were entered; each link number met
// for the first time takes the next colour of the link colour table (LinkColour), and
// loads without a link keep the list's own colour. Sort keys (column 0, teaching load
// only, when the list is sorted by one of its columns): the link number, then the sort
// column's value, so that one sort by column 0 puts the unlinked loads first and each
// link group together in the order of that column.

#include <QList>
#include <QStringList>
#include <QVariant>

#include "directories/DirectoryKinds.h"

struct DirectoryRow {
    QStringList texts;    // one per list column; column 0 the sort key ("" without one)
    bool linked = false;  // a load of a link group: its cells take `colour`
    long colour = 0;      // link colour number (blue in the high byte)
};

struct DirectoryRows {
    QList<DirectoryRow> rows;  // in the order of the query
    double hours = 0;          // teaching load: the sum of the rows' hours
};

// A cell as the list shows it: numbers in plain digits, dates in the short form, Yes
// and No for flags, a line break (CR LF) as one blank.
QString DirectoryCellText(const QVariant& value);

// The rows of `query` for a list with `columns` (column 0 first). `linkGroups` gives the
// link colours, the sort keys and the hours (the teaching load); `sortColumn` is the
// list column the list is sorted by (no sort keys outside 1..columns-1). One query; no
// rows when it cannot run.
DirectoryRows BuildDirectoryRows(const DirectoryQuery& query, const QList<DirectoryColumn>& columns,
                                 bool linkGroups, int sortColumn);
