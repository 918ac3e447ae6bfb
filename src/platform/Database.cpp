/*
 * Wraps one SQLite connection for the program and translates between the program's field kinds and
 * values and what the engine stores: flags are stored as -1/0, dates as "yyyy-MM-dd" text, and
 * engine result codes become numbered errors with Russian texts. Database opens or creates the
 * file, configures it, and hands out prepared statements through a small cache of at most 64
 * (takeStatement/giveBack, wrapped by the scoped Statement), counting every statement it runs.
 * Recordset reads a whole query or table into memory, with a leading hidden rowid column for
 * tables, and changes one row at a time through addNew or edit, setValue and update. Transaction
 * nests through begin/commit/rollback, using savepoints below the outer level, while process-wide
 * hooks report failed reads, read progress and engine progress, and an armed FaultPlan makes one
 * chosen statement fail.
 */
#include "platform/Database.h"

#include <sqlite3.h>

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/EngineFiles.h"
#include "platform/FileWrite.h"
#include "platform/Numbers.h"

// ---------------------------------------------------------------- collation

namespace {

// One collator per thread, built on first use: case-insensitive and with numeric mode off, so
// digits compare as characters and "10" sorts before "9".
QCollator& russianCollator() {
    thread_local QCollator collator = [] {
        QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

// The engine's callback for the RU collation, which configure registers as SQLITE_UTF8: both
// arguments arrive as UTF-8 bytes that are not NUL-terminated, so their lengths are passed to
// fromUtf8.
int collateRu(void*, int lenA, const void* a, int lenB, const void* b) {
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), lenA);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lenB);
    return CompareRussian(sa, sb);
}

// Doubles every double quote and wraps the result in quotes, so any table or column name can be
// pasted into generated SQL: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

