/*
 * Decides from a group's lessons or teaching-load rows which days and periods a journal may mark
 * and which subjects it lists. Each reader picks its source by useSchedule: lesson dates in UROKI,
 * or SPNAGR load rows filtered in memory by rowOfFilter and rowCovers. The hours-per-lesson value
 * lives in the shared gHoursPerLesson, which ReadHoursPerLesson refreshes.
 */
#include "db/JournalRules.h"

#include "db/DataAccess.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

// A stored date as a day; an invalid date for Null, empty or unreadable values.
QDate dayOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    bool ok = false;
    // Text goes through ParseDateText; a failed parse gives an invalid date, which as a row's end
    // makes the row cover nothing.
    const QDateTime dt = ParseDateText(v.toString(), &ok);
    return ok ? dt.date() : QDate();
}

bool rowOfFilter(const LoadPeriod& row, qint64 subjectId, int subgroup) {
    if (subjectId != 0 && row.subjectId != subjectId) return false;
    // A whole-group row (0) passes any subgroup filter, and a filter of 0 or -1 passes every row:
    // with subgroup 2, rows of subgroups 2 and 0 count, subgroup 1 does not.
    if (subgroup > 0 && row.subgroup != subgroup && row.subgroup != 0) return false;
    return true;
}

bool rowCovers(const LoadPeriod& row, const QDate& first, const QDate& last) {
    // An overlap test: row 10..20 March against period 1..31 March counts, since it neither starts
    // after the 31st nor ends before the 1st.
    if (!row.end.isValid()) return false;
    if (row.start.isValid() && row.start > last) return false;
    return row.end >= first;
}

// Distinct lesson dates of the group in first .. last (of one subject unless 0).
// Stored dates may carry a time of day: the upper bound is the next day, exclusive.
QList<QDate> lessonDays(Database& db, qint64 groupId, qint64 subjectId, const QDate& first,
                        const QDate& last) {
    // substr keeps the first ten characters, the date part, so several lessons on one day collapse
    // under DISTINCT.
    QString sql = QStringLiteral(
        "SELECT DISTINCT substr(DAT, 1, 10) FROM UROKI WHERE IDG = ? AND DAT >= ? AND DAT < ?");
    QVariantList params{groupId, first, last.addDays(1)};
    if (subjectId != 0) {
        sql += QStringLiteral(" AND IDD = ?");
        params << subjectId;
    }
    QList<QDate> days;
    std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
    if (!rs) return days;
    for (; !rs->eof(); rs->moveNext()) {
        const QDate d = QDate::fromString(rs->value(0).toString(), Qt::ISODate);
        if (d.isValid()) days << d;
    }
    return days;
}

}  // namespace

// So 1 stays 1, while 0 or 3 become 2.
int NormalizedHoursPerLesson(qint64 stored) { return stored == 1 || stored == 2 ? int(stored) : 2; }

int JournalHoursPerLesson() { return NormalizedHoursPerLesson(gHoursPerLesson); }

int ReadHoursPerLesson(Database& db) {
    Options stored;
    stored.hoursPerLesson = 0;  // the record holds none unless it is read
    ReadSettingsRecord(&db, stored);
    gHoursPerLesson = NormalizedHoursPerLesson(stored.hoursPerLesson);
    return gHoursPerLesson;
}

QList<LoadPeriod> ReadGroupLoads(Database& db, qint64 groupId) {
    QList<LoadPeriod> loads;
    std::unique_ptr<Recordset> rs = db.openRecordset(
        QStringLiteral("SELECT IDD, IDGG, DATNN, DATKK FROM SPNAGR WHERE IDG = ? ORDER BY rowid"),
        {groupId});
    if (!rs) return loads;
    for (; !rs->eof(); rs->moveNext()) {
        LoadPeriod row;
        row.subjectId = ValKey(rs->value(0));
        row.subgroup = int(ValKey(rs->value(1)));
        row.start = dayOf(rs->value(2));
        row.end = dayOf(rs->value(3));
        loads << row;
    }
    return loads;
}

bool LoadsOpenPeriod(const QList<LoadPeriod>& loads, qint64 subjectId, int subgroup,
                     const QDate& first, const QDate& last) {
    for (const LoadPeriod& row : loads)
        if (rowOfFilter(row, subjectId, subgroup) && rowCovers(row, first, last)) return true;
    return false;
}

QVector<bool> OpenDaysOfMonth(Database& db, qint64 groupId, qint64 subjectId, int subgroup,
                              int year, int month, bool useSchedule) {
    const QDate first(year, month, 1);
    // A month that does not exist gives only the unused element, so callers see no days.
    if (!first.isValid()) return QVector<bool>(1, false);
    const int days = first.daysInMonth();
    const QDate last(year, month, days);
    // One slot more than the days so the index is the day number: a 29-day February yields 30
    // elements.
    QVector<bool> open(days + 1, false);
    if (useSchedule) {
        for (const QDate& d : lessonDays(db, groupId, subjectId, first, last))
            if (d.year() == year && d.month() == month) open[d.day()] = true;
        return open;
    }
    // Loads are read once and each day is tested in memory, keeping to one statement.
    const QList<LoadPeriod> loads = ReadGroupLoads(db, groupId);
    for (int d = 1; d <= days; ++d)
        open[d] = LoadsOpenDay(loads, subjectId, subgroup, QDate(year, month, d));
    return open;
}

bool IsPeriodOpen(Database& db, qint64 groupId, qint64 subjectId, int subgroup, const QDate& first,
                  const QDate& last, bool useSchedule) {
    if (!first.isValid() || !last.isValid() || last < first) return false;
    if (useSchedule) return !lessonDays(db, groupId, subjectId, first, last).isEmpty();
    return LoadsOpenPeriod(ReadGroupLoads(db, groupId), subjectId, subgroup, first, last);
}

QList<SubjectEntry> SubjectsOfPeriod(Database& db, qint64 groupId, int subgroup, const QDate& first,
                                     const QDate& last, bool useSchedule) {
    const QString source =
        useSchedule ? QStringLiteral(
                          "SELECT IDD FROM UROKI WHERE IDG = ? AND DAT >= ? AND DAT < ? "
                          "AND coalesce(IDGG, 0) = ?")
                    : QStringLiteral(
                          "SELECT IDD FROM SPNAGR WHERE IDG = ? AND DATNN < ? AND DATKK >= ? "
                          "AND coalesce(IDGG, 0) = ?");
    // The placeholders come in a different order in each query; DATNN < last + 1 day means the row
    // starts on or before last. qMax maps -1 to 0, matching rows without a subgroup.
    const QVariantList params =
        useSchedule ? QVariantList{groupId, first, last.addDays(1), qMax(subgroup, 0)}
                    : QVariantList{groupId, last.addDays(1), first, qMax(subgroup, 0)};
    QList<SubjectEntry> list;
    // The IN subquery lists each subject once however many rows match; IDD orders subjects with
    // equal names.
    std::unique_ptr<Recordset> rs =
        db.openRecordset(QStringLiteral("SELECT IDD, NAIM FROM SPPRED WHERE IDD IN (") + source +
                             QStringLiteral(") ORDER BY NAIM, IDD"),
                         params);
    if (!rs) return list;
    for (; !rs->eof(); rs->moveNext())
        list << SubjectEntry{ValKey(rs->value(0)), rs->value(1).toString()};
    return list;
}
