#pragma once
// What a directory window shows for each directory kind, as data: its columns, its
// query, its caption and which toolbar buttons it has. The window itself only reads
// these tables; SQL identifiers come from here alone and every value is bound.

#include <QList>
#include <QString>
#include <QVariantList>

#include "db/DirectoryKind.h"
#include "db/ListCodes.h"

struct DirectoryColumn {
    QString caption;
    QString field;      // query field shown in the column; empty for column 0
    int divisor = 0;    // the column gets the list's width / divisor; 0: no share
    int minWidth = 0;   // least width in twips; divisor 0 and minimum 0 hide the column
    int alignment = 0;  // 0 left, 2 centred
    int sortType = 0;   // ListSortKind: 0 text, 1 number, 2 date
};

// Whether a kind has a directory window (0..12, 14..18).
bool HasDirectoryWindow(DirectoryKind kind);

// The window caption of a kind, by which the open window is found again; empty for a
// kind without a window.
QString DirectoryTitle(DirectoryKind kind);

// The columns of a kind's list in the given wording (gSchoolMode), column 0 (hidden,
// the sort key) first. Every kind but the lessons list ends with its hidden key
// column; the teaching load has the link number just before it. Only column 0 for a
// kind without a window.
QList<DirectoryColumn> DirectoryColumns(DirectoryKind kind, int schoolMode);

struct DirectoryQuery {
    QString sql;  // an SQL text, or a bare table name for a table's own order
    QVariantList params;
};

// The query of a kind whose list does not depend on a filter (every kind but the
// teaching load and the students); empty for those two and for kinds without a window.
DirectoryQuery FixedDirectoryQuery(DirectoryKind kind);

// The teaching load of one teacher, group or classroom (filter type 0, 1, 2) with the
// given key; a null key (nothing chosen in the filter) gives a query that finds nothing.
DirectoryQuery NagrListQuery(int filterType, const QVariant& key);

// The students of one group, all subgroups when subgroup < 0, else only that
// subgroup (an empty subgroup counts as 0); a null group finds nothing.
DirectoryQuery StudentListQuery(const QVariant& groupKey, int subgroup);

// The field of SPNAGR that a filter type selects by: "IDP", "IDG" or "IDA".
QString NagrFilterField(int filterType);

// The list a filter type chooses from: the teachers, the groups or the classrooms.
ListCode NagrFilterList(int filterType);

// ---- toolbar ----

struct ToolbarButtonDef {
    const char* key;
    const char* tooltip;  // "" for separators and the button without a tooltip
    bool separator;
};

// Every button of the directory toolbar, in toolbar order.
const QList<ToolbarButtonDef>& DirectoryToolbarButtons();

// Whether a kind's window shows the button with that key.
bool ToolbarButtonShown(DirectoryKind kind, const QString& key);

// Colour number (blue in the high byte) of the n-th group of linked loads of one
// refill, counted from 0; the eight colours repeat from the ninth group on.
long LinkColour(int group);