// The collator may return any negative or positive number; the result is folded to -1, 0 or 1 for
// the engine and for callers that compare it with those values.
int CompareRussian(const QString& a, const QString& b) {
    const int r = russianCollator().compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- field kinds

QString KindName(FieldKind kind) {
    // Unknown, and any value outside the listed kinds, falls out of the switch to the final
    // return.
    switch (kind) {
        case FieldKind::AutoNumber:
            return QStringLiteral("AutoNumber");
        case FieldKind::Long:
            return QStringLiteral("Long");
        case FieldKind::Integer:
            return QStringLiteral("Integer");
        case FieldKind::Byte:
            return QStringLiteral("Byte");
        case FieldKind::Boolean:
            return QStringLiteral("Boolean");
        case FieldKind::Date:
            return QStringLiteral("Date");
        case FieldKind::Text:
            return QStringLiteral("Text");
        case FieldKind::Memo:
            return QStringLiteral("Memo");
        case FieldKind::Unknown:
            break;
    }
    return QStringLiteral("Unknown");
}

// Only code 4 looks at the attributes: with bit 16 set it is AutoNumber, so (4, 17) gives
// AutoNumber and (4, 1) gives Long. Any code not listed gives Unknown. DescribeDeclaredType fills
// in exactly the codes this reads back.
FieldKind KindFromTypeCode(int type, int attributes) {
    switch (type) {
        case 4:
            return (attributes & 16) ? FieldKind::AutoNumber : FieldKind::Long;
        case 3:
            return FieldKind::Integer;
        case 2:
            return FieldKind::Byte;
        case 1:
            return FieldKind::Boolean;
        case 8:
            return FieldKind::Date;
        case 10:
            return FieldKind::Text;
        case 12:
            return FieldKind::Memo;
        default:
            return FieldKind::Unknown;
    }
}

// The names returned here are the ones DescribeDeclaredType recognises, so a column made through
// ColumnDefinition reads back as the same kind. AutoNumber and Long share INTEGER and are told
// apart only by the primary key flag. Under the engine's affinity rules, the word TEXT gives dates
// and memos text affinity, and the INT in TINYINT and SMALLINT gives integer affinity.
QString DeclaredTypeFor(FieldKind kind, int size) {
    switch (kind) {
        case FieldKind::AutoNumber:
        case FieldKind::Long:
            return QStringLiteral("INTEGER");
        case FieldKind::Integer:
            return QStringLiteral("SMALLINT");
        case FieldKind::Byte:
            return QStringLiteral("TINYINT");
        case FieldKind::Boolean:
            return QStringLiteral("BIT");
        case FieldKind::Date:
            return QStringLiteral("DATETIME TEXT");
        case FieldKind::Text:
            return QStringLiteral("TEXT(%1)").arg(size);
        case FieldKind::Memo:
            return QStringLiteral("MEMO TEXT");
        case FieldKind::Unknown:
            break;
    }
    return QStringLiteral("BLOB");
}

// Example: ("Name", Text, 40) gives "Name" TEXT(40) COLLATE RU. A column declared COLLATE RU can
// be used only on a connection where the collation is registered, which configure does for every
// connection.
QString ColumnDefinition(const QString& name, FieldKind kind, int size) {
    QString def = quoteIdent(name) + QLatin1Char(' ') + DeclaredTypeFor(kind, size);
    switch (kind) {
        case FieldKind::AutoNumber:
            // The only kind that becomes the primary key; as INTEGER PRIMARY KEY it is the table's
            // rowid, which update and remove address rows by.
            def += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            break;
        case FieldKind::Boolean:
            // A row inserted without this field stores 0, which ValueFromStorage reads as false,
            // matching what addNew puts in its buffer.
            def += QStringLiteral(" NOT NULL DEFAULT 0");
            break;
        case FieldKind::Text:
        case FieldKind::Memo:
            def += QStringLiteral(" COLLATE RU");
            break;
        default:
            break;
    }
    return def;
}

// The comparison uses the trimmed upper-case text, while declaredType keeps the text as given. Any
// name not listed stays Unknown with zero codes, including plain "TEXT" without a size and
// "VARCHAR(10)". INTEGER counts as AutoNumber whenever the caller marks it as the primary key,
// whether or not it was declared AUTOINCREMENT.
FieldInfo DescribeDeclaredType(const QString& declaredType, bool primaryKey) {
    FieldInfo f;
    f.declaredType = declaredType;
    const QString t = declaredType.trimmed().toUpper();
    static const QRegularExpression textRe(QStringLiteral("^TEXT\\((\\d+)\\)$"));
    if (t == QLatin1String("INTEGER")) {
        f.kind = primaryKey ? FieldKind::AutoNumber : FieldKind::Long;
    } else if (t == QLatin1String("SMALLINT")) {
        f.kind = FieldKind::Integer;
    } else if (t == QLatin1String("TINYINT")) {
        f.kind = FieldKind::Byte;
    } else if (t == QLatin1String("BIT")) {
        f.kind = FieldKind::Boolean;
    } else if (t == QLatin1String("DATETIME TEXT")) {
        f.kind = FieldKind::Date;
    } else if (t == QLatin1String("MEMO TEXT")) {
        f.kind = FieldKind::Memo;
    } else if (auto m = textRe.match(t); m.hasMatch()) {
        f.kind = FieldKind::Text;
        // "TEXT(50)" gives size 50; digits too many for an int give 0, which later checks treat as
        // a field of no declared size.
        f.size = m.captured(1).toInt();
    }
    // Fills in the type codes and attributes that KindFromTypeCode maps back to the same kind:
    // AutoNumber carries 17 (bit 16 and bit 1), Long carries 1. Text keeps the size parsed above,
    // and every other kind gets a fixed size.
    switch (f.kind) {
        case FieldKind::AutoNumber:
            f.type = 4;
            f.size = 4;
            f.attributes = 17;
            break;
        case FieldKind::Long:
            f.type = 4;
            f.size = 4;
            f.attributes = 1;
            break;
        case FieldKind::Integer:
            f.type = 3;
            f.size = 2;
            f.attributes = 1;
            break;
        case FieldKind::Byte:
            f.type = 2;
            f.size = 1;
            f.attributes = 1;
            break;
        case FieldKind::Boolean:
            f.type = 1;
            f.size = 1;
            f.attributes = 1;
            break;
        case FieldKind::Date:
            f.type = 8;
            f.size = 8;
            f.attributes = 1;
            break;
        case FieldKind::Text:
            f.type = 10;
            f.attributes = 2;
            break;
        case FieldKind::Memo:
            f.type = 12;
            f.size = 0;
            f.attributes = 2;
            break;
        case FieldKind::Unknown:
            f.type = 0;
            f.size = 0;
            f.attributes = 0;
            break;
    }
    return f;
}

// ---------------------------------------------------------------- values

QString DateToStorage(const QDate& d) {
    // The fast form covers years 0 to 9999 only. Invalid dates and years outside that range go
    // through Qt's own formatting instead, which the division below could not render as four
    // digits.
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (!d.isValid() || year < 0 || year > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Written directly: every date of every row written and read takes this road.
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'-',
                               char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    // QChar and char16_t share the same 16-bit layout, so the ten units are copied straight into
    // the string.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// A midnight time is written as a date alone, so a QDateTime at 00:00 stores the same text as its
// QDate and reads back as a date. Other times keep whole seconds; any milliseconds are dropped.
QString DateTimeToStorage(const QDateTime& dt) {
    if (dt.time() == QTime(0, 0)) return DateToStorage(dt.date());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Returns an invalid QDateTime with *ok false when nothing matches; ok may be null. Dates without
// a time come back at 00:00.
QDateTime ParseDateText(const QString& text, bool* ok) {
    const QString s = text.trimmed();
    // The two everyday forms without a time are read directly: this runs for every
    // date of every row written.
    if (s.size() == 10) {
        int y = -1, m = -1, d = -1;
        if (s.at(4) == u'-' && s.at(7) == u'-') {
            y = DigitsAt(s, 0, 4), m = DigitsAt(s, 5, 2), d = DigitsAt(s, 8, 2);
        } else if (s.at(2) == u'.' && s.at(5) == u'.') {
            d = DigitsAt(s, 0, 2), m = DigitsAt(s, 3, 2), y = DigitsAt(s, 6, 4);
        }
        // With the separators and digits in place, an impossible date such as month 13 is rejected
        // here; the format list is not tried.
        if (y >= 0 && m >= 0 && d >= 0) {
            const QDate date(y, m, d);
            if (ok) *ok = date.isValid();
            return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
        }
    }
    // Tried in order, and the first format that yields a valid value wins. That is why
    // "dd.MM.yyyy" comes before "d.M.yyyy", which also accepts single-digit days and months.
    static const char* const formats[] = {
        "yyyy-MM-dd",
        "yyyy-MM-dd HH:mm:ss",
        "yyyy-MM-dd HH:mm:ss.zzz",  // as other tools write a date with its time
        "yyyy-MM-ddTHH:mm:ss",
        "yyyy-MM-dd HH:mm",
        "dd.MM.yyyy",
        "d.M.yyyy",
        "dd.MM.yyyy HH:mm:ss",
        "dd.MM.yyyy H:mm:ss",
        "dd.MM.yyyy HH:mm",
        "d.M.yyyy H:mm",
        "dd.MM.yy",
        "d.M.yy",
    };
    for (const char* f : formats) {
        const QString fmt = QString::fromLatin1(f);
        QDateTime dt;
        // Formats with an hour are read as date and time; the others as a date at midnight, which
        // keeps their result equal to the fast path's.
        if (fmt.contains(QLatin1Char('H'))) {
            dt = QDateTime::fromString(s, fmt);
        } else {
            const QDate d = QDate::fromString(s, fmt);
            if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
        }
        if (dt.isValid()) {
            // Only the two formats with a two-digit year end in ".yy"; the four-digit ones end in
            // "yyyy".
            if (fmt.endsWith(QLatin1String(".yy"))) {
                // Two-digit years read as the closest century window, as clerks type them.
                QDate d = dt.date();
                // Qt reads a two-digit year into the 1900s, so a typed 25 becomes 1925 and is
                // moved to 2025, while 45 stays 1945.
                if (d.year() < 1930) d = d.addYears(100);
                dt = QDateTime(d, dt.time());
            }
            if (ok) *ok = true;
            return dt;
        }
    }
    if (ok) *ok = false;
    return {};
}

namespace {

bool isIntegerKind(FieldKind k) {
    return k == FieldKind::AutoNumber || k == FieldKind::Long || k == FieldKind::Integer ||
           k == FieldKind::Byte;
}

// Gives a finite double for flags, numbers and numeric text, and false for anything else. A bool
// is -1 or 0, as flags are stored. Any other type is read through its text with the comma taken as
// the decimal point, so "3,5" gives 3.5. Empty text, text that is not a number, and infinities or
// NaN all fail.
bool numberFromVariant(const QVariant& v, double* out) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            *out = v.toBool() ? -1 : 0;
            return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            *out = double(v.toLongLong());
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            *out = v.toDouble();
            return std::isfinite(*out);
        default:
            break;
    }
    QString s = v.toString().trimmed();
    if (s.isEmpty()) return false;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

DbError conversionError() {
    return {kErrTypeConversion, QStringLiteral("Ошибка преобразования типа данных.")};
}

}  // namespace

// Turns a value from the program into the form stored for a field of the given kind. On success
// *out holds that form; on failure *err (when err is given) gets the reason and *out is left
// untouched.
bool ConvertForField(const QVariant& in, FieldKind kind, int size, const QString& fieldName,
                     QVariant* out, DbError* err) {
    const bool isNull = !in.isValid() || in.isNull();
    // A flag never stores NULL: an empty value stores 0 and anything truthy stores -1.
    if (kind == FieldKind::Boolean) {
        if (isNull) {
            *out = qlonglong(0);
            return true;
        }
        // Words are compared trimmed and lower-cased: "Да" and " ON " are both true. Any other
        // text must read as a number, for example "2" gives -1 and "0,0" gives 0, and "maybe" is a
        // conversion error.
        if (in.typeId() == QMetaType::QString) {
            const QString s = in.toString().trimmed().toLower();
            static const QStringList yes = {"true", "истина", "да", "yes", "on"};
            static const QStringList no = {"false", "ложь", "нет", "no", "off"};
            if (yes.contains(s)) {
                *out = qlonglong(-1);
                return true;
            }
            if (no.contains(s)) {
                *out = qlonglong(0);
                return true;
            }
        }
        double d = 0;
        if (!numberFromVariant(in, &d)) {
            if (err) *err = conversionError();
            return false;
        }
        *out = qlonglong(d != 0 ? -1 : 0);
        return true;
    }
    // Every other kind stores NULL for an empty or invalid value.
    if (isNull) {
        *out = QVariant();
        return true;
    }
    if (isIntegerKind(kind)) {
        double d = 0;
        if (!numberFromVariant(in, &d)) {
            if (err) *err = conversionError();
            return false;
        }
        // Rounds to the nearest whole number in the current rounding mode, by default ties to
        // even, so 2.5 gives 2 and 3.6 gives 4. The range is checked after rounding.
        d = std::nearbyint(d);
        double lo = -2147483648.0, hi = 2147483647.0;
        if (kind == FieldKind::Integer) {
            lo = -32768;
            hi = 32767;
        } else if (kind == FieldKind::Byte) {
            lo = 0;
            hi = 255;
        }
        // Long and AutoNumber take 32-bit values, Integer 16-bit, and Byte 0 to 255; 256 into a
        // Byte field is an overflow that names the field.
        if (d < lo || d > hi) {
            if (err)
                *err = {kErrNumericOverflow,
                        QStringLiteral("Переполнение поля \"%1\".").arg(fieldName)};
            return false;
        }
        *out = qlonglong(d);
        return true;
    }
    switch (kind) {
        case FieldKind::Date: {
            if (in.typeId() == QMetaType::QDate) {
                // An invalid date or date-time, or text that no date format reads, breaks out of
                // the switch and ends in the conversion error below.
                if (!in.toDate().isValid()) break;
                *out = DateToStorage(in.toDate());
                return true;
            }
            if (in.typeId() == QMetaType::QDateTime) {
                if (!in.toDateTime().isValid()) break;
                *out = DateTimeToStorage(in.toDateTime());
                return true;
            }
            bool ok = false;
            const QDateTime dt = ParseDateText(in.toString(), &ok);
            if (!ok) break;
            *out = DateTimeToStorage(dt);
            return true;
        }
        case FieldKind::Text:
        case FieldKind::Memo: {
            QString s;
            // A date becomes "dd.MM.yyyy" and a flag becomes the Russian words for true and false;
            // every other value goes in through its text.
            if (in.typeId() == QMetaType::QDate)
                s = in.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            else if (in.typeId() == QMetaType::Bool)
                s = in.toBool() ? QStringLiteral("Истина") : QStringLiteral("Ложь");
            else
                s = in.toString();
            // The length counts UTF-16 units, and only Text fields with a size above 0 are
            // checked; a Memo or an unsized Text field takes any length.
            if (kind == FieldKind::Text && size > 0 && s.size() > size) {
                if (err)
                    *err = {
                        kErrFieldTooSmall,
                        QStringLiteral("Поле \"%1\" слишком мало для принимаемого объема данных "
                                       "(не более %2 знаков).")
                            .arg(fieldName)
                            .arg(size)};
                return false;
            }
            *out = s;
            return true;
        }
        // An Unknown kind stores the value as given.
        default:
            *out = in;
            return true;
    }
    if (err) *err = conversionError();
    return false;
}

// Turns a stored value back into the program's form. Only flags and dates change; every other kind
// returns the stored value as it is.
QVariant ValueFromStorage(const QVariant& stored, FieldKind kind) {
    switch (kind) {
        case FieldKind::Boolean:
            // A NULL flag reads as false, and any nonzero number reads as true, so a stored -1
            // gives true.
            if (stored.isNull()) return false;
            return stored.toLongLong() != 0;
        case FieldKind::Date: {
            if (stored.isNull()) return QVariant();
            const QString s = stored.toString();
            if (s.size() == 10 && s.at(4) == u'-' && s.at(7) == u'-') {
                // The form this program stores, read directly.
                const int y = DigitsAt(s, 0, 4), m = DigitsAt(s, 5, 2), d = DigitsAt(s, 8, 2);
                const QDate date(y, m, d);
                // Year 0 is refused on this path and left to ParseDateText.
                if (y > 0 && m >= 0 && d >= 0 && date.isValid()) return date;
            }
            bool ok = false;
            const QDateTime dt = ParseDateText(s, &ok);
            if (ok) return dt;
            // Text that no date format reads is returned unchanged, so a value written by another
            // tool still shows. A value with a time comes back as a QDateTime, and one without a
            // time as a QDate.
            return stored;
        }
        default:
            return stored;
    }
}

// ---------------------------------------------------------------- errors

DbError TooManyColumnsError(const QString& table, int limit) {
    // An empty table name is passed for a view whose result is too wide; the caller adds which one
    // it read.
    return {kErrTooManyFields,
            QStringLiteral("Таблица «%1» содержит больше %2 столбцов, такую таблицу прочитать "
                           "нельзя.")
                .arg(table)
                .arg(limit)};
}

namespace {

// Builds the program's error for an engine result code. The text comes from the connection when
// there is one, otherwise from the engine's generic text for the code. Because configure turns on
// extended codes, the low byte is taken as the primary code.
DbError errorFromSqlite(sqlite3* db, int rc) {
    const QString msg =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int primary = rc & 0xff;
    static const QRegularExpression noTable(QStringLiteral("no such table: (.*)$"));
    static const QRegularExpression noColumn(QStringLiteral("no such column: (.*)$"));
    // A table whose columns pass the connection's limit makes its schema unreadable,
    // which the engine calls malformed: it is the table, not the file.
    static const QRegularExpression tooManyColumns(QStringLiteral("too many columns on (.*)$"));
    // Checked before the malformed-schema pattern, since the engine reports a too-wide table
    // through its schema message as well.
    if (auto m = tooManyColumns.match(msg); m.hasMatch())
        return TooManyColumnsError(m.captured(1),
                                   db ? sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1) : 0);
    // Any other definition of the schema the engine cannot read makes the whole file
    // unreadable: it is named, and one longer than the statement limit is told so.
    static const QRegularExpression badDefinition(
        QStringLiteral("^malformed database schema \\((.*)\\)(?: - (.*))?$"));
    // Group 1 names the definition the engine could not read; group 2 is the engine's detail. When
    // that detail equals the engine's own text for SQLITE_TOOBIG, the definition is longer than
    // the statement limit.
    if (auto m = badDefinition.match(msg); m.hasMatch()) {
        if (m.captured(2) == QLatin1String(sqlite3_errstr(SQLITE_TOOBIG)))
            return {kErrCorrupt,
                    QStringLiteral("Определение таблицы «%1» длиннее %2 байт, такую таблицу "
                                   "прочитать нельзя.")
                        .arg(m.captured(1))
                        .arg(db ? sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1) : 0)};
        return {kErrCorrupt,
                QStringLiteral("Файл базы данных поврежден: определение таблицы «%1» прочитать "
                               "нельзя.")
                    .arg(m.captured(1))};
    }
    // A view whose rows are wider than the limit: the caller knows which one it read.
    if (msg.startsWith(QLatin1String("too many columns in result set")))
        return TooManyColumnsError(QString(), db ? sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1) : 0);
    // The message patterns are tried before the code switch, since a missing table or column comes
    // with the engine's generic error code and would otherwise reach the fallback.
    if (auto m = noTable.match(msg); m.hasMatch())
        return {kErrTableNotFound,
                QStringLiteral("Не удается найти входную таблицу или запрос \"%1\".")
                    .arg(m.captured(1))};
    if (auto m = noColumn.match(msg); m.hasMatch())
        return {kErrUnknownField,
                QStringLiteral("Неизвестное имя поля \"%1\".").arg(m.captured(1))};
    switch (primary) {
        // With the busy timeout set to 0 in configure, a lock held by another connection fails at
        // once and lands here.
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {kErrFileInUse,
                    QStringLiteral(
                        "Файл базы данных уже используется другим пользователем или программой.")};
        case SQLITE_READONLY:
            return {kErrReadOnlyFile, QStringLiteral("Файл базы данных открыт только для чтения.")};
        case SQLITE_NOTADB:
            return {kErrNotDatabase, QStringLiteral("Нераспознанный формат базы данных.")};
        case SQLITE_CANTOPEN:
            return {kErrCannotOpen, QStringLiteral("Не удается открыть файл базы данных.")};
        case SQLITE_FULL:
            return {kErrDiskFull, QStringLiteral("Недостаточно места на диске.")};
        case SQLITE_CORRUPT:
            return {kErrCorrupt, QStringLiteral("Файл базы данных поврежден.")};
        case SQLITE_NOMEM:
            return {kErrEngineBase + SQLITE_NOMEM, QStringLiteral("Недостаточно памяти.")};
        case SQLITE_IOERR:
            return {kErrDiskIo, QStringLiteral("Ошибка чтения или записи файла базы данных.")};
        case SQLITE_CONSTRAINT:
            // Extended codes tell a duplicate key apart from other constraints; NOT NULL and CHECK
            // failures carry the engine's own message.
            if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
                return {kErrDuplicateKey,
                        QStringLiteral("Изменения не были внесены: повторяющиеся значения ключа.")};
            return {kErrConstraint, QStringLiteral("Нарушено ограничение поля: %1").arg(msg)};
        default:
            break;
    }
    // Any other code gets a number offset from kErrEngineBase, so each engine code keeps a number
    // of its own.
    return {kErrEngineBase + primary, QStringLiteral("Ошибка базы данных: %1").arg(msg)};
}

// Parameters are bound in the same forms ConvertForField stores, so a bound value compares equal
// to the stored one: a flag as -1 or 0, dates as their storage text, and byte arrays as blobs. Any
// other type is bound as its UTF-8 text. SQLITE_TRANSIENT makes the engine copy each buffer, which
// is needed because the arrays here are local.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int64(st, i, v.toBool() ? -1 : 0);
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::UChar:
            sqlite3_bind_int64(st, i, v.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            return;
        case QMetaType::QDate: {
            const QByteArray b = DateToStorage(v.toDate()).toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        case QMetaType::QDateTime: {
            const QByteArray b = DateTimeToStorage(v.toDateTime()).toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        default: {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
    }
}

// Chooses by the storage class of the value in the current row, not by the column's declared type.
// Integers come back as qlonglong, text is read with its byte length, and NULL gives an invalid
// QVariant.
QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, i);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                     sqlite3_column_bytes(st, i));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                              sqlite3_column_bytes(st, i));
        default:
            return QVariant();
    }
}

