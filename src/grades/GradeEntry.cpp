/*
 * Maps a cell of the grades grid to rows of USP, then writes or reads that cell's grade.
 * ResolveGradeTarget turns a grid column under the filters into a GradeTarget. lookup builds the
 * condition that both SaveUspGrade and ReadUspGrade use, so writing and reading always mean the
 * same rows. SaveUspGrade does its delete, update or insert inside one Transaction and bumps the
 * change counter only when something changed.
 */
#include "grades/GradeEntry.h"

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

bool isFinalFlag(GradeKind k) { return k == GradeKind::Final; }
bool isLessonFlag(GradeKind k) { return k == GradeKind::Lesson; }

// The lookup condition of a cell and its parameters.
QString lookup(qint64 studentId, qint64 subjectId, const GradeTarget& t, QVariantList& params) {
    // Using to + 1 with "<" covers every time of day on the last day. The flags are compared as
    // booleans with (it <> 0) and (TEK <> 0), so any non-zero stored flag matches. A lesson grade
    // is it 0, TEK 1; a monthly grade is 0, 0; a final grade is 1, 0.
    params << studentId << subjectId << t.from << t.to.addDays(1) << int(isFinalFlag(t.kind))
           << int(isLessonFlag(t.kind));
    return QStringLiteral(
        "ID = ? AND IDD = ? AND DAT >= ? AND DAT < ? AND (it <> 0) = ? AND (TEK <> 0) = ?");
}

QString failure(Database& db) {
    const QString d = db.lastError().description;
    return d.isEmpty() ? QStringLiteral("база данных не приняла изменение") : d;
}

}  // namespace

GradeTarget ResolveGradeTarget(const UspFilters& f, const QList<UspColumn>& columns,
                               int gridColumn) {
    GradeTarget t;
    // Columns 0 and 1 hold the row number and the name, so their target keeps kind None.
    if (gridColumn < 2) return t;
    if (f.viewMode == 0) {
        // Grid column 2 is day 1. Column 32 in a 30-day month gives an invalid date and kind None.
        const QDate day(f.year1, f.month, gridColumn - 1);
        if (!day.isValid()) return t;
        t.kind = GradeKind::Lesson;
        t.from = t.to = t.newDate = day;
        return t;
    }
    const int index = gridColumn - 2;
    if (index >= columns.size()) return t;
    const UspColumn& c = columns.at(index);
    if (c.final) {
        const UspRange range = UspShownRange(f);
        if (!range.isValid()) return t;
        t.kind = GradeKind::Final;
        t.from = range.first;
        t.to = range.last;
        // In the one-year view (viewMode 1), the period end is moved by as many years as year1
        // lies after the period's start year. In the two-year view it is the shown range's last
        // day.
        t.newDate =
            f.viewMode == 1 ? f.periodEnd.addYears(f.year1 - f.periodStart.year()) : range.last;
        // Only final grades are re-dated when an existing row is changed.
        t.redateOnChange = true;
        return t;
    }
    const QDate first(c.year, c.month, 1);
    if (!first.isValid()) return t;
    t.kind = GradeKind::Monthly;
    t.from = t.newDate = first;
    t.to = first.addMonths(1).addDays(-1);
    return t;
}

bool SaveUspGrade(Database& db, qint64 studentId, qint64 subjectId, const GradeTarget& t, int code,
                  QString* error) {
    auto fail = [&] {
        if (error) *error = failure(db);
        return false;
    };
    // Checked before the transaction opens, so a cell with no grade touches no data.
    if (t.kind == GradeKind::None || studentId <= 0 || subjectId <= 0) {
        if (error) *error = QStringLiteral("ячейка не связана с оценкой");
        return false;
    }
    Transaction tx(&db);
    // Every early return through fail skips the commit.
    if (!tx.active()) return fail();
    QVariantList params;
    const QString where = lookup(studentId, subjectId, t, params);
    bool changed = true;
    if (code == -1) {
        if (!db.execute(QStringLiteral("DELETE FROM USP WHERE ") + where, params)) return fail();
        // Deleting no rows still commits, but the change counter is not bumped.
        changed = db.rowsAffected() > 0;
    } else {
        // Of repeated rows the one the grid shows, the last stored, is changed.
        const QVariant shown = db.scalar(QStringLiteral("SELECT rowid FROM USP WHERE ") + where +
                                             QStringLiteral(" ORDER BY rowid DESC LIMIT 1"),
                                         params);
        // scalar gives an invalid value both when no row exists and when the read fails; lastError
        // tells the two apart.
        if (!db.lastError().ok()) return fail();
        bool ok = false;
        if (shown.isValid()) {
            // The flags are rewritten with the code, so the row always matches the target's kind
            // afterwards.
            QVariantList set{code, isFinalFlag(t.kind), isLessonFlag(t.kind)};
            QString sql = QStringLiteral("UPDATE USP SET OC = ?, it = ?, TEK = ?");
            if (t.redateOnChange) {
                sql += QStringLiteral(", DAT = ?");
                set << t.newDate;
            }
            set << shown;
            ok = db.execute(sql + QStringLiteral(" WHERE rowid = ?"), set);
        } else {
            ok = db.execute(
                QStringLiteral(
                    "INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, ?, ?, ?, ?, ?)"),
                {studentId, subjectId, code, t.newDate, isFinalFlag(t.kind), isLessonFlag(t.kind)});
        }
        if (!ok) return fail();
    }
    if (!tx.commit()) return fail();
    // Only changes that altered rows are counted.
    if (changed) BumpChangeCounter();
    return true;
}

// This read uses no transaction. It returns -1 for kind None, for no matching row, and for a
// failed read.
int ReadUspGrade(Database& db, qint64 studentId, qint64 subjectId, const GradeTarget& t) {
    if (t.kind == GradeKind::None) return -1;
    QVariantList params;
    const QString where = lookup(studentId, subjectId, t, params);
    const QVariant v = db.scalar(QStringLiteral("SELECT OC FROM USP WHERE ") + where +
                                     QStringLiteral(" ORDER BY rowid DESC LIMIT 1"),
                                 params);
    if (!v.isValid()) return -1;
    return int(ValKey(v));
}
