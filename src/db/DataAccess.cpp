/*
 * Reads the open database through gDatabase for short lookups and turns stored values into
 * numbers, dates and texts. EmptyVariant marks a value that is neither Null nor text. ValZero
 * folds Null, the marker, stored numbers and texts into one number, and ValKey and GetSprFieldById
 * build on it. GetFieldValue opens one recordset per call, reads its first row and drops the
 * recordset on return. GetSprFieldById picks its query from a fixed table by kind. When gDatabase
 * is unset, every read returns its neutral value.
 */
#include "db/DataAccess.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "db/SharedState.h"
#include "platform/Numbers.h"

namespace {

// The "no value at all" marker.
struct EmptyMarker {
    // Any two markers compare equal, so in ReadGroupIds mode 3 an empty id matches an empty value.
    bool operator==(const EmptyMarker&) const { return true; }
};

}  // namespace

// Registers the marker as a metatype, so QVariant::fromValue can hold it and qMetaTypeId gives its
// id.
Q_DECLARE_METATYPE(EmptyMarker)

QVariant EmptyVariant() { return QVariant::fromValue(EmptyMarker{}); }

// Checks only the stored type, so Null (an invalid QVariant) and the empty text are not the
// marker.
bool IsEmptyVariant(const QVariant& v) { return v.typeId() == qMetaTypeId<EmptyMarker>(); }

double ValZero(const QVariant& v) {
    // Null and the marker give 0 before any conversion, so neither reaches the text path.
    if (!v.isValid() || IsEmptyVariant(v)) return 0;
    switch (v.typeId()) {
        // Whole-number types skip the text path, and a negative value gives 0 directly: -5 → 0,
        // while 42 → 42.0.
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: {
            const qlonglong x = v.toLongLong();
            return x < 0 ? 0 : double(x);  // "0" & "-5" reads as 0
        }
        case QMetaType::Double: {
            const double x = v.toDouble();
            // A non-negative double is written with 17 significant digits and then read like a
            // text, e.g. 2.5 → "02.5".
            return x < 0 ? 0 : ValOfText(QStringLiteral("0") + QString::number(x, 'g', 17));
        }
        case QMetaType::Bool:
            return 0;  // "0True" reads as 0
        default:
            break;
    }
    // Every other type, texts included, is read as "0" followed by its text, so "12" becomes
    // "012".
    return ValOfText(QStringLiteral("0") + v.toString());
}

// The double is truncated toward zero: 12.9 → 12.
qint64 ValKey(const QVariant& v) { return qint64(ValZero(v)); }

// Destroys the recordset and leaves rs empty; an rs that is already empty stays empty.
void CloseRecordset(std::unique_ptr<Recordset>& rs) { rs.reset(); }

int GetRecordCount(const QString& sql, const QVariantList& params) {
    // No open database counts as no rows.
    if (!gDatabase) return 0;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(sql, params);
    if (!rs) return 0;
    return rs->recordCount();
}

QVariant GetFieldValue(const QString& source, const QString& field, const QVariantList& params) {
    // Every failure returns this valid empty QString rather than Null, so a caller can tell a
    // missing row from a stored Null.
    const QVariant empty = QString(QLatin1String(""));
    if (!gDatabase) return empty;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(source, params);
    if (!rs || rs->eof()) return empty;
    // A field that the query does not have is treated like no row rather than read.
    if (rs->fieldIndex(field) < 0) return empty;
    return rs->value(field);
}