// Only ASCII letters, digits and underscores, not starting with a digit, with blanks around
// allowed. "Students" opens as a table, while a select statement or a name holding Cyrillic
// letters or spaces is loaded as SQL text.
bool isBareTableName(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*$"));
    return re.match(s).hasMatch();
}

// State of the statement failure plan. seen counts the statements run since arming; the one whose
// count equals failAt fails with code; a failAt of 0 only counts.
struct FaultPlan {
    bool armed = false;
    quint64 failAt = 0;
    int code = 0;
    quint64 seen = 0;
};
FaultPlan g_fault;

// Counts a statement about to run; true when it is the one that must fail.
bool faultHere(const char* sqlUtf8) {
    // ROLLBACK is neither counted nor failed, so a transaction broken by the planned failure can
    // still be undone. The plan fires only once per arming, because failAt is set to 0, while seen
    // keeps counting afterwards.
    if (!g_fault.armed) return false;
    if (qstrnicmp(sqlUtf8, "ROLLBACK", 8) == 0) return false;
    ++g_fault.seen;
    if (g_fault.failAt == 0 || g_fault.seen != g_fault.failAt) return false;
    g_fault.failAt = 0;
    return true;
}

// Finalizes a statement that is not kept in the cache.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

}  // namespace

// ---------------------------------------------------------------- read failures

