#include "import/ImportCheck.h"

#include <QHash>
#include <algorithm>

#include "db/SharedState.h"
#include "import/ImportMemory.h"
#include "import/ImportText.h"

namespace {

QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Names compare by the one key the record card and the lessons import compare them by.
QString textKey(const QString& text) { return NameKey(text); }

// The holidays' month, a name looked up in the months' directory.
constexpr int kHolidayMonthColumn = 1;

// The number at the start of a text, as the holidays' day is read.
qint64 leadingValue(const QString& text, bool* any) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 v = 0;
    *any = false;
    for (; i < text.size() && text.at(i).isDigit() && v < 100000; ++i) {
        v = v * 10 + text.at(i).digitValue();
        *any = true;
    }
    return negative ? -v : v;
}

class RowEngine {
public:
    RowEngine(Database* db, const ImportKindConfig& config) : db_(db), config_(config) {
        fieldKinds_.reserve(config.columns.size());
        db->clearError();
        for (int i = 0; i < config.columns.size(); ++i) {
            FieldInfo info;
            const bool known = db->fieldInfo(config.table, config.columns.at(i).FieldName, &info);
            // A description that could not be read would reject every row.
            if (!known && !db->lastError().ok()) {
                fatal_ = db->lastError();
                return;
            }
            fieldKinds_ << (known ? info : FieldInfo{});
        }
        // Unread, the stored rows would let a repeat of one of them in.
        if (!loadUniqueSets()) return;
        if (config.kind == kKindHolidays && !loadHolidays()) return;
        if (config.kind == kKindGroups) loadGroups();
    }

    bool failed() const { return !fatal_.ok(); }
    const DbError& fatal() const { return fatal_; }
    // The columns of the row last judged whose text holds an unsafe character.
    const QList<int>& unsafeColumns() const { return unsafeColumns_; }

    // Judges one row; on success fills the fields to write.
    bool judge(const QStringList& texts, QStringList* names, QVariantList* values) {
        names->clear();
        values->clear();
        bool good = true;
        qint64 specialityKey = 0;
        QString groupName;
        uniqueKeys_.clear();
        unsafeColumns_.clear();
        for (int i = 0; i < config_.columns.size(); ++i) {
            const ImportColumnRule& rule = config_.columns.at(i);
            const bool note = IsNoteField(rule.FieldName);
            const QString t = SourceText(texts.value(i), note);
            if (t.isEmpty()) {
                if (rule.CheckLevel > 0) good = false;
                continue;
            }
            if (HasUnsafeSourceCharacter(t, note)) {
                good = false;
                unsafeColumns_ << i;
                continue;
            }
            QVariant value;
            if (!rule.LookupField.isEmpty()) {
                bool found = false;
                value = lookup(i, t, &found);
                if (failed()) return false;
                if (!found) {
                    good = false;
                    continue;
                }
            } else if (rule.FieldName.isEmpty()) {
                continue;
            } else if (config_.isBoolean(i)) {
                value = ImportFlagValue(t);
            } else {
                value = t;
            }
            // The value as the field stores it; a value the field cannot take (or a
            // field the table lacks) rejects the row.
            const FieldInfo& field = fieldKinds_.at(i);
            QVariant stored;
            DbError conversion;
            if (field.kind == FieldKind::Unknown ||
                !ConvertForField(value, field.kind, field.size, field.name, &stored, &conversion)) {
                good = false;
                continue;
            }
            if (config_.kind == kKindGroups &&
                rule.FieldName.compare(QLatin1String("IDO"), Qt::CaseInsensitive) == 0)
                specialityKey = stored.toLongLong();
            if (config_.kind == kKindGroups &&
                rule.FieldName.compare(QLatin1String("NAIM"), Qt::CaseInsensitive) == 0)
                groupName = t;
            if (rule.CheckLevel == 2 && good) {
                const QString key = uniqueKey(i, stored);
                if (uniqueSets_.value(i).contains(key)) good = false;
                uniqueKeys_.append({i, key});
            }
            *names << quoteIdent(field.name);
            *values << stored;
        }
        if (config_.kind == kKindHolidays && !holidayGood(texts)) good = false;
        if (failed()) return false;
        if (config_.kind == kKindGroups && groups_.contains(groupKey(groupName, specialityKey)))
            good = false;
        if (good) {
            pendingGroup_ = groupKey(groupName, specialityKey);
        }
        return good;
    }

