/*
 * Reads the lessons list one page at a time, each page continuing where the last one stopped.
 * setOrder picks the order and calls restart, which clears the paging state and the name caches.
 * For a teacher, group or subject order, restart also loads that directory's keys, ordered by
 * name, into owners_. next then runs one query after another through read until the page is full
 * or the list ends. read builds the SQL, decodes each row, caches its names and remembers the last
 * sort value and key, which the next query continues from. text turns a stored row back into the
 * cell text the list shows, using the names read has cached.
 */
#include "directories/LessonPages.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <memory>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

// Every lesson with its subject, teacher and group. D is the date as stored, and K,
// appended by read(), the stored value a value order goes by: expressions, so that
// the engine layer hands them over unconverted.
const char* const kSelect =
    "SELECT UROKI.ID, coalesce(UROKI.DAT, NULL) AS D, UROKI.UR, UROKI.IDP, UROKI.IDG, "
    "UROKI.IDGG, UROKI.IDD, SPPREP.FAMIO, SPGRUP.NAIM AS SPGRUP_NAIM, "
    "SPPRED.NAIM AS SPPRED_NAIM";
const char* const kFrom =
    " FROM ((UROKI INNER JOIN SPPRED ON UROKI.IDD = SPPRED.IDD) "
    "INNER JOIN SPPREP ON UROKI.IDP = SPPREP.IDP) "
    "INNER JOIN SPGRUP ON UROKI.IDG = SPGRUP.IDG";

// A text as the list shows it: a line break (CR LF) as one blank.
QString shown(const QVariant& v) {
    // A null or invalid name gives an empty text. Only CR LF pairs are replaced, so "A\r\nB"
    // becomes "A B" while a lone LF stays.
    if (!v.isValid() || v.isNull()) return QString();
    QString text = v.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

// Maps a stored number to qint32, with kEmpty standing for null, non-numeric or out-of-range
// values: 3 gives 3, null gives kEmpty and 3000000000 gives kEmpty. Because the test is n <=
// kEmpty, a stored kEmpty also reads as empty.
qint32 smallNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return LessonRow::kEmpty;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n <= LessonRow::kEmpty || n > std::numeric_limits<qint32>::max())
        return LessonRow::kEmpty;
    return qint32(n);
}

}  // namespace

void LessonPages::setOrder(int column, bool descending) {
    // A column outside 1..6 falls back to the date order, so 0 and 7 both order by date.
    column_ = column >= kDate && column <= kSubject ? column : int(kDate);
    descending_ = descending;
    restart();
}

// Columns 3, 4 and 6 are read owner by owner through owners_; every other column is read by its
// own value through stretches.
bool LessonPages::byName() const {
    return column_ == kTeacher || column_ == kGroup || column_ == kSubject;
}

// Name orders fall to the default here, so read still appends the date as K for them, and next
// never uses that value.
QString LessonPages::valueField() const {
    switch (column_) {
        case kNumber:
            return QStringLiteral("UR");
        case kSubgroup:
            return QStringLiteral("IDGG");
        default:
            return QStringLiteral("DAT");
    }
}

QString LessonPages::nameField() const {
    switch (column_) {
        case kGroup:
            return QStringLiteral("IDG");
        case kSubject:
            return QStringLiteral("IDD");
        default:
            return QStringLiteral("IDP");
    }
}