namespace {
// One process-wide hook; readFailed hands it only errors about the file (corrupt, disk I/O, not a
// database), never errors of the query itself such as an unknown table.
ReadFailureHook g_readFailure = nullptr;

// A read that failed on the file itself, not on the query.
void readFailed(Database* db, const DbError& e) {
    if (!g_readFailure) return;
    if (e.number == kErrCorrupt || e.number == kErrDiskIo || e.number == kErrNotDatabase)
        g_readFailure(db, e);
}
}  // namespace

// Returns the hook it replaces, so a caller can put the previous one back.
ReadFailureHook SetReadFailureHook(ReadFailureHook hook) {
    return std::exchange(g_readFailure, hook);
}

namespace {
ReadProgressHook g_readProgress = nullptr;

// Row n (0-based) of a read is about to be stepped to.
void readProgress(quint64 n) {
    // Calls the hook every 256 rows: for n = 0, 256, 512 and so on. It runs already before the
    // first step.
    if (g_readProgress && (n & 255) == 0) g_readProgress();
}
}  // namespace

void SetReadProgressHook(ReadProgressHook hook) { g_readProgress = hook; }

namespace {
EngineProgressHook g_engineProgress = nullptr;

void engineProgress() {
    if (g_engineProgress) g_engineProgress();
}

// Returns 0, so the engine never interrupts a statement through this handler, unlike countSteps.
int followProgress(void*) {
    engineProgress();
    return 0;
}
}  // namespace

void SetEngineProgressHook(EngineProgressHook hook) { g_engineProgress = hook; }

void TellEngineProgress() { engineProgress(); }

void FollowEngineProgress(sqlite3* db) {
    // The engine calls the handler about once every kStepsCounted virtual machine instructions of
    // a running statement.
    sqlite3_progress_handler(db, Database::kStepsCounted, &followProgress, nullptr);
}

// ---------------------------------------------------------------- Statement

class Database::Statement {
public:
    // Takes a prepared statement with its parameters already bound from the connection's cache. It
    // is null when preparing failed or the armed plan made it fail, with the reason in the
    // connection's lastError. The destructor always gives it back, and giveBack ignores a null
    // statement.
    Statement(Database* db, const QString& sql, const QVariantList& params)
        : db_(db), sql_(sql), st_(db->takeStatement(sql, params)) {}
    // Giving back resets the statement and clears its bindings; the statement is either cached
    // again under sql_ or finalized.
    ~Statement() { db_->giveBack(st_, sql_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return st_ != nullptr; }
    sqlite3_stmt* get() const { return st_; }
    int step() { return sqlite3_step(st_); }
    QVariant column(int i) const { return columnValue(st_, i); }

private:
    Database* db_;
    QString sql_;  // the text it was taken by (shared, not copied)
    sqlite3_stmt* st_;
};

// ---------------------------------------------------------------- Database

Database::~Database() {
    // Cached statements are finalized before the close. sqlite3_close_v2 puts off closing while
    // any statement is still open elsewhere.
    dropStatementCache();
    if (db_) sqlite3_close_v2(db_);
}

void Database::setError(DbErrorNumber number, const QString& description) {
    lastError_ = {number, description};
}

// Only statements that are currently in the cache are finalized. One in use at this moment is
// given back later and cached again.
void Database::dropStatementCache() {
    for (sqlite3_stmt* st : std::as_const(stmtCache_)) sqlite3_finalize(st);
    stmtCache_.clear();
}

void Database::setSqliteError(int rc) { lastError_ = errorFromSqlite(db_, rc); }

// A new database is opened with the exclusive lock. The file must not exist, or must be an empty
// regular file; a link counts as there even when the file it leads to is missing, which exists()
// alone would not show.
std::unique_ptr<Database> Database::create(const QString& path, DbError* err) {
    // An empty file the caller made for the new database (a temporary of its own, open
    // to its owner only) is filled; any other file there is some other data.
    const QFileInfo there(path);
    const bool madeEmpty = there.isFile() && !there.isSymLink() && there.size() == 0;
    if ((there.exists() || there.isSymLink()) && !madeEmpty) {
        if (err) *err = {kErrFileExists, QStringLiteral("База данных уже существует.")};
        return nullptr;
    }
    WatchEngineFiles();
    std::unique_ptr<Database> db(new Database);
    db->path_ = path;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db->db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (err) *err = errorFromSqlite(db->db_, rc);
        return nullptr;
    }
    // A college's records are for its owner's eyes only; the engine's journals take the
    // file's own permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Configures the connection for writing under the exclusive lock, the same settings open uses.
    if (!db->configure(true, err)) return nullptr;
    return db;
}

// Opens without configuring, for open and openReadOnly. path_ keeps the path as given.
// canonicalFilePath is empty when the path cannot be resolved, and the given path is used then.
std::unique_ptr<Database> Database::openExisting(const QString& path, int flags, DbError* err) {
    if (!QFile::exists(path)) {
        if (err) *err = {kErrCannotOpen, QStringLiteral("Не удается найти файл \"%1\".").arg(path)};
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database);
    db->path_ = path;
    // Through a link the engine works on the file it leads to: its lock, and its journal
    // beside it, are those every other way to the file finds.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString file = canonical.isEmpty() ? path : canonical;
    WatchEngineFiles();
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (err) *err = errorFromSqlite(db->db_, rc);
        return nullptr;
    }
    return db;
}

// Read-write without SQLITE_OPEN_CREATE. Only an exclusive connection gets keptFromSaves_, which
// is built from the path given.
std::unique_ptr<Database> Database::open(const QString& path, bool exclusive, DbError* err) {
    std::unique_ptr<Database> db = openExisting(path, SQLITE_OPEN_READWRITE, err);
    if (!db || !db->configure(exclusive, err)) return nullptr;
    if (exclusive) db->keptFromSaves_ = std::make_unique<DatabaseKeptFromSaves>(path);
    return db;
}

