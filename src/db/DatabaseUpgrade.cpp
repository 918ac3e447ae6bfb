#include "db/DatabaseUpgrade.h"

#include "platform/Prompt.h"

namespace {

QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString errorText(const DbError& e) { return e.text(); }

void reportTableNotCreated(const QString& table) {
    MsgBox(QStringLiteral("Не удалось создать таблицу ") + table +
               QStringLiteral(". Продолжение работы с базой данных невозможно!"),
           vbCritical);
}

void reportStructureNotUpdated(const QString& table) {
    MsgBox(QStringLiteral("Не удалось обновить структуру таблицы ") + table +
               QStringLiteral(". Продолжение работы с базой данных невозможно!"),
           vbCritical);
}

void reportResizeFailed(const QString& table, const DbError& e) {
    MsgBox(QStringLiteral("Не удалось изменить размер текстового поля в таблице ") + table +
               QStringLiteral(". Ошибка: ") + errorText(e) +
               QStringLiteral(" Закройте другие программы, использующие базу данных и отройте "
                              "программу в монопольном режиме."),
           vbOKOnly);
}

bool hasTable(Database& db, const QString& table) {
    const QStringList names = db.tableNames();
    for (const QString& n : names)
        if (n.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool hasField(Database& db, const QString& table, const QString& field, FieldInfo* info = nullptr) {
    return db.fieldInfo(table, field, info);
}

bool addField(Database& db, const QString& table, const FieldDef& field) {
    return db.execute(AddColumnSql(table, field));
}

// The starting rows of a new table, all or none. Values are converted and checked as
// any recordset write would be; the key is written explicitly.
bool writeStartRows(Database& db, const TableDef& def, DbError* err) {
    const int fieldCount = int(def.fields.size());
    const int rows = fieldCount > 0 ? int(def.startRows.size()) / fieldCount : 0;
    if (rows == 0) return true;
    Transaction tx(&db);
    if (!tx.active()) {
        *err = db.lastError();
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int c = 0; c < fieldCount; ++c) {
            const QString& text = def.startRows.at(r * fieldCount + c);
            if (text.isEmpty()) continue;
            const FieldDef& f = def.fields.at(c);
            QVariant stored;
            if (!ConvertForField(text, f.kind, f.size, f.name, &stored, err)) return false;
            names << quoteIdent(f.name);
            marks << QStringLiteral("?");
            values << stored;
        }
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO ") + quoteIdent(def.name) +
                                      QStringLiteral(" DEFAULT VALUES")
                                : QStringLiteral("INSERT INTO ") + quoteIdent(def.name) +
                                      QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                                      QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                                      QLatin1Char(')');
        if (!db.execute(sql, values)) {
            *err = db.lastError();
            return false;
        }
    }
    if (!tx.commit()) {
        *err = db.lastError();
        return false;
    }
    return true;
}

enum class Step { Done, Stop };

// Missing tables are created; a present table is left as it is, rows and all. A table
// comes with its indexes and starting rows in one transaction: all of it or none.
// A table whose starting rows cannot be written is reported once and the upgrade goes
// on without it (the next check makes it again): stopping here would leave a file
// without the later fields the program reads.
Step addMissingTables(Database& db, const QList<TableDef>& tables) {
    for (const TableDef& def : tables) {
        if (hasTable(db, def.name)) continue;
        Transaction tx(&db);
        if (!tx.active() || !db.execute(CreateTableSql(def))) {
            reportTableNotCreated(def.name);
            return Step::Stop;
        }
        for (const IndexDef& ix : def.indexes) {
            if (!db.execute(CreateIndexSql(def.name, ix))) {
                tx.rollback();
                reportStructureNotUpdated(def.name);
                return Step::Stop;
            }
        }
        DbError err;
        if (!writeStartRows(db, def, &err)) {
            tx.rollback();
            MsgBox(
                QStringLiteral("Произошла непредвиденная ошибка при добавлении строк в таблицу ") +
                    def.name + QStringLiteral(". Ошибка: ") + errorText(err) +
                    QStringLiteral(" Продолжение работы возможно."),
                vbExclamation);
            continue;
        }
        if (!tx.commit()) {
            reportTableNotCreated(def.name);
            return Step::Stop;
        }
    }
    return Step::Done;
}

bool isRebuiltField(const QString& table, const QString& field) {
    for (const AddedFieldsDef& w : WidenedFields()) {
        if (w.table.compare(table, Qt::CaseInsensitive) != 0) continue;
        for (const FieldDef& f : w.fields)
            if (f.name.compare(field, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Missing fields are appended; only the first row of the table gets the value written
// on adding, in the same transaction as the field. A present field is not touched.
bool addFieldWithFirstValue(Database& db, const QString& table, const FieldDef& f,
                            const QString& value) {
    Transaction tx(&db);
    if (!tx.active() || !addField(db, table, f)) return false;
    if (!value.isEmpty()) {
        std::unique_ptr<Recordset> rs = db.openTable(table);
        if (!rs) return false;
        if (!rs->eof()) {
            rs->moveFirst();
            if (!rs->edit() || !rs->setValue(f.name, value) || !rs->update()) return false;
        }
    }
    return tx.commit();
}

Step addMissingFields(Database& db, const QList<AddedFieldsDef>& list) {
    for (const AddedFieldsDef& def : list) {
        // A later table whose creation was given up is made whole by the next check; a
        // list of tables that could not be read stops the upgrade, told.
        if (!hasTable(db, def.table)) {
            if (db.lastError().ok()) continue;
            reportStructureNotUpdated(def.table);
            return Step::Stop;
        }
        for (int i = 0; i < def.fields.size(); ++i) {
            const FieldDef& f = def.fields.at(i);
            if (isRebuiltField(def.table, f.name)) continue;  // the width step handles these
            if (hasField(db, def.table, f.name)) continue;
            const QString value = i < def.values.size() ? def.values.at(i) : QString();
            if (!addFieldWithFirstValue(db, def.table, f, value)) {
                reportStructureNotUpdated(def.table);
                return Step::Stop;
            }
        }
    }
    return Step::Done;
}

// The name under which the file stores the index a program names `index` on table.
QString storedIndexNamed(Database& db, const QString& table, const QString& index) {
    std::unique_ptr<Recordset> rs = db.openRecordset(
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE"),
        {table});
    if (!rs) return QString();
    for (; !rs->eof(); rs->moveNext()) {
        const QString stored = rs->value(0).toString();
        if (Database::reportedIndexName(stored).compare(index, Qt::CaseInsensitive) == 0)
            return stored;
    }
    return QString();
}

// Rebuilds a text field at its defined width, its texts trimmed of blanks at both ends,
// as one transaction: it completes or leaves the file as it was.
bool rebuildTextField(Database& db, const QString& table, const FieldDef& field, DbError* err) {
    Transaction tx(&db);
    if (!tx.active()) {
        *err = db.lastError();
        return false;
    }
    const QString temp = field.name + QStringLiteral("2");
    const QString t = quoteIdent(table);
    const QString f = quoteIdent(field.name);
    const QString f2 = quoteIdent(temp);
    // Leftovers of an earlier rebuild: the helper field and an index named after the field.
    if (hasField(db, table, temp))
        db.execute(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" DROP COLUMN ") + f2);
    const QString index = storedIndexNamed(db, table, field.name);
    if (!index.isEmpty()) db.execute(QStringLiteral("DROP INDEX ") + quoteIdent(index));

    const bool ok =
        addField(db, table, FieldDef{temp, FieldKind::Text, field.size}) &&
        db.execute(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ") + f2 +
                   QStringLiteral(" = trim(") + f + QLatin1Char(')')) &&
        db.execute(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" DROP COLUMN ") + f) &&
        db.execute(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" RENAME COLUMN ") + f2 +
                   QStringLiteral(" TO ") + f);
    if (!ok) {
        *err = db.lastError();
        return false;  // the transaction rolls back
    }
    if (!tx.commit()) {
        *err = db.lastError();
        return false;
    }
    return true;
}

// Text fields at their defined widths. A stored width that differs is rebuilt, except
// where that would cut texts (warned, left alone) or narrow a field of a newer file.
Step fixTextWidths(Database& db, bool newer) {
    for (const AddedFieldsDef& def : WidenedFields()) {
        if (!hasTable(db, def.table)) {
            if (db.lastError().ok()) continue;
            reportResizeFailed(def.table, db.lastError());
            return Step::Stop;
        }
        for (const FieldDef& f : def.fields) {
            FieldInfo info;
            if (!hasField(db, def.table, f.name, &info)) {
                if (!addField(db, def.table, f)) {
                    reportStructureNotUpdated(def.table);
                    return Step::Stop;
                }
                continue;
            }
            if (info.size == f.fieldSize()) continue;
            const bool narrower = info.kind == FieldKind::Memo || info.size > f.fieldSize();
            if (narrower && newer) continue;
            const QVariant longest =
                db.scalar(QStringLiteral("SELECT max(length(trim(") + quoteIdent(info.name) +
                          QStringLiteral("))) FROM ") + quoteIdent(def.table));
            if (!db.lastError().ok()) {
                reportResizeFailed(def.table, db.lastError());
                return Step::Stop;
            }
            if (longest.toLongLong() > f.fieldSize()) {
                MsgBox(QStringLiteral("Поле ") + f.name + QStringLiteral(" таблицы ") + def.table +
                           QStringLiteral(" содержит тексты длиннее ") +
                           QString::number(f.fieldSize()) +
                           QStringLiteral(
                               " знаков. Размер поля оставлен прежним, чтобы не потерять данные."),
                       vbExclamation);
                continue;
            }
            DbError err;
            if (!rebuildTextField(db, def.table, f, &err)) {
                reportResizeFailed(def.table, err);
                return Step::Stop;
            }
        }
    }
    return Step::Done;
}

// The indexes that only speed queries up. One that cannot be made (its table or field
// missing, a full disk) is left out without a word: the program works without it, and
// the next opening tries again.
void addSpeedIndexes(Database& db) {
    for (const SpeedIndexDef& def : SpeedIndexes()) {
        if (!hasTable(db, def.table)) continue;
        bool fieldsPresent = true;
        for (const QString& part : def.index.columns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fieldsPresent = fieldsPresent && hasField(db, def.table, QString(part).remove(0, 1));
        if (!fieldsPresent || !storedIndexNamed(db, def.table, def.index.name).isEmpty()) continue;
        db.execute(CreateIndexSql(def.table, def.index));
    }
    // Indexes that a wider one above has replaced (table, old, new): kept, they only
    // slow the writes. Dropped once the new one is there.
    struct Replaced {
        const char* table;
        const char* old;
        const char* by;
    };
    static const Replaced replaced[] = {{"USP", "ixUspId", "ixUspIdDat"},
                                        {"USP", "ixUspDatOc", "ixUspDatOcIdd"}};
    for (const Replaced& r : replaced) {
        const QString table = QString::fromLatin1(r.table);
        const QString stored = storedIndexNamed(db, table, QString::fromLatin1(r.old));
        if (!stored.isEmpty() && !storedIndexNamed(db, table, QString::fromLatin1(r.by)).isEmpty())
            db.execute(QStringLiteral("DROP INDEX \"") + stored + QStringLiteral("\""));
    }
    db.clearError();
}

const QStringList& monthNames() {
    static const QStringList names = {"Январь",   "Февраль", "Март",   "Апрель",
                                      "Май",      "Июнь",    "Июль",   "Август",
                                      "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    return names;
}

// The twelve months in one transaction.
bool fillMonths(Database& db, DbError* err) {
    Transaction tx(&db);
    if (!tx.active()) {
        *err = db.lastError();
        return false;
    }
    for (int m = 1; m <= 12; ++m) {
        const QString name = monthNames().at(m - 1);
        std::unique_ptr<Recordset> rs =
            db.openTable(QStringLiteral("MONTH"), QStringLiteral("MN=?"), {m});
        if (!rs) {
            *err = db.lastError();
            return false;
        }
        if (rs->eof()) {
            if (!rs->addNew() || !rs->setValue(QStringLiteral("NAIM"), name) ||
                !rs->setValue(QStringLiteral("MN"), m) || !rs->update()) {
                *err = rs->error();
                return false;
            }
            continue;
        }
        const QVariant stored = rs->value(QStringLiteral("NAIM"));
        if (stored.isValid() && stored.toString() == name) continue;
        if (!rs->edit() || !rs->setValue(QStringLiteral("NAIM"), name) || !rs->update()) {
            *err = rs->error();
            return false;
        }
    }
    if (!tx.commit()) {
        *err = db.lastError();
        return false;
    }
    return true;
}

// False only on a write failure; a file without a settings row has nothing to stamp.
bool writeStamp(Database& db, DbError* err) {
    std::unique_ptr<Recordset> rs = db.openTable(QStringLiteral("RASP"));
    if (!rs) {
        *err = db.lastError();
        return false;
    }
    if (rs->eof()) return true;
    rs->moveFirst();
    if (!rs->edit() || !rs->setValue(QStringLiteral("appMajor"), kAppMajor) ||
        !rs->setValue(QStringLiteral("appMinor"), kAppMinor) ||
        !rs->setValue(QStringLiteral("appRevision"), kAppRevision) || !rs->update()) {
        *err = rs->error();
        return false;
    }
    return true;
}

}  // namespace

bool UpgradeDatabase(Database& db, bool newer, const QList<TableDef>& laterTables) {
    if (addMissingTables(db, laterTables) == Step::Stop) return false;
    if (addMissingFields(db, AddedFields()) == Step::Stop) return false;
    if (fixTextWidths(db, newer) == Step::Stop) return false;
    // What the directories and cards need beyond the older definitions.
    if (addMissingTables(db, ExtraTables()) == Step::Stop) return false;
    if (addMissingFields(db, ExtraFields()) == Step::Stop) return false;
    addSpeedIndexes(db);

    DbError err;
    if (!fillMonths(db, &err)) {
        MsgBox(QStringLiteral("Произошла непредвиденная ошибка при заполнении справочника месяцев. "
                              "Вы можете заполнить таблицу MONTH вручную. ") +
                   errorText(err),
               vbExclamation);
        return true;
    }
    if (newer) return true;
    if (!writeStamp(db, &err)) {
        MsgBox(QStringLiteral(
                   "Не удалось записать номер версии программы в файл базы данных. Ошибка: ") +
                   errorText(err),
               vbExclamation);
    }
    return true;
}
