#pragma once
// What the directory import knows of each directory kind: the target table and its
// columns, each with the header text looked for in a file, the target field, the
// lookup that turns a name into a key, and the check applied before a row is added.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/DirectoryKind.h"
#include "platform/Database.h"

struct ImportColumnRule {
    QString Caption;      // column caption, and the header looked for in a file
    double WidthDivisor;  // the column's width is the list's width divided by it
    int Alignment;        // 0 left, 2 centred
    QString FieldName;    // target field
    QString LookupTable;  // directory whose key the field holds; empty for plain values
    QString LookupField;  // that directory's display field
    int CheckLevel;       // 0 free, 1 required, 2 required and unique
    int SortKind;         // 0 text, 1 number, 2 date
};

// A kind's whole configuration, with the target field's type code and size per column
// (0 when the table lacks the field).
struct ImportKindConfig {
    std::optional<DirectoryKind> kind;
    QString table;
    QList<ImportColumnRule> columns;
    QList<int> fieldTypes;
    QList<int> fieldSizes;
    // Set when the target table's description could not be read (a failure of the
    // database, not a missing table or field): the import must not go on without it.
    DbError readError;
    bool isBoolean(int column) const { return fieldTypes.value(column) == 1; }
    bool isText(int column) const { return fieldTypes.value(column) == 10; }
    QStringList captions() const;
    // The column whose caption is the group's ("Группа", or its school wording); -1 if none.
    int groupColumn() const;
};

// The target table of a directory kind; empty for the kinds that are not imported this
// way (the timetable projects, the lessons).
QString ImportTableName(DirectoryKind kind);

// Whether the directory kind can be imported at all, and the refusal's texts when not.
enum class ImportRefusal { None, TimetableProjects, NotProvided };
ImportRefusal ImportRefusalOf(DirectoryKind kind);
inline const QString kImportRefusedProjects = QStringLiteral(
    "Данные этого справочника нельзя импортировать, т.к. это нарушит связь между проектом "
    "расписания и расписанием занятий.");
inline const QString kImportNotProvided =
    QStringLiteral("Импорт в этот справочник не предусмотрен.");

// The columns of a kind in the wording selected by schoolMode (captions already in that
// wording); empty for a kind that cannot be imported.
QList<ImportColumnRule> ImportColumns(DirectoryKind kind, int schoolMode);

// The configuration of a kind with the field types and sizes read from db's table
// (readError tells when they could not be read).
ImportKindConfig MakeImportConfig(DirectoryKind kind, int schoolMode, Database* db);