    // Stores a judged row; false when the database refused it (the row is then
    // rejected) or failed (fatal() tells).
    bool store(const QStringList& names, const QVariantList& values) {
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdent(config_.table);
        if (names.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks(names.size(), QStringLiteral("?"));
            sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                   QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        if (db_->execute(sql, names.isEmpty() ? QVariantList{QVariant()} : values)) {
            // Later rows see this one, as they would see it in the table.
            for (const auto& [column, key] : std::as_const(uniqueKeys_))
                uniqueSets_[column].insert(key);
            if (config_.kind == kKindHolidays) holidays_.insert(pendingHoliday_);
            if (config_.kind == kKindGroups) groups_.insert(pendingGroup_);
            return true;
        }
        // A row the table's rules refuse is rejected like any other bad row; any other
        // failure is the database's own and ends the whole import.
        switch (db_->lastError().number) {
            case kErrConstraint:
            case kErrDuplicateKey:
            case kErrFieldTooSmall:
            case kErrTypeConversion:
            case kErrNumericOverflow:
                break;
            default:
                fatal_ = db_->lastError();
        }
        return false;
    }

    // Key of a row for the in-list duplicate search: one per unique column, plus the
    // day and month of a holiday.
    QStringList duplicateKeys(const QStringList& texts) const {
        QStringList keys;
        for (int i = 0; i < config_.columns.size(); ++i)
            if (config_.columns.at(i).CheckLevel == 2)
                keys << QString::number(i) + QLatin1Char(':') + textKey(texts.value(i));
        if (config_.kind == kKindHolidays)
            keys << QStringLiteral("day:") + textKey(texts.value(0)) + QLatin1Char('|') +
                        textKey(texts.value(1));
        return keys;
    }

private:
    QString uniqueKey(int column, const QVariant& stored) const {
        const FieldKind k = fieldKinds_.at(column).kind;
        if (k == FieldKind::Text || k == FieldKind::Memo) return textKey(stored.toString());
        return stored.toString();
    }

    static QString groupKey(const QString& name, qint64 speciality) {
        return textKey(name) + QLatin1Char('|') + QString::number(speciality);
    }

    bool loadUniqueSets() {
        uniqueSets_.resize(config_.columns.size());
        for (int i = 0; i < config_.columns.size(); ++i) {
            if (config_.columns.at(i).CheckLevel != 2 ||
                fieldKinds_.at(i).kind == FieldKind::Unknown)
                continue;
            std::unique_ptr<Recordset> rs = db_->openRecordset(
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                    .arg(quoteIdent(fieldKinds_.at(i).name), quoteIdent(config_.table)));
            if (!rs) {
                fatal_ = db_->lastError();
                return false;
            }
            for (; !rs->eof(); rs->moveNext()) {
                QVariant stored;
                DbError ignored;
                const FieldInfo& f = fieldKinds_.at(i);
                // Stored values in the form a new value takes, so the two compare.
                if (ConvertForField(rs->value(0), f.kind, 0, f.name, &stored, &ignored))
                    uniqueSets_[i].insert(uniqueKey(i, stored));
            }
        }
        return true;
    }

    bool loadHolidays() {
        std::unique_ptr<Recordset> rs =
            db_->openRecordset(QStringLiteral("SELECT DAY, MN FROM HOLI"));
        if (!rs) {
            fatal_ = db_->lastError();
            return false;
        }
        for (; !rs->eof(); rs->moveNext())
            holidays_.insert(rs->value(0).toLongLong() * 100 + rs->value(1).toLongLong());
        return true;
    }

    bool loadGroups() {
        std::unique_ptr<Recordset> rs =
            db_->openRecordset(QStringLiteral("SELECT NAIM, coalesce(IDO, 0) FROM SPGRUP"));
        if (!rs) {
            fatal_ = db_->lastError();
            return false;
        }
        for (; !rs->eof(); rs->moveNext())
            groups_.insert(groupKey(rs->value(0).toString(), rs->value(1).toLongLong()));
        return true;
    }

    bool holidayGood(const QStringList& texts) {
        const QString dayText = SourceText(texts.value(0), false);
        const QString monthName = SourceText(texts.value(1), false);
        bool found = false;
        const int month = monthName.isEmpty()
                              ? 0
                              : int(lookup(kHolidayMonthColumn, monthName, &found).toLongLong());
        if (month < 1 || month > 12) return false;
        bool any = false;
        const qint64 day = leadingValue(dayText, &any);
        if (day < 1 || day > HolidayMonthLength(month)) return false;
        if (dayText != QString::number(day)) return false;
        pendingHoliday_ = day * 100 + month;
        return !holidays_.contains(pendingHoliday_);
    }

    // The key of the directory row named by t, found as the lessons import finds its
    // rows: by the trimmed text on both sides (a stored name with a blank or a format
    // character at an end, as older files hold them, is the name without it), without
    // regard to case, the first row in the table's order where several match.
    QVariant lookup(int column, const QString& t, bool* found) {
        const ImportColumnRule& rule = config_.columns.at(column);
        const bool speciality =
            config_.kind == kKindGroups &&
            rule.LookupTable.compare(QLatin1String("SPOTD"), Qt::CaseInsensitive) == 0;
        QString key;
        if (speciality) {
            // "code name": the code before the first blank (of any kind the name key
            // counts as one), the name after it; without a blank the whole text is the
            // name and the code is empty.
            const QString whole = textKey(t);
            const qsizetype blank = whole.indexOf(QLatin1Char(' '));
            const QString code = blank >= 0 ? whole.left(blank) : QString();
            const QString name = blank >= 0 ? whole.mid(blank + 1) : whole;
            key = lookupKey(name, code);
        } else {
            key = lookupKey(t);
        }
        const QHash<QString, qint64>* rows = lookupRows(column, speciality);
        *found = false;
        if (!rows) return QVariant();
        auto it = rows->constFind(key);
        *found = it != rows->constEnd();
        return *found ? QVariant(it.value()) : QVariant();
    }

    static QString lookupKey(const QString& name, const QString& code = QString()) {
        return textKey(name) + QChar(0x1F) + textKey(code);
    }

    // The rows of a lookup column's directory by their trimmed names (and, for the
    // groups' speciality, codes), read once with one query; nullptr when the database
    // failed (fatal() tells). A directory or field the file lacks matches nothing.
    const QHash<QString, qint64>* lookupRows(int column, bool withCode) {
        auto it = lookupRows_.constFind(column);
        if (it != lookupRows_.constEnd()) return &it.value();
        const ImportColumnRule& rule = config_.columns.at(column);
        QHash<QString, qint64> rows;
        std::unique_ptr<Recordset> rs = db_->openRecordset(
            QStringLiteral("SELECT %1, %2%3 FROM %4 ORDER BY rowid")
                .arg(quoteIdent(rule.FieldName), quoteIdent(rule.LookupField),
                     withCode ? QStringLiteral(", coalesce(KOD, '')") : QString(),
                     quoteIdent(rule.LookupTable)));
        if (!rs) {
            const int number = db_->lastError().number;
            if (number != kErrTableNotFound && number != kErrUnknownField) {
                fatal_ = db_->lastError();
                return nullptr;
            }
        }
        for (; rs && !rs->eof(); rs->moveNext()) {
            const QVariant name = rs->value(1);
            if (!name.isValid() || name.isNull()) continue;
            const QString key =
                lookupKey(name.toString(), withCode ? rs->value(2).toString() : QString());
            if (!rows.contains(key)) rows.insert(key, rs->value(0).toLongLong());
        }
        return &lookupRows_.insert(column, rows).value();
    }

    Database* db_;
    const ImportKindConfig& config_;
    QList<FieldInfo> fieldKinds_;
    QList<QSet<QString>> uniqueSets_;
    QList<std::pair<int, QString>> uniqueKeys_;  // of the row being judged
    QSet<qint64> holidays_;                      // day * 100 + month
    qint64 pendingHoliday_ = 0;
    QSet<QString> groups_;  // name | speciality
    QString pendingGroup_;
    QHash<int, QHash<QString, qint64>> lookupRows_;  // by column: trimmed name → key
    QList<int> unsafeColumns_;
    DbError fatal_;
};

}  // namespace

