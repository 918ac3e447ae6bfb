#pragma once
// The database schema as data: one definition per table, fields in their stored
// order. The same definitions create a new file, check an existing one and upgrade it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/AppInfo.h"
#include "platform/Database.h"

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;  // width of a text field; otherwise the kind's own size
    int typeCode() const;
    int fieldSize() const;
    int attributes() const;
};

struct IndexDef {
    QString name;
    QString columns;  // "+F" / "-F" joined by ";"
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    // Starting rows: the values of all rows one after the other, in field order;
    // an empty text leaves the field unset.
    QStringList startRows;
    const FieldDef* field(const QString& name) const;
};

// Fields appended to an existing table, with the value written into existing rows
// when the field is added (an empty text: none).
struct AddedFieldsDef {
    QString table;
    QList<FieldDef> fields;
    QStringList values;
};

// The twelve tables a new file is created with, in creation order.
const QList<TableDef>& CoreTables();
// The four tables later versions added (with starting rows, no indexes).
const QList<TableDef>& LaterTables();
// The later fields of core tables, in the order the upgrade handles them.
const QList<AddedFieldsDef>& AddedFields();
// Text fields rebuilt at their defined width whenever a stored width differs.
const QList<AddedFieldsDef>& WidenedFields();
// Tables that the directories and cards use and that no earlier version created.
const QList<TableDef>& ExtraTables();
// Fields of existing tables that the directories and cards use, added after the others.
const QList<AddedFieldsDef>& ExtraFields();

// Indexes that only make queries fast. They are no part of the file's format: the
// structure check asks for none of them and minds no other index a file has. Opening a
// file (new or old) adds those it lacks; a table or field the file does not have skips
// its index. To speed up a new query, add a row here.
struct SpeedIndexDef {
    QString table;
    IndexDef index;
};
const QList<SpeedIndexDef>& SpeedIndexes();

// Finds a table's definition among all of the above (case-insensitive); nullptr if none.
const TableDef* FindTableDef(const QString& name);

// The SQL that creates a table or an index from its definition.
QString CreateTableSql(const TableDef& table);
QString CreateIndexSql(const QString& table, const IndexDef& index);
QString AddColumnSql(const QString& table, const FieldDef& field);