// The settings come in this order: the statement and column limits and the engine's defensive
// options are set before configure's first statement reads the schema. When limits.steps is
// positive, countSteps is installed instead of FollowEngineProgress, since configure skips the
// latter when stepBound_ is set.
std::unique_ptr<Database> Database::openReadOnly(const QString& path, DbError* err,
                                                 const DbReadLimits& limits) {
    // Such a connection is read on the thread that opened it alone: the engine's lock
    // around every call (each value of each row read) is left out.
    std::unique_ptr<Database> db =
        openExisting(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, err);
    if (!db) return nullptr;
    // Before the schema is first read: a definition of the file's own that is too long
    // or a table with too many columns makes the file unreadable rather than large, and
    // the engine names it. The texts of the definitions are read under the engine's own
    // value limit (a text the file claims is never taken past the file's size), so that
    // a long one the statement limit still takes is no reason to refuse the file.
    sqlite3_limit(db->db_, SQLITE_LIMIT_SQL_LENGTH, limits.statementBytes);
    sqlite3_limit(db->db_, SQLITE_LIMIT_COLUMN, limits.columns);
    sqlite3_db_config(db->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db->db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (limits.steps > 0) {
        db->stepBound_ = limits.steps;
        sqlite3_progress_handler(db->db_, kStepsCounted, &Database::countSteps, db.get());
    }
    if (!db->configure(false, err, true)) return nullptr;
    // The schema is read: from here on the values the statements read are limited.
    sqlite3_limit(db->db_, SQLITE_LIMIT_LENGTH, limits.valueBytes);
    return db;
}

// Adds kStepsCounted for each call rather than counting single steps. Once stepBoundReached()
// reports true it returns 1, which makes the engine interrupt the running statement. It also
// reports engine progress, as followProgress does.
int Database::countSteps(void* connection) {
    engineProgress();
    auto* db = static_cast<Database*>(connection);
    db->steps_ += kStepsCounted;
    return db->stepBoundReached() ? 1 : 0;
}

// Sets up every connection; the settings run in order and stop at the first that fails. Extended
// codes feed errorFromSqlite. With the DQS settings off, double quotes in SQL only ever name
// identifiers. A busy timeout of 0 makes a locked file fail at once. The RU collation must be
// there before any table declared with it is used.
bool Database::configure(bool exclusive, DbError* err, bool readOnly) {
    // Each setting matters to what the program reads and writes: one that does not
    // take leaves the connection unused.
    int rc = sqlite3_extended_result_codes(db_, 1);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db_, 0);
    if (rc == SQLITE_OK) rc = sqlite3_create_collation(db_, "RU", SQLITE_UTF8, nullptr, collateRu);
    // The engine falls back to reading only when the system refuses writing; the
    // program must never run on such a connection as if it could save.
    if (rc == SQLITE_OK && !readOnly && sqlite3_db_readonly(db_, "main") == 1) rc = SQLITE_READONLY;
    // A connection with a bound on its steps follows them itself.
    if (rc == SQLITE_OK && stepBound_ == 0) FollowEngineProgress(db_);
    if (rc != SQLITE_OK) {
        setSqliteError(rc);
        if (err) *err = lastError_;
        return false;
    }
    // A file that is not a database is reported here, before anything else reads it.
    if (!execute(QStringLiteral("SELECT count(*) FROM sqlite_master"), {QVariant()})) {
        if (err) *err = lastError_;
        return false;
    }
    if (!readOnly) {
        // Under the exclusive lock the engine keeps its journal beside the file between
        // transactions, as large as the largest one made it: compacting writes one as
        // large as the file. It is cut back after every transaction.
        const QByteArray limit =
            "PRAGMA journal_size_limit = " + QByteArray::number(kJournalKeptBytes);
        // Run through sqlite3_exec directly, so it is neither counted nor cached.
        rc = sqlite3_exec(db_, limit.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setSqliteError(rc);
            if (err) *err = lastError_;
            return false;
        }
    }
    if (exclusive) {
        // Take the exclusive lock at once and keep it for the whole run.
        if (!execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) ||
            !execute(QStringLiteral("BEGIN EXCLUSIVE")) || !execute(QStringLiteral("COMMIT"))) {
            if (err) *err = lastError_;
            return false;
        }
    }
    // The statements configure ran are not counted for the connection; the process-wide total
    // still includes them.
    statementCount_ = 0;
    return true;
}

namespace {
// Atomic because it is shared by every connection, and read-only connections run on the threads
// that opened them.
std::atomic<quint64> g_totalStatements{0};
}  // namespace

quint64 Database::totalStatementCount() { return g_totalStatements.load(); }

// Adds to the process-wide total only, not to this connection's count.
void Database::countProbeStatement() { ++g_totalStatements; }

void Database::countStatement() {
    ++statementCount_;
    ++g_totalStatements;
}

// Returns a statement that is prepared and bound, or null with lastError set. The plan is checked
// first, and the trimming and conversion are done only while it is armed. Cache keys are the exact
// SQL text, so a change of blanks prepares anew.
sqlite3_stmt* Database::takeStatement(const QString& sql, const QVariantList& params) {
    if (g_fault.armed && faultHere(sql.trimmed().toUtf8().constData())) {
        lastError_ = errorFromSqlite(nullptr, g_fault.code);
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    auto it = stmtCache_.find(sql);
    if (it != stmtCache_.end()) {
        st = it.value();
        // While it is out of the cache, a nested use of the same SQL finds no entry and prepares a
        // second statement of its own.
        stmtCache_.erase(it);  // taken out while in use; giveBack() puts it back
    } else {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            setSqliteError(rc);
            sqlite3_finalize(st);
            return nullptr;
        }
    }
    const int n = sqlite3_bind_parameter_count(st);
    // Extra parameters are ignored, and missing ones are bound to NULL. A statement with two '?'
    // given one value binds the second to NULL.
    for (int i = 0; i < n && i < params.size(); ++i) bindValue(st, i + 1, params.at(i));
    for (int i = int(params.size()); i < n; ++i) sqlite3_bind_null(st, i + 1);
    if (statementLog_) statementLog_->append({sql, params});
    countStatement();
    return st;
}

// sqlite3_sql returns the text the statement was prepared from, so a statement from takeStatement
// is filed back under the same key.
void Database::giveBack(sqlite3_stmt* st) {
    if (st) giveBack(st, QString::fromUtf8(sqlite3_sql(st)));
}

void Database::giveBack(sqlite3_stmt* st, const QString& sql) {
    if (!st) return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A statement whose key is already cached (the second of a nested pair) or that would push the
    // cache past 64 entries is finalized.
    if (stmtCache_.contains(sql) || stmtCache_.size() >= 64) {
        sqlite3_finalize(st);
        return;
    }
    stmtCache_.insert(sql, st);
}

// Returns true when every statement ran to its end; lastError and rowsAffected are reset first.
// With no parameters, the text may hold several statements, each prepared afresh, not cached, and
// stepped to its end. With parameters, the text is one cached statement.
bool Database::execute(const QString& sql, const QVariantList& params) {
    lastError_ = {};
    rowsAffected_ = 0;
    if (!db_) {
        setError(kErrCannotOpen, QStringLiteral("База данных не открыта."));
        return false;
    }
    if (params.isEmpty()) {
        // Possibly several statements; run them one after another.
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = utf8.constData();
        const char* end = tail + utf8.size();
        while (tail && tail < end) {
            sqlite3_stmt* raw = nullptr;
            const char* next = nullptr;
            // next points past the statement just prepared. A remainder of only blanks or comments
            // yields a null statement, and the loop stops there.
            const int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &raw, &next);
            OwnedStatement st(raw);
            if (rc != SQLITE_OK) {
                setSqliteError(rc);
                return false;
            }
            if (!st) break;  // only blanks or comments left
            if (faultHere(sqlite3_sql(st.get()))) {
                lastError_ = errorFromSqlite(nullptr, g_fault.code);
                return false;
            }
            countStatement();
            // A failure stops the rest of the text; statements already run stay done unless a
            // transaction undoes them.
            if (!runToEnd(st.get())) return false;
            tail = next;
        }
        // The word is looked for anywhere in the text, a name or string included. Any match drops
        // the field descriptions and the statement cache; the parameter path never does.
        if (sql.contains(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
            sql.contains(QLatin1String("ALTER"), Qt::CaseInsensitive) ||
            sql.contains(QLatin1String("DROP"), Qt::CaseInsensitive))
            invalidateStructure();
        return true;
    }
    Statement st(this, sql, params);
    return st && runToEnd(st.get());
}

