#include "record_editor/CardSave.h"

#include <memory>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "db/TextRules.h"

namespace {

QString quoteIdent(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The field by its name, without the mark of a required one.
QString UnsafeFieldText(QString caption) {
    if (caption.startsWith(QLatin1String("! "))) caption.remove(0, 2);
    return QStringLiteral("Поле «") + caption +
           QStringLiteral("» содержит управляющий символ или знак направления письма.");
}

}  // namespace

CardRefusal CheckCardEntries(const CardKindDef& def, const QList<CardField>& fields,
                             const QList<CardEntry>& entries, qint64 editedRowId) {
    for (int i = 0; i < fields.size() && i < entries.size(); ++i) {
        const CardField& f = fields.at(i);
        const CardEntry& e = entries.at(i);
        if (f.kind == kFieldDate && e.badDate) return {i, CardDateMessage(), true};
        // What the imports refuse, the card refuses too; a tab or line break at either
        // end goes with the blanks the save trims.
        if ((f.kind == kFieldText || f.kind == kFieldNarrowText || f.kind == kFieldLessonTimes) &&
            HasUnsafeCharacter(TrimmedText(e.text)))
            return {i, UnsafeFieldText(f.caption), false};
        if (f.required != 1 && f.required != 2) continue;
        if (f.kind == kFieldList) {
            if (e.listIndex < 0 || TrimmedText(e.text).isEmpty())
                return {i,
                        QStringLiteral("Необходимо обязательно выбрать строку в списке ") +
                            quoted(f.caption) + QLatin1Char('.'),
                        false};
            continue;
        }
        if (f.kind != kFieldText && f.kind != kFieldLessonTimes) continue;
        const QString value = TrimmedText(e.text);
        if (value.isEmpty())
            return {i,
                    QStringLiteral("Необходимо обязательно заполнить поле ") + quoted(f.caption) +
                        QLatin1Char('.'),
                    false};
        if (f.required != 2 || !gDatabase) continue;
        // Text columns compare in the Russian order without regard to case.
        QString sql = QStringLiteral("SELECT ") + quoteIdent(f.name) + QStringLiteral(" FROM ") +
                      quoteIdent(def.table) + QStringLiteral(" WHERE ") + quoteIdent(f.name) +
                      QStringLiteral("=?");
        QVariantList params = {value};
        if (editedRowId > 0) {
            sql += QStringLiteral(" AND ") + quoteIdent(def.idField) + QStringLiteral("<>?");
            params << editedRowId;
        }
        const QVariant found = GetFieldValue(sql, f.name, params);
        if (found.toString().toUpper() == value.toUpper())
            return {i,
                    QStringLiteral("Значение ") + quoted(value) + QStringLiteral(" поля ") +
                        quoted(f.caption) +
                        QStringLiteral(" уже имеется в другой строке справочника. Измените "
                                       "введенное значение."),
                    false};
    }
    return {};
}

QList<QPair<QString, QVariant>> CardValuesToStore(const QList<CardField>& fields,
                                                  const QList<CardEntry>& entries) {
    QList<QPair<QString, QVariant>> values;
    for (int i = 0; i < fields.size() && i < entries.size(); ++i) {
        const CardField& f = fields.at(i);
        if (f.name.isEmpty() || f.kind == kFieldPassword || f.kind == kFieldHeading) continue;
        values << qMakePair(f.name, entries.at(i).value);
    }
    return values;
}

bool StoreCardValues(const CardKindDef& def, const QList<QPair<QString, QVariant>>& values,
                     Recordset* editedRow, const CardExtraValues& extra, qint64* newKey,
                     DbError* error, bool* shown) {
    auto failed = [&](const DbError& e) {
        if (error) *error = e;
        return false;
    };
    if (!gDatabase) return failed({kErrNoCurrentRecord, QStringLiteral("Нет текущей записи.")});
    std::unique_ptr<Recordset> added;
    Recordset* row = editedRow;
    if (!row) {
        added = gDatabase->openTable(def.table, QStringLiteral("0"));
        if (!added || !added->addNew())
            return failed(added ? added->error() : gDatabase->lastError());
        row = added.get();
    } else if (!row->isEditing() && !row->edit()) {
        return failed(row->error());
    }
    for (const auto& [name, value] : values) {
        // A field this file's table lacks is left out.
        if (!row->hasField(name)) continue;
        if (!row->setValue(name, value)) return failed(row->error());
    }
    bool said = false;
    const bool extraOk = !extra || extra(*row, &said);
    if (shown) *shown = said;
    if (!extraOk) return failed(row->error());
    if (!row->update()) return failed(row->error());
    if (added && newKey) {
        const QVariant key = gDatabase->scalar(
            QStringLiteral("SELECT ") + quoteIdent(def.idField) + QStringLiteral(" FROM ") +
                quoteIdent(def.table) + QStringLiteral(" WHERE rowid=?"),
            {row->lastModified()});
        *newKey = ValKey(key);
    }
    return true;
}