void LessonPages::restart() {
    atEnd_ = false;
    stretch_ = 0;
    haveLast_ = false;
    sameValueDone_ = false;
    lastValue_ = QVariant();
    lastId_ = 0;
    owner_ = 0;
    owners_.clear();
    // Names are read again with the rows: a renamed teacher shows his new name.
    teachers_.clear();
    groups_.clear();
    subjects_.clear();
    days_.clear();
    // Without a database the list is empty at once, and next returns no rows.
    if (!gDatabase) {
        atEnd_ = true;
        return;
    }
    // Value orders need no owner list.
    if (!byName()) return;
    static const char* const orders[] = {
        "SELECT SPPREP.IDP AS K FROM SPPREP ORDER BY SPPREP.FAMIO, SPPREP.IDP",
        "SELECT SPGRUP.IDG AS K FROM SPGRUP ORDER BY SPGRUP.NAIM, SPGRUP.IDG",
        "SELECT SPPRED.IDD AS K FROM SPPRED ORDER BY SPPRED.NAIM, SPPRED.IDD",
    };
    // Picks the query for the column: 0 for teacher, 1 for group, 2 for subject.
    const int which = column_ == kTeacher ? 0 : column_ == kGroup ? 1 : 2;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(QString::fromLatin1(orders[which]));
    if (!rs) {
        atEnd_ = true;
        return;
    }
    // owners_ holds every key of the directory, ordered by name with the key breaking ties. Owners
    // without lessons are kept, and next passes over each of them with one empty query.
    for (; !rs->eof(); rs->moveNext()) owners_ << rs->value(0).toLongLong();
    CloseRecordset(rs);
    // Descending reverses the owner list as a whole. Within each owner, next reverses the key
    // order through cmp and dir.
    if (descending_) std::reverse(owners_.begin(), owners_.end());
}

// Returns the instance stored in days_, so the rows of one day share a single QString's data
// instead of each holding its own.
QString LessonPages::intern(const QString& text) {
    auto found = days_.constFind(text);
    if (found == days_.constEnd()) found = days_.insert(text, text);
    return *found;
}

int LessonPages::read(const QString& where, const QVariantList& params, const QString& order,
                      int limit, QList<LessonRow>* out) {
    // The bound LIMIT is appended last, after the caller's params, so that it matches the final
    // placeholder.
    const QString sql = QString::fromLatin1(kSelect) + QStringLiteral(", coalesce(UROKI.") +
                        valueField() + QStringLiteral(", NULL) AS K") + QString::fromLatin1(kFrom) +
                        QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + order +
                        QStringLiteral(" LIMIT ?");
    QVariantList bound = params;
    bound << limit;
    // Recorded before the query runs, so lastQuery shows even a query that failed.
    lastSql_ = sql;
    lastParams_ = bound;
    std::unique_ptr<Recordset> rs = gDatabase->openRecordset(sql, bound);
    if (!rs) {
        atEnd_ = true;  // a failing read ends the list rather than repeating itself
        return 0;
    }
    int n = 0;
    // n counts the rows appended. Callers compare it to limit: fewer rows than asked means the
    // filter has run out.
    for (; !rs->eof(); rs->moveNext(), ++n) {
        LessonRow row;
        row.id = rs->value(0).toLongLong();
        const QVariant day = rs->value(1);
        if (!day.isNull()) row.day = intern(day.toString());
        row.number = smallNumber(rs->value(2));
        row.teacher = qint32(rs->value(3).toLongLong());
        row.group = qint32(rs->value(4).toLongLong());
        row.subgroup = smallNumber(rs->value(5));
        row.subject = qint32(rs->value(6).toLongLong());
        // A name is cached the first time its key is seen and is kept until restart clears the
        // caches.
        if (!teachers_.contains(row.teacher)) teachers_.insert(row.teacher, shown(rs->value(7)));
        if (!groups_.contains(row.group)) groups_.insert(row.group, shown(rs->value(8)));
        if (!subjects_.contains(row.subject)) subjects_.insert(row.subject, shown(rs->value(9)));
        // After the loop, lastValue_ and lastId_ belong to the last row read, which is the
        // position the next query continues from.
        lastValue_ = rs->value(10);
        lastId_ = row.id;
        out->append(row);
    }
    CloseRecordset(rs);
    return n;
}