QVariant GetSprFieldById(int kind, qint64 key, const QString& field) {
    // Out-of-range kinds and key 0 return the marker without touching the database.
    if (kind > 18 || kind < 0 || key == 0) return EmptyVariant();
    struct Lookup {
        const char* sql;
        const char* field;
    };
    // Indexed by kind. Each entry pairs a query that binds one key with the field read by default,
    // and kind 10 has no query.
    static const Lookup lookups[19] = {
        {"SELECT SPPREP.* FROM SPPREP WHERE SPPREP.IDP=?", "FAMIO"},
        {"SELECT SPGRUP.IDG, SPGRUP.NAIM, SPOTD.Sokr, SPGRUP.NAIM AS GRP FROM SPOTD INNER JOIN "
         "SPGRUP ON "
         "SPOTD.IDO = SPGRUP.IDO WHERE SPGRUP.IDG=?",
         "GRP"},
        {"SELECT SPKAUD.*, coalesce(SPKAUD.KAUDI,'') || '  ' || coalesce(SPKAUD.MEMO,'') AS AUD "
         "FROM SPKAUD "
         "WHERE SPKAUD.IDA=?",
         "AUD"},
        {"SELECT SPAUD.* FROM SPAUD WHERE SPAUD.IDT=?", "NAIM"},
        {"SELECT SPOTD.* FROM SPOTD WHERE SPOTD.IDO=?", "Sokr"},
        {"SELECT SPKAF.* FROM SPKAF WHERE SPKAF.IDK=?", "NAIM"},
        {"SELECT MONTH.* FROM MONTH WHERE MONTH.MN=?", "NAIM"},
        {"SELECT SPOTD.*, coalesce(SPOTD.KOD,'') || '  ' || coalesce(SPOTD.NAIM,'') AS OTD FROM "
         "SPOTD "
         "WHERE SPOTD.IDO=?",
         "OTD"},
        {"SELECT SPPRED.* FROM SPPRED WHERE SPPRED.IDD=?", "NAIM"},
        {"SELECT SPOTD.* FROM SPOTD WHERE SPOTD.IDO=?", "NAIM"},
        {"", ""},
        {"SELECT SPPREP.* FROM SPPREP WHERE SPPREP.IDP=?", "IDK"},
        {"SELECT SPGRUP.* FROM SPGRUP WHERE SPGRUP.IDG=?", "IDO"},
        {"SELECT SPKAUD.* FROM SPKAUD WHERE SPKAUD.IDA=?", "IDT"},
        {"SELECT SPPREP.* FROM SPPREP WHERE SPPREP.IDP=?", "IDA"},
        {"SELECT SPGRUP.* FROM SPGRUP WHERE SPGRUP.IDG=?", "IDA"},
        {"SELECT USERS.* FROM USERS WHERE USERS.IDU=?", "IDU"},
        {"SELECT SPTIPZ.* FROM SPTIPZ WHERE SPTIPZ.IDZ=?", "IDZ"},
        {"SELECT SPTIPG.* FROM SPTIPG WHERE SPTIPG.IDF=?", "IDF"},
    };
    const Lookup& l = lookups[kind];
    QVariant result = QString(QLatin1String(""));
    // The entry with an empty query (kind 10) keeps the empty text.
    if (*l.sql) {
        // A given field replaces the entry's default: kind 11 with key 7 reads IDK of the SPPREP
        // row with IDP=7, or the named field of that row.
        const QString f = field.isEmpty() ? QString::fromLatin1(l.field) : field;
        result = GetFieldValue(QString::fromUtf8(l.sql), f, {key});
    }
    // Kinds 11..18 come back as a double through ValZero; kinds 0..10 keep the field's own value.
    if (kind > 10) return ValZero(result);
    return result;
}

bool ReadGroupIds(const Recordset* rs, int mode, int count, const QList<QVariant>& ids,
                  const QVariant& value) {
    // Mode 0 accepts everything; modes outside 0..3 match nothing.
    if (mode == 0) return true;
    if (mode < 1 || mode > 3) return false;
    QVariant probe = value;
    // Modes 1 and 2 ignore value and take IDO or IDG from the current record. No current record,
    // or no such field, means no match.
    if (mode == 1 || mode == 2) {
        if (!rs) return false;
        const QString name = mode == 1 ? QStringLiteral("IDO") : QStringLiteral("IDG");
        if (rs->fieldIndex(name) < 0 || rs->eof() || rs->bof()) return false;
        probe = ValZero(rs->value(name));
    }
    // Only ids[1]..ids[count] are compared, and the loop stops at the list's end: count 5 with
    // three elements reads ids[1] and ids[2].
    for (int i = 1; i <= count; ++i) {
        if (i >= ids.size()) break;
        const QVariant& id = ids.at(i);
        if (mode == 3) {
            // Mode 3 uses QVariant equality, so the id and the value are compared as Qt compares
            // their types.
            if (id.isValid() && probe.isValid() && id == probe) return true;
        } else if (id.isValid() && !IsEmptyVariant(id)) {
            // Modes 1 and 2 compare as doubles and skip an id that does not convert. For a record
            // with IDO 5, ids {?, 3, 5} and count 2, ids[1]=3 fails and ids[2]=5 matches.
            bool ok = false;
            const double d = id.toDouble(&ok);
            if (ok && d == probe.toDouble()) return true;
        }
    }
    return false;
}

QVariant SqlDate(const QVariant& d) {
    // Invalid and null values give Null.
    if (!d.isValid() || d.isNull()) return QVariant();
    QDate date;
    if (d.typeId() == QMetaType::QDate) {
        date = d.toDate();
    } else if (d.typeId() == QMetaType::QDateTime) {
        date = d.toDateTime().date();
    } else {
        // Anything else is parsed as text. The success flag is not read; only the validity of the
        // date below decides.
        bool ok = false;
        date = ParseDateText(d.toString(), &ok).date();
    }
    if (!date.isValid()) return QVariant();
    // The stored form: a month-first text would compare with stored dates without
    // matching any of them, and without an error.
    return DateToStorage(date);
}

QString UnexpectedErrorText(const DbError& err, const QString& outcome) {
    // The outcome follows after one space: outcome "Строка не удалена." is appended after the
    // error text, and an empty outcome adds nothing.
    QString text = QStringLiteral("Произошла непредвиденная ошибка: ") + err.text();
    if (!outcome.isEmpty()) text += QLatin1Char(' ') + outcome;
    return text;
}