// Rows a query returns are stepped past and dropped. sqlite3_changes reports the rows changed by
// the most recent INSERT, UPDATE or DELETE on the connection.
bool Database::runToEnd(sqlite3_stmt* st) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setSqliteError(rc);
        return false;
    }
    rowsAffected_ = sqlite3_changes(db_);
    return true;
}

qint64 Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Fills the column names, then passes each row to the callback; returning false stops early and
// still counts as success. A result column that is an expression has no declared type, so it stays
// Unknown and its values are passed raw.
bool Database::readRows(const QString& sql, QStringList* columns,
                        const std::function<bool(const QVariantList&)>& row,
                        const QVariantList& params) {
    lastError_ = {};
    columns->clear();
    Statement st(this, sql, params);
    if (!st) return false;
    const int n = sqlite3_column_count(st.get());
    QList<FieldKind> kinds;
    for (int i = 0; i < n; ++i) {
        *columns << QString::fromUtf8(sqlite3_column_name(st.get(), i));
        const char* d = sqlite3_column_decltype(st.get(), i);
        kinds << (d ? DescribeDeclaredType(QString::fromUtf8(d), false).kind : FieldKind::Unknown);
    }
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i) {
            // Only flags and dates read otherwise than they are stored.
            const FieldKind kind = kinds.at(i);
            values << (kind == FieldKind::Boolean || kind == FieldKind::Date
                           ? ValueFromStorage(st.column(i), kind)
                           : st.column(i));
        }
        if (!row(values)) return true;
    }
    if (rc != SQLITE_DONE) {
        setSqliteError(rc);
        return false;
    }
    return true;
}

// Each column is read as a 64-bit integer by the engine's own conversion, and NULL gives 0. The
// span points into one buffer reused for every row, so it is valid only during the callback.
bool Database::readIntegers(const QString& sql, const QVariantList& params,
                            const std::function<void(std::span<const qint64>)>& row) {
    lastError_ = {};
    Statement st(this, sql, params);
    if (!st) {
        readFailed(this, lastError_);
        return false;
    }
    QVarLengthArray<qint64, 8> values(sqlite3_column_count(st.get()));
    int rc;
    quint64 rows = 0;
    // The comma operator reports progress before each step, the last step that returns SQLITE_DONE
    // included.
    while (readProgress(rows++), (rc = st.step()) == SQLITE_ROW) {
        for (int i = 0; i < values.size(); ++i) values[i] = sqlite3_column_int64(st.get(), i);
        row(std::span<const qint64>(values.constData(), size_t(values.size())));
    }
    if (rc != SQLITE_DONE) {
        setSqliteError(rc);
        readFailed(this, lastError_);
        return false;
    }
    return true;
}

// Returns the first column of the first row. Both an empty result and a failure give an invalid
// QVariant; only lastError tells them apart.
QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    lastError_ = {};
    Statement st(this, sql, params);
    if (!st) {
        readFailed(this, lastError_);
        return QVariant();
    }
    const int rc = st.step();
    if (rc == SQLITE_ROW) return st.column(0);
    if (rc != SQLITE_DONE) {
        setSqliteError(rc);
        readFailed(this, lastError_);
    }
    return QVariant();
}

// A bare name opens the table through openTable; any other text loads as a query.
std::unique_ptr<Recordset> Database::openRecordset(const QString& sqlOrTable,
                                                   const QVariantList& params) {
    if (isBareTableName(sqlOrTable)) return openTable(sqlOrTable.trimmed());
    lastError_ = {};
    std::unique_ptr<Recordset> rs(new Recordset(this));
    if (!rs->load(sqlOrTable, params)) {
        lastError_ = rs->error();
        return nullptr;
    }
    return rs;
}

// The table or view name is matched without regard to case. where and orderBy are pasted in as SQL
// text, and params bind to the '?' marks of where. __rowid comes first, and the default order is
// by rowid.
std::unique_ptr<Recordset> Database::openTable(const QString& table, const QString& where,
                                               const QVariantList& params, const QString& orderBy) {
    lastError_ = {};
    if (!tableExists(table)) {
        setError(kErrTableNotFound,
                 QStringLiteral("Не удается найти входную таблицу или запрос \"%1\".").arg(table));
        return nullptr;
    }
    QString sql = QStringLiteral("SELECT rowid AS __rowid, * FROM ") + quoteIdent(table);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy);
    std::unique_ptr<Recordset> rs(new Recordset(this));
    rs->table_ = table;
    if (!rs->load(sql, params)) {
        lastError_ = rs->error();
        return nullptr;
    }
    return rs;
}

// Only tables, not views; the escaped underscore leaves out the engine's own sqlite_ tables. The
// order is the schema table's rowid order.
QStringList Database::tableNames() {
    // A list cut short by a read error is no list: empty, with the error set.
    lastError_ = {};
    QStringList names;
    Statement st(this,
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
                 {});
    if (!st) return names;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) names << st.column(0).toString();
    if (rc != SQLITE_DONE) {
        setSqliteError(rc);
        return {};
    }
    return names;
}

// A failed read gives an invalid value, which counts as 0, so the answer is false.
bool Database::tableExists(const QString& table) {
    const QVariant v = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN "
                                             "('table','view') AND name=? COLLATE NOCASE"),
                              {table});
    return v.toLongLong() > 0;
}

// The key is upper-cased, so names differing only in case share one entry. The returned reference
// points into fieldCache_ and lasts only until invalidateStructure clears it; fields() returns a
// copy. A table that does not exist reads no rows and is cached as an empty list.
const QList<FieldInfo>& Database::cachedFields(const QString& table) {
    const QString key = table.toUpper();
    auto it = fieldCache_.find(key);
    if (it != fieldCache_.end()) return it.value();
    QList<FieldInfo> list;
    {
        Statement st(this, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"),
                     {table});
        int rc = SQLITE_ERROR;
        while (st && (rc = st.step()) == SQLITE_ROW) {
            FieldInfo f = DescribeDeclaredType(st.column(1).toString(), st.column(2).toInt() == 1);
            f.name = st.column(0).toString();
            list << f;
        }
        // A description cut short by a read error is not kept: the next call reads again.
        if (!st || rc != SQLITE_DONE) {
            if (st) setSqliteError(rc);
            static const QList<FieldInfo> none;
            return none;
        }
    }
    return fieldCache_.insert(key, list).value();
}

QList<FieldInfo> Database::fields(const QString& table) { return cachedFields(table); }

// Matches the field name without regard to case. false also covers a table whose description could
// not be read.
bool Database::fieldInfo(const QString& table, const QString& field, FieldInfo* info) {
    for (const FieldInfo& f : cachedFields(table)) {
        if (f.name.compare(field, Qt::CaseInsensitive) == 0) {
            if (info) *info = f;
            return true;
        }
    }
    return false;
}

// Needed after any change of the schema: cached descriptions and prepared statements would keep
// showing the old columns.
void Database::invalidateStructure() {
    fieldCache_.clear();
    // A statement prepared before the change reports the old columns until it next
    // steps, so "SELECT *" would miss added fields: prepare afresh.
    dropStatementCache();
}

// Example: ("Students", "ByName") gives "STUDENTS__ByName". reportedIndexName takes everything
// after the first "__", giving "ByName" back.
QString Database::storedIndexName(const QString& table, const QString& index) {
    return table.toUpper() + QStringLiteral("__") + index;
}

QString Database::reportedIndexName(const QString& storedName) {
    const int p = int(storedName.indexOf(QLatin1String("__")));
    return p >= 0 ? storedName.mid(p + 2) : storedName;
}

