#include "db/DatabaseFile.h"

#include "db/SharedState.h"
#include "platform/Prompt.h"

bool CheckDatabaseFile(const QString& path) {
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    return db != nullptr;
}