QList<LessonRow> LessonPages::next(int count) {
    QList<LessonRow> out;
    // cmp and dir flip together, so a descending read is the exact mirror of the ascending one.
    const QString cmp = descending_ ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
    const QString dir = descending_ ? QStringLiteral(" DESC") : QString();
    const QString byKey = QStringLiteral("UROKI.ID") + dir;
    while (!atEnd_ && out.size() < count) {
        const int want = count - int(out.size());
        if (byName()) {
            // Every owner has been read, so the list ends.
            if (owner_ >= owners_.size()) {
                atEnd_ = true;
                break;
            }
            QString where = QStringLiteral("UROKI.") + nameField() + QStringLiteral(" = ?");
            QVariantList params{owners_.at(owner_)};
            // The first query for an owner binds no key. Later queries continue after the last key
            // read for that owner.
            if (haveLast_) {
                where += QStringLiteral(" AND UROKI.ID") + cmp;
                params << lastId_;
            }
            const int got = read(where, params, byKey, want, &out);
            haveLast_ = haveLast_ || got > 0;
            // A short read means this owner has no lessons left. For example, with want 200 and 50
            // rows left, got is 50, owner_ advances and the loop asks the next owner for 150.
            if (got < want) {
                ++owner_;
                haveLast_ = false;
            }
            continue;
        }

        // Value orders: ascending the empty values first, descending last.
        const QString field = QStringLiteral("UROKI.") + valueField();
        // Stretch 0 holds the empty values when ascending. For descending, stretch 0 gives (true)
        // != true, which is false, so the values are read first and the empty ones last.
        const bool emptyStretch = (stretch_ == 0) != descending_;
        // Both stretches have been read, so the list ends.
        if (stretch_ > 1) {
            atEnd_ = true;
            break;
        }
        int got = 0;
        bool stretchDone = false;
        if (emptyStretch) {
            QString where = field + QStringLiteral(" IS NULL");
            QVariantList params;
            if (haveLast_) {
                where += QStringLiteral(" AND UROKI.ID") + cmp;
                params << lastId_;
            }
            got = read(where, params, byKey, want, &out);
            stretchDone = got < want;
        } else if (!haveLast_) {
            got = read(field + QStringLiteral(" IS NOT NULL"), {},
                       field + dir + QStringLiteral(", ") + byKey, want, &out);
            stretchDone = got < want;
        } else if (!sameValueDone_) {
            // The rest of the run of the last value read, by key alone: an index seek.
            got = read(field + QStringLiteral(" = ? AND UROKI.ID") + cmp, {lastValue_, lastId_},
                       byKey, want, &out);
            // A short read means no more rows share lastValue_, so the next pass moves on to
            // strictly later values.
            sameValueDone_ = got < want;
        } else {
            // Rows with a strictly later value, ordered by value and then key. For example,
            // ascending by number after (5, 120) this reads UR > 5.
            got = read(field + cmp, {lastValue_}, field + dir + QStringLiteral(", ") + byKey, want,
                       &out);
            stretchDone = got < want;
            sameValueDone_ = false;  // the run of the new last value may go on
        }
        haveLast_ = haveLast_ || got > 0;
        // The stretch is exhausted. The position is cleared so that the next stretch starts from
        // its first row.
        if (stretchDone) {
            ++stretch_;
            haveLast_ = false;
            sameValueDone_ = false;
            lastValue_ = QVariant();
        }
    }
    return out;
}

QString LessonPages::text(const LessonRow& row, int column) const {
    switch (column) {
        case kDate: {
            if (row.day.isEmpty()) return QString();
            // The stored text is converted as a date field, and the kind of the result decides the
            // format.
            const QVariant v = ValueFromStorage(row.day, FieldKind::Date);
            if (v.typeId() == QMetaType::QDate)
                return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                // A time of exactly 00:00 shows the date alone; any other time adds HH:mm:ss.
                return dt.time() == QTime(0, 0)
                           ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                           : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            }
            // When the conversion yields neither a date nor a date-time, the stored text is shown
            // as it is.
            return row.day;
        }
        case kNumber:
            return row.number == LessonRow::kEmpty ? QString() : QString::number(row.number);
        case kTeacher:
            // Names come from the caches that read filled, so a key no read has seen gives an
            // empty text.
            return teachers_.value(row.teacher);
        case kGroup:
            return groups_.value(row.group);
        case kSubgroup:
            return row.subgroup == LessonRow::kEmpty ? QString() : QString::number(row.subgroup);
        case kSubject:
            return subjects_.value(row.subject);
        default:
            return QString();
    }
}