// Names and UNIQUE flags are gathered and that statement closed before each index's columns are
// read. fields lists the key columns in key order, each with + for ascending and - for descending,
// as in "+Name;-Year". key=1 leaves out the rowid column the engine adds to each index. A read
// error gives an empty list.
QList<IndexInfo> Database::indexes(const QString& table) {
    lastError_ = {};
    QList<IndexInfo> list;
    QStringList names;
    QList<bool> uniques;
    {
        Statement st(this,
                     QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='index' AND "
                                    "tbl_name=? COLLATE NOCASE AND name NOT LIKE "
                                    "'sqlite\\_autoindex%' ESCAPE '\\' ORDER BY rowid"),
                     {table});
        if (!st) return list;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            names << st.column(0).toString();
            uniques << st.column(1).toString().contains(QLatin1String("UNIQUE"),
                                                        Qt::CaseInsensitive);
        }
        if (rc != SQLITE_DONE) {
            setSqliteError(rc);
            return list;
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        IndexInfo info;
        info.name = reportedIndexName(names.at(i));
        // Which index is the primary one is read from its name alone.
        info.primary = info.name.contains(QLatin1String("PrimaryKey"));
        info.unique = uniques.at(i);
        QStringList parts;
        Statement xi(
            this,
            QStringLiteral(
                "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno"),
            {names.at(i)});
        int rc = SQLITE_ERROR;
        while (xi && (rc = xi.step()) == SQLITE_ROW)
            parts << (xi.column(1).toInt() ? QStringLiteral("-") : QStringLiteral("+")) +
                         xi.column(0).toString();
        if (!xi || rc != SQLITE_DONE) {
            if (xi) setSqliteError(rc);
            return {};
        }
        info.fields = parts.join(QLatin1Char(';'));
        list << info;
    }
    return list;
}

// The outer level takes the write lock at once with BEGIN IMMEDIATE. Each deeper level opens a
// savepoint named after the depth before it: at depth 1 it is sp1, which commit at depth 2
// releases.
bool Database::begin() {
    const bool ok = txDepth_ == 0 ? execute(QStringLiteral("BEGIN IMMEDIATE"))
                                  : execute(QStringLiteral("SAVEPOINT sp%1").arg(txDepth_));
    if (ok) ++txDepth_;
    return ok;
}

bool Database::commit() {
    if (txDepth_ <= 0) return false;
    // The outer level commits; a deeper one releases its savepoint, which keeps its changes inside
    // the outer transaction. The depth goes down only on success.
    const bool ok = txDepth_ == 1 ? execute(QStringLiteral("COMMIT"))
                                  : execute(QStringLiteral("RELEASE sp%1").arg(txDepth_ - 1));
    if (ok) --txDepth_;
    return ok;
}

// The depth goes down even when the rollback fails, so a level the caller gives up never stays
// counted. ROLLBACK TO leaves the savepoint open, so it is released afterwards. Schema changes
// made inside are undone, hence invalidateStructure.
bool Database::rollback() {
    if (txDepth_ <= 0) return false;
    const DbError keep = lastError_;  // the reason for the rollback matters more
    bool ok;
    if (txDepth_ == 1) {
        ok = execute(QStringLiteral("ROLLBACK"));
    } else {
        const QString sp = QStringLiteral("sp%1").arg(txDepth_ - 1);
        ok = execute(QStringLiteral("ROLLBACK TO ") + sp) &&
             execute(QStringLiteral("RELEASE ") + sp);
    }
    --txDepth_;
    invalidateStructure();
    // An earlier error is put back; without one, the rollback's own error, if any, stays.
    if (!keep.ok()) lastError_ = keep;
    return ok;
}

// ---------------------------------------------------------------- Recordset

Recordset::~Recordset() = default;

bool Recordset::requireEditable() const {
    if (isEditable()) return true;
    fail(kErrReadOnly,
         QStringLiteral("Невозможно обновить. База данных или объект доступны только для чтения."));
    return false;
}

bool Recordset::requireCurrentRow() const {
    // deleted_ is only grown by remove, so it may be shorter than rows_, and rows past its end
    // count as not deleted.
    if (pos_ >= 0 && pos_ < rows_.size() && !(pos_ < int(deleted_.size()) && deleted_[pos_]))
        return true;
    fail(kErrNoCurrentRecord, QStringLiteral("Нет текущей записи."));
    return false;
}

// Counts the rows read minus those removed through this set.
int Recordset::recordCount() const {
    int n = int(rows_.size());
    for (bool d : deleted_) n -= d ? 1 : 0;
    return n;
}

// A const method can set the error because error_ is mutable.
void Recordset::fail(DbErrorNumber number, const QString& description) const {
    error_ = {number, description};
}

// Reads every row of the result into memory, converting each value by its column's declared type.
// A read cut short by an error leaves no rows. The position goes to the first row, and any pending
// addNew or edit is dropped.
bool Recordset::load(const QString& sql, const QVariantList& params) {
    sql_ = sql;
    params_ = params;
    error_ = {};
    Database::Statement statement(db_, sql, params);
    if (!statement) {
        error_ = db_->lastError();
        readFailed(db_, error_);
        return false;
    }
    sqlite3_stmt* st = statement.get();
    const int n = sqlite3_column_count(st);
    columns_.clear();
    columns_.reserve(n);
    QList<FieldInfo> tableFields;
    if (isEditable()) tableFields = db_->cachedFields(table_);
    for (int i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(sqlite3_column_name(st, i));
        // Origin table and column are known only for a result column taken straight from a table
        // column; fieldIndex uses them for "Table.Field" names.
        if (const char* t = sqlite3_column_table_name(st, i)) c.originTable = QString::fromUtf8(t);
        if (const char* o = sqlite3_column_origin_name(st, i)) c.originName = QString::fromUtf8(o);
        if (const char* d = sqlite3_column_decltype(st, i)) {
            // Only the column's own declared type tells the kind; its position in the
            // table does not matter for reading.
            c.kind = DescribeDeclaredType(QString::fromUtf8(d), false).kind;
        }
        columns_.push_back(c);
    }
    rows_.clear();
    deleted_.clear();
    int rc;
    quint64 read = 0;
    while (readProgress(read++), (rc = statement.step()) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << ValueFromStorage(statement.column(i), columns_[i].kind);
        rows_ << row;
    }
    if (rc != SQLITE_DONE) {
        // Rows cut short are no rows: the caller gets nothing, the user hears why.
        db_->setSqliteError(rc);
        error_ = db_->lastError();
        rows_.clear();
        readFailed(db_, error_);
        return false;
    }
    pos_ = 0;
    mode_ = Mode::None;
    return true;
}

// Keeps the position by index, bounded to 0 through the row count; rows that moved in the meantime
// make it point at a different record.
bool Recordset::requery() {
    const int keep = pos_;
    if (!load(sql_, params_)) return false;
    pos_ = qBound(0, keep, int(rows_.size()));
    return true;
}

QString Recordset::fieldName(int i) const {
    // In an editable set, column 0 is __rowid and is hidden, so field 0 is the table's first real
    // column.
    const int off = isEditable() ? 1 : 0;
    if (i < 0 || i + off >= int(columns_.size())) return QString();
    return columns_[i + off].name;
}

// Returns the field index without the hidden __rowid. A "Table.Field" name matches the column's
// origin table together with its origin or result name, and failing that the whole text is taken
// as a column name. A name starting with a dot is a plain name.
int Recordset::fieldIndex(const QString& name) const {
    const int off = isEditable() ? 1 : 0;
    const int dot = int(name.indexOf(QLatin1Char('.')));
    if (dot > 0) {
        const QString t = name.left(dot);
        const QString f = name.mid(dot + 1);
        for (int i = off; i < int(columns_.size()); ++i) {
            const Column& c = columns_[i];
            if (c.originTable.compare(t, Qt::CaseInsensitive) == 0 &&
                (c.originName.compare(f, Qt::CaseInsensitive) == 0 ||
                 c.name.compare(f, Qt::CaseInsensitive) == 0))
                return i - off;
        }
        for (int i = off; i < int(columns_.size()); ++i)
            if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i - off;
        return -1;
    }
    for (int i = off; i < int(columns_.size()); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i - off;
    return -1;
}

QVariant Recordset::value(int index) const {
    const int off = isEditable() ? 1 : 0;
    if (index < 0 || index + off >= int(columns_.size())) {
        fail(kErrItemNotFound, QStringLiteral("Элемент не найден в этой коллекции."));
        return QVariant();
    }
    // During addNew or edit the buffer is read, so a value set shows before update and no current
    // row is needed.
    if (mode_ != Mode::None) return buffer_.at(index + off);
    if (!requireCurrentRow()) return QVariant();
    return rows_.at(pos_).at(index + off);
}

QVariant Recordset::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) {
        fail(kErrItemNotFound,
             QStringLiteral("Элемент не найден в этой коллекции: \"%1\".").arg(name));
        return QVariant();
    }
    return value(i);
}