bool ImportFlagValue(const QString& t) {
    const QString upper = t.toUpper();
    return upper == QStringLiteral("ДА") || upper == QLatin1String("TRUE") ||
           upper == QStringLiteral("М") || t == QLatin1String("1");
}

int HolidayMonthLength(int month) {
    static const int lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? lengths[month - 1] : 0;
}

ImportRunResult CheckOrImportRows(Database* db, const ImportKindConfig& config,
                                  const QList<QStringList>& rows, const QList<int>& which,
                                  bool checkOnly) {
    ImportRunResult result;
    if (!db) {
        result.failed = true;
        result.error = {kErrCannotOpen, QStringLiteral("База данных не открыта.")};
        return result;
    }
    std::unique_ptr<Transaction> tx;
    if (!checkOnly) {
        tx = std::make_unique<Transaction>(db);
        if (!tx->active()) {
            result.failed = true;
            result.error = db->lastError();
            return result;
        }
    }
    RowEngine engine(db, config);
    QStringList names;
    QVariantList values;
    for (int index : which) {
        if (engine.failed()) break;
        ImportAllocates(checkOnly ? ImportStage::Check : ImportStage::Merge);
        bool good = engine.judge(rows.value(index), &names, &values);
        if (engine.failed()) break;
        for (int column : engine.unsafeColumns())
            result.unsafeTexts << QStringLiteral(
                                      "Строка %1, столбец \"%2\": текст содержит управляющий "
                                      "символ или знак направления письма.")
                                      .arg(index + 1)
                                      .arg(config.columns.at(column).Caption);
        if (good && !checkOnly) good = engine.store(names, values);
        if (engine.failed()) break;
        result.good << good;
        if (good) ++result.count;
    }
    if (engine.failed()) {
        result.failed = true;
        result.error = engine.fatal();
        result.good.clear();
        result.unsafeTexts.clear();
        result.count = 0;
        return result;  // the transaction rolls back as it goes
    }
    if (!checkOnly) {
        if (!tx->commit()) {
            result.failed = true;
            result.error = db->lastError();
            result.good.clear();
            result.count = 0;
        } else if (result.count > 0) {
            BumpImportCounter();
        }
        return result;
    }
    // Rows that repeat an earlier good row of the list in a unique column.
    QSet<QString> seen;
    for (int n = 0; n < which.size(); ++n) {
        if (!result.good.at(n)) continue;
        const QStringList keys = engine.duplicateKeys(rows.value(which.at(n)));
        bool repeated = false;
        for (const QString& k : keys)
            if (seen.contains(k)) repeated = true;
        if (repeated) {
            result.duplicates << which.at(n);
            --result.count;
            continue;
        }
        for (const QString& k : keys) seen.insert(k);
    }
    return result;
}
