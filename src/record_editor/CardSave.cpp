#include "record_editor/CardSave.h"

#include <memory>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "db/TextRules.h"

namespace {

QString quoteIdent(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The field by its name, without the mark of a required one, and the text as the user
// left it with every such character written as its code, so that he sees where it stands.
QString UnsafeFieldText(QString caption, const QString& text) {
    if (caption.startsWith(QLatin1String("! "))) caption.remove(0, 2);
    return QStringLiteral("Поле «") + caption +
           QStringLiteral("» содержит управляющий символ или знак направления письма: «") +
           MarkUnsafeCharacters(text) + QStringLiteral("».");
}

// Whether another row than `editedRowId` holds the value in the field. The stored values
// are read and compared here: the engine's own trimming knows only the blank.
bool TakenByAnotherRow(const CardKindDef& def, const QString& field, const QString& value,
                       qint64 editedRowId) {
    if (!gDatabase) return false;
    QString sql = QStringLiteral("SELECT ") + quoteIdent(field) + QStringLiteral(" FROM ") +
                  quoteIdent(def.table) + QStringLiteral(" WHERE ") + quoteIdent(field) +
                  QStringLiteral(" IS NOT NULL");
    QVariantList params;
    if (editedRowId > 0) {
        sql += QStringLiteral(" AND ") + quoteIdent(def.idField) + QStringLiteral("<>?");
        params << editedRowId;
    }
    // A lookup that cannot be made finds nothing.
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(sql, params);
    for (; rs && !rs->eof(); rs->moveNext())
        if (SameName(rs->value(0).toString(), value)) return true;
    return false;
}

}  // namespace

CardRefusal CheckCardEntries(const CardKindDef& def, const QList<CardField>& fields,
                             const QList<CardEntry>& entries, qint64 editedRowId) {
    for (int i = 0; i < fields.size() && i < entries.size(); ++i) {
        const CardField& f = fields.at(i);
        const CardEntry& e = entries.at(i);
        if (f.kind == kFieldDate && e.badDate) return {i, CardDateMessage(), true};
        // What the imports refuse, the card refuses too, where the user edited it; a tab
        // or line break at either end goes with the blanks the save trims. What the field
        // was loaded with is given back as it was.
        if ((f.kind == kFieldText || f.kind == kFieldNarrowText || f.kind == kFieldLessonTimes) &&
            e.edited && HasUnsafeCharacter(TrimmedText(e.text)))
            return {i, UnsafeFieldText(f.caption, TrimmedText(e.text)), false};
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
        // A name left as the row was loaded with is the row's own: an older file may hold
        // it beside another row's of the same key, and a note on either row must still save.
        const bool judged = e.edited || editedRowId <= 0;
        if (f.required == 2 && judged && TakenByAnotherRow(def, f.name, value, editedRowId))
            return {i,
                    QStringLiteral("Значение ") + quoted(value) + QStringLiteral(" поля ") +
                        quoted(f.caption) +
                        QStringLiteral(" уже имеется в другой строке справочника. Измените "
                                       "введенное значение."),
                    false};
    }
    return {};
}

bool KeepsStoredValue(const CardField& f, const CardEntry& e, bool textColumn) {
    if (e.edited) return false;
    const bool text =
        f.kind == kFieldText || f.kind == kFieldNarrowText || f.kind == kFieldLessonTimes;
    return !text || !textColumn || TrimmedText(e.text) == e.text;
}

QList<CardValue> CardValuesToStore(const QList<CardField>& fields,
                                   const QList<CardEntry>& entries) {
    QList<CardValue> values;
    for (int i = 0; i < fields.size() && i < entries.size(); ++i) {
        const CardField& f = fields.at(i);
        const CardEntry& e = entries.at(i);
        if (f.name.isEmpty() || f.kind == kFieldPassword || f.kind == kFieldHeading || e.keep)
            continue;
        values << CardValue{f.name, e.value, e.room};
    }
    return values;
}

bool StoreCardValues(const CardKindDef& def, const QList<CardValue>& values, Recordset* editedRow,
                     const CardExtraValues& extra, qint64* newKey, DbError* error, bool* shown) {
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
    for (const CardValue& v : values) {
        // A field this file's table lacks is left out.
        if (!row->hasField(v.name)) continue;
        if (!row->setValue(v.name, v.value, v.room)) return failed(row->error());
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