// The buffer gets one slot per column, slot 0 for __rowid. Flags start false, as the column's
// default stores, and everything else NULL. It needs no current row, so it works on an empty set.
bool Recordset::addNew() {
    if (!requireEditable()) return false;
    buffer_ = QVariantList();
    for (size_t i = 0; i < columns_.size(); ++i) {
        FieldInfo fi;
        const bool known = i > 0 && db_->fieldInfo(table_, columns_[i].name, &fi);
        buffer_ << (known && fi.kind == FieldKind::Boolean ? QVariant(false) : QVariant());
    }
    dirty_.assign(columns_.size(), false);
    room_.assign(columns_.size(), 0);
    mode_ = Mode::Adding;
    return true;
}

// Works on a copy of the current row; rows_ changes only when update reads the row back.
bool Recordset::edit() {
    if (!requireEditable()) return false;
    if (!requireCurrentRow()) return false;
    buffer_ = rows_.at(pos_);
    dirty_.assign(columns_.size(), false);
    room_.assign(columns_.size(), 0);
    mode_ = Mode::Editing;
    return true;
}

// Converts the value as the table's description of the field requires and keeps it in the buffer
// until update. mode_ is set only by addNew and edit, which require an editable set, so the +1
// past __rowid always applies.
bool Recordset::setValue(const QString& name, const QVariant& v, qsizetype room) {
    error_ = {};
    if (mode_ == Mode::None) {
        fail(kErrUpdateWithoutEdit, QStringLiteral("Обновление без AddNew или Edit."));
        return false;
    }
    const int i = fieldIndex(name);
    if (i < 0) {
        fail(kErrItemNotFound,
             QStringLiteral("Элемент не найден в этой коллекции: \"%1\".").arg(name));
        return false;
    }
    const int col = i + 1;
    FieldInfo fi;
    if (!db_->fieldInfo(table_, columns_[col].name, &fi)) {
        fail(kErrItemNotFound,
             QStringLiteral("Элемент не найден в этой коллекции: \"%1\".").arg(name));
        return false;
    }
    if (fi.kind == FieldKind::AutoNumber) {
        fail(kErrFieldNotUpdatable,
             QStringLiteral("Поле \"%1\" не может быть изменено.").arg(fi.name));
        return false;
    }
    // A field of no declared size takes any length already.
    const int size = fi.kind == FieldKind::Text && fi.size > 0 && room > fi.size
                         ? int(std::min<qsizetype>(room, std::numeric_limits<int>::max()))
                         : fi.size;
    QVariant stored;
    DbError e;
    if (!ConvertForField(v, fi.kind, size, fi.name, &stored, &e)) {
        error_ = e;
        return false;
    }
    // The buffer holds the value as it will read back after saving: "да" into a flag gives true,
    // and "3,6" into an Integer gives 4.
    buffer_[col] = ValueFromStorage(stored, fi.kind);
    dirty_[col] = true;
    // Remembered so that update converts the field again under the same limit.
    room_[col] = size;
    return true;
}

// dirty_ and room_ are left; the next addNew or edit resets them.
void Recordset::cancelUpdate() {
    mode_ = Mode::None;
    buffer_.clear();
}

// Only fields changed through setValue are written. Each is converted again from its buffered
// form, under the larger of its size and the room setValue allowed. After writing, the stored row
// is read back so the set shows what the table holds.
bool Recordset::update() {
    error_ = {};
    if (mode_ == Mode::None) {
        fail(kErrUpdateWithoutEdit, QStringLiteral("Обновление без AddNew или Edit."));
        return false;
    }
    QStringList names;
    QVariantList values;
    for (size_t i = 1; i < columns_.size(); ++i) {
        if (!dirty_[i]) continue;
        FieldInfo fi;
        db_->fieldInfo(table_, columns_[i].name, &fi);
        QVariant stored;
        DbError e;
        if (!ConvertForField(buffer_.at(int(i)), fi.kind, std::max(fi.size, room_[i]), fi.name,
                             &stored, &e)) {
            error_ = e;
            return false;
        }
        names << quoteIdent(columns_[i].name);
        values << stored;
    }
    qint64 rowid = 0;
    if (mode_ == Mode::Adding) {
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdent(table_);
        if (names.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
            sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                   QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // An empty value list gets one NULL so the text goes down execute's single-statement path;
        // DEFAULT VALUES has no '?' to bind it to.
        if (!db_->execute(sql, values.isEmpty() ? QVariantList{QVariant()} : values)) {
            error_ = db_->lastError();
            return false;
        }
        rowid = db_->lastInsertId();
    } else {
        // Slot 0 holds the rowid. With no field changed no UPDATE runs, and the row is only read
        // again.
        rowid = rows_.at(pos_).at(0).toLongLong();
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names) sets << n + QStringLiteral("=?");
            values << rowid;
            if (!db_->execute(QStringLiteral("UPDATE ") + quoteIdent(table_) +
                                  QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                                  QStringLiteral(" WHERE rowid=?"),
                              values)) {
                error_ = db_->lastError();
                return false;
            }
        }
    }
    // Read the stored row back, so defaults and the auto number show.
    QVariantList row;
    {
        Database::Statement st(db_,
                               QStringLiteral("SELECT rowid AS __rowid, * FROM ") +
                                   quoteIdent(table_) + QStringLiteral(" WHERE rowid=?"),
                               {rowid});
        if (st && st.step() == SQLITE_ROW) {
            const int n = sqlite3_column_count(st.get());
            for (int i = 0; i < n && i < int(columns_.size()); ++i)
                row << ValueFromStorage(st.column(i), columns_[i].kind);
        }
    }
    // When the table's column count no longer matches the set's, the set's own copy is left as it
    // was.
    if (row.size() == int(columns_.size())) {
        if (mode_ == Mode::Adding) {
            rows_ << row;
            // An added row is appended at the end whatever the set's order, and the position does
            // not move to it, except in a set whose row list was empty, where it lands on index 0.
            if (pos_ >= rows_.size() - 1 && rows_.size() == 1) pos_ = 0;
        } else {
            rows_[pos_] = row;
        }
    }
    // The rowid of the added or edited row is recorded even when reading it back failed.
    lastModified_ = rowid;
    mode_ = Mode::None;
    buffer_.clear();
    return true;
}

// The row stays in rows_, marked deleted, so other rows keep their indexes. The position stays on
// it, and requireCurrentRow fails until the caller moves.
bool Recordset::remove() {
    error_ = {};
    if (!requireEditable()) return false;
    if (!requireCurrentRow()) return false;
    const qint64 rowid = rows_.at(pos_).at(0).toLongLong();
    if (!db_->execute(
            QStringLiteral("DELETE FROM ") + quoteIdent(table_) + QStringLiteral(" WHERE rowid=?"),
            {rowid})) {
        error_ = db_->lastError();
        return false;
    }
    if (int(deleted_.size()) < rows_.size()) deleted_.resize(rows_.size(), false);
    deleted_[pos_] = true;
    return true;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database* db) : db_(db) { active_ = db_ && db_->begin(); }

// A transaction neither committed nor rolled back is undone when the object goes out of scope.
Transaction::~Transaction() {
    if (active_) db_->rollback();
}

// active_ is cleared first so the destructor never undoes it again. A failed commit is rolled back
// at once, so the connection's depth comes back down.
bool Transaction::commit() {
    if (!active_) return false;
    active_ = false;
    if (db_->commit()) return true;
    db_->rollback();
    return false;
}

void Transaction::rollback() {
    if (!active_) return;
    active_ = false;
    db_->rollback();
}

// From the moment of arming, the n-th counted statement, counting from 1, fails with the given
// engine code. Its error is built from the code alone, since no connection is passed to
// errorFromSqlite. An n of 0 only counts.
void ArmStatementFault(quint64 n, int sqliteCode) { g_fault = {true, n, sqliteCode, 0}; }

void DisarmStatementFault() { g_fault = {}; }

// Counts statements through both execute paths and takeStatement, every ROLLBACK excepted.
quint64 StatementsSinceArmed() { return g_fault.seen; }
