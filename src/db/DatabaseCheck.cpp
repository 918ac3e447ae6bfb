/*
 * Decides whether an existing database file may be worked with, and upgrades it if so.
 * CheckDatabaseFile runs in a fixed order: the file state from VerifyDatabaseFile, an open that
 * keeps the database until return, the version stamp, the core structure, then UpgradeDatabase.
 * Each failing step shows one message and returns false. The structure comparison is shared with
 * DatabaseStructureProblem, which opens the file read only and shows nothing. A newer stamp only
 * informs the user and is passed on to the upgrade.
 */
#include "db/DataAccess.h"
#include "db/DatabaseFile.h"
#include "db/DatabaseUpgrade.h"
#include "platform/Prompt.h"

namespace {

// Message parts that are joined around table, field and index names. kStructureErrors and
// kCannotGoOnWithFile wrap the texts for missing items.
const QString kStructureErrors =
    QStringLiteral("Обнаружены ошибки в структуре файла базы данных! ");
const QString kCannotGoOnWithFile =
    QStringLiteral(". Продолжение работы с этим файлом невозможно.");
const QString kUnexpectedCheckError = QStringLiteral(
    "Возникли непредвиденные ошибки при проверке файла базы данных на соответствие формату. "
    "Продолжение работы с этим файлом невозможно.");
const QString kCannotGoOn =
    QStringLiteral(" не соответствует формату. Продолжение работы невозможно.");

// The version stamp against the program's own version. Any failure counts as an old
// file: a file without a settings row or stamp fields is version 0.
bool stampIsNewer(Database& db) {
    // RASP is read as the settings table; a table that cannot be opened or has no row leaves the
    // file counted as old.
    std::unique_ptr<Recordset> rs = db.openTable(QStringLiteral("RASP"));
    if (!rs || rs->eof()) return false;
    const QString names[] = {QStringLiteral("appMajor"), QStringLiteral("appMinor"),
                             QStringLiteral("appRevision")};
    // All three stamp fields must exist; one missing gives false before any value is read.
    for (const QString& n : names)
        if (!rs->hasField(n)) return false;
    // Major, minor and revision weigh 1000000, 1000 and 1. The stamp 2, 3, 15 gives 2003015, which
    // must exceed kAppVersionNumber to count as newer; an equal stamp is not newer.
    const double stamp = ValZero(rs->value(names[0])) * 1000000.0 +
                         ValZero(rs->value(names[1])) * 1000.0 + ValZero(rs->value(names[2]));
    return stamp > double(kAppVersionNumber);
}

// The core tables, fields and indexes against their definitions: the first difference,
// in the check's words, or nothing.
QString structureProblem(Database& db) {
    // The error is cleared first so that lastError after tableNames reflects only that call. A
    // failed listing gives the generic check error rather than a missing-table message.
    db.clearError();
    const QStringList tables = db.tableNames();
    if (!db.lastError().ok()) return kUnexpectedCheckError;
    // Tables are checked in CoreTables order, and the first difference ends the check, so one call
    // reports at most one problem.
    for (const TableDef& def : CoreTables()) {
        const QString& t = def.name;
        bool present = false;
        for (const QString& name : tables)
            present = present || name.compare(t, Qt::CaseInsensitive) == 0;
        if (!present)
            return kStructureErrors + QStringLiteral("Отсутствует таблица: ") + t +
                   kCannotGoOnWithFile;
        // For each field, presence is checked, then type code, stored size and attributes in that
        // order. The first mismatch names the field and its table.
        for (const FieldDef& f : def.fields) {
            FieldInfo info;
            if (!db.fieldInfo(t, f.name, &info))
                return kStructureErrors + QStringLiteral("В таблице: ") + t +
                       QStringLiteral(" отсутствует поле: ") + f.name + kCannotGoOnWithFile;
            const QString which = f.name + QStringLiteral(" таблицы ") + t;
            if (info.type != f.typeCode())
                return QStringLiteral("Тип данных поля ") + which + kCannotGoOn;
            if (info.size != f.fieldSize())
                return QStringLiteral("Размер поля ") + which + kCannotGoOn;
            if (info.attributes != f.attributes())
                return QStringLiteral("Параметры поля ") + which +
                       QStringLiteral(" не соответствуют формату. Продолжение работы невозможно.");
        }
        // The stored indexes are listed once per table, and each definition is looked up by name
        // without regard to case; the first stored index of that name is used.
        const QList<IndexInfo> indexes = db.indexes(t);
        for (const IndexDef& ix : def.indexes) {
            const IndexInfo* found = nullptr;
            for (const IndexInfo& info : indexes)
                if (!found && info.name.compare(ix.name, Qt::CaseInsensitive) == 0) found = &info;
            if (!found)
                return kStructureErrors + QStringLiteral("В таблице: ") + t +
                       QStringLiteral(" отсутствует индекс: ") + ix.name + kCannotGoOnWithFile;
            // Beyond the name, the stored index fields must equal the defined columns.
            if (found->fields != ix.columns)
                return QStringLiteral("Параметры индекса ") + ix.name +
                       QStringLiteral(" таблицы ") + t + kCannotGoOn;
        }
    }
    // The empty text means every core table, field and index matched.
    return QString();
}

}  // namespace

QString DatabaseStructureProblem(const QString& path) {
    DbError err;
    // Opened read only. The error is not shown, and any open failure gives the generic check
    // error.
    std::unique_ptr<Database> db = Database::openReadOnly(path, &err);
    if (!db) return kUnexpectedCheckError;
    return structureProblem(*db);
}

bool CheckDatabaseFile(const QString& path, DbFileState* state) {
    // Nothing is written to a file before it has shown itself a whole database that
    // this run may hold and write.
    const DbFileState found = VerifyDatabaseFile(path);
    // state receives what the look found even when that is Sound, so a later failure leaves it
    // Sound.
    if (state) *state = found;
    // For any other state, VerifyDatabaseFile has already shown its message.
    if (found != DbFileState::Sound) return false;
    // Held for the whole check and upgrade; released on every return.
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    if (!db) {
        // A file held elsewhere gets the same text and icon as the InUse state of the look, and
        // state is changed to InUse.
        if (err.number == kErrFileInUse) {
            if (state) *state = DbFileState::InUse;
            MsgBox(DatabaseFileProblemText(path, DbFileState::InUse),
                   DatabaseFileProblemIcon(DbFileState::InUse));
        } else {
            // Any other open failure shows the error number and description.
            MsgBox(QStringLiteral("Не удалось открыть базу данных ") + path +
                       QStringLiteral(". Ошибка: ") + QString::number(err.number) +
                       QLatin1Char(' ') + err.description,
                   vbCritical);
        }
        return false;
    }
    // The stamp is read before the structure check, so a newer file's notice comes first even when
    // its structure then fails.
    const bool newer = stampIsNewer(*db);
    if (newer) {
        MsgBox(QStringLiteral(
                   "Версия базы данных новее, чем версия программы. Для работы с этой базой "
                   "рекомендуется обновить программу."),
               vbInformation);
    }
    // A structure difference stops the check before the upgrade writes anything.
    if (const QString problem = structureProblem(*db); !problem.isEmpty()) {
        MsgBox(problem, vbCritical);
        return false;
    }
    // newer is passed on so that the upgrade neither narrows text fields of a newer file nor
    // rewrites its stamp.
    return UpgradeDatabase(*db, newer);
}
