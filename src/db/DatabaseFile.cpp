#include "db/DatabaseFile.h"

#include "db/SharedState.h"
#include "platform/Prompt.h"

namespace {

void reportCreateFailure(const DbError& e) {
    MsgBox(QStringLiteral("Произошла непредвиденная ошибка при создании файла базы данных: ") +
               QString::number(e.number) + QLatin1Char(' ') + e.description,
           vbCritical);
}

}  // namespace

bool CreateOrCheckDatabase(const QString& path, bool createNew) {
    gSprTitles = SprTitles();
    if (createNew) return CreateDatabaseFile(path, CoreTables());
    return CheckDatabaseFile(path);
}

bool CreateDatabaseFile(const QString& path, const QList<TableDef>& tables) {
    DbError err;
    std::unique_ptr<Database> db = Database::create(path, &err);
    if (!db) {
        reportCreateFailure(err);
        return false;
    }
    // One statement at a time: a failure leaves the tables made before it.
    for (const TableDef& t : tables) {
        if (t.fields.isEmpty()) continue;
        if (!db->execute(CreateTableSql(t))) {
            reportCreateFailure(db->lastError());
            return false;
        }
        for (const IndexDef& ix : t.indexes) {
            if (!db->execute(CreateIndexSql(t.name, ix))) {
                reportCreateFailure(db->lastError());
                return false;
            }
        }
    }
    std::unique_ptr<Recordset> rs = db->openTable(QStringLiteral("RASP"));
    if (!rs || !rs->addNew() || !rs->update()) {
        reportCreateFailure(rs ? rs->error() : db->lastError());
        return false;
    }
    return true;
}
