#include "grades/AutoCalc.h"

#include <QHash>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

constexpr int kInsertChunk = 500;  // rows per INSERT, well under SQLite's bound variables

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// The group's students, expelled ones and every subgroup included.
const QString kGroupStudents =
    QStringLiteral("USP.ID IN (SELECT SPSTUD.ID FROM SPSTUD WHERE SPSTUD.IDG = ?)");

// The lesson grades of the range, by student and date, and the grades the run writes
// from them: one read.
bool calculate(Database& db, const AutoCalcRequest& r, QList<CalculatedGrade>* grades) {
    std::unique_ptr<Recordset> rs = db.openRecordset(
        QStringLiteral("SELECT USP.ID, USP.DAT, USP.OC FROM USP WHERE USP.IDD = ? AND USP.it = 0 "
                       "AND USP.TEK <> 0 AND USP.DAT >= ? AND USP.DAT < ? AND ") +
            kGroupStudents + QStringLiteral(" ORDER BY USP.ID, USP.DAT"),
        {r.subjectId, r.from, r.to.addDays(1), r.groupId});
    if (!rs) return false;
    QList<LessonGrade> lessons;
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant dat = rs->value(1);
        QDate day = dat.toDate();
        if (!day.isValid()) day = QDate::fromString(dat.toString().left(10), Qt::ISODate);
        lessons << LessonGrade{ValKey(rs->value(0)), day, int(ValKey(rs->value(2)))};
    }
    *grades = CalcAutoGrades(lessons, r.writesMonthly(), r.writesFinal(), r.finalDate);
    return true;
}

// The stored grades a run replaces, as chunks of one statement each, always dated
// from .. to: a monthly grade where the run writes one for the same student and month;
// with FinalOnly, the final grades of a student who gets a new one. The whole period changes a
// student's final grade in place instead and replaces none.
struct Replaced {
    QString where;  // after "... FROM USP WHERE "
    QVariantList params;
};

QList<Replaced> replacedChunks(const AutoCalcRequest& r, const QList<CalculatedGrade>& grades) {
    const bool finals = r.choice == AutoCalcChoice::FinalOnly;
    QList<Replaced> out;
    // The students of a chunk come first, so that the subject's index leads to each
    // student's own grades instead of every grade of the subject in the college.
    QList<qint64> students;
    QString pairs;
    QVariantList pairParams;
    int rows = 0;
    auto flush = [&] {
        if (rows == 0) return;
        Replaced chunk;
        // Only grades dated within the range: a monthly grade of the range's first month
        // dated before its first day is not the run's to replace.
        chunk.where = QStringLiteral("USP.IDD = ? AND USP.TEK = 0 AND ") +
                      (finals ? QStringLiteral("USP.it <> 0") : QStringLiteral("USP.it = 0")) +
                      QStringLiteral(" AND USP.DAT >= ? AND USP.DAT < ? AND ");
        chunk.params << r.subjectId << r.from << r.to.addDays(1);
        chunk.where += QStringLiteral("USP.ID IN (");
        for (int i = 0; i < students.size(); ++i) {
            chunk.where += i ? QStringLiteral(",?") : QStringLiteral("?");
            chunk.params << students[i];
        }
        chunk.where += QLatin1Char(')');
        if (!finals) {
            chunk.where += QStringLiteral(" AND (USP.ID, substr(USP.DAT, 1, 7)) IN (VALUES ") +
                           pairs + QLatin1Char(')');
            chunk.params << pairParams;
        }
        out << chunk;
        students.clear();
        pairs.clear();
        pairParams.clear();
        rows = 0;
    };
    for (const CalculatedGrade& g : grades) {
        if (g.final != finals) continue;
        if (!students.contains(g.student)) students << g.student;
        if (!finals) {
            if (rows > 0) pairs += QLatin1Char(',');
            pairs += QStringLiteral("(?, ?)");
            pairParams << g.student << g.date.toString(QStringLiteral("yyyy-MM"));
        }
        if (++rows == kInsertChunk) flush();
    }
    flush();
    return out;
}

}  // namespace

int RoundedAverage(qint64 sum, qint64 count) {
    if (count <= 0) return 0;
    qint64 q = sum / count;
    const qint64 r = sum % count;
    if (2 * r > count || (2 * r == count && q % 2 != 0)) ++q;
    return int(q);
}

QList<CalculatedGrade> CalcAutoGrades(const QList<LessonGrade>& lessons, bool monthly, bool final,
                                      const QDate& finalDate) {
    QList<CalculatedGrade> out;
    int i = 0;
    const int n = int(lessons.size());
    while (i < n) {
        const qint64 student = lessons.at(i).student;
        qint64 totalSum = 0;
        qint64 totalCount = 0;
        while (i < n && lessons.at(i).student == student) {
            const QDate month = firstOfMonth(lessons.at(i).date);
            qint64 sum = 0;
            qint64 count = 0;
            while (i < n && lessons.at(i).student == student &&
                   firstOfMonth(lessons.at(i).date) == month) {
                if (lessons.at(i).code != 1) {
                    sum += lessons.at(i).code;
                    ++count;
                }
                ++i;
            }
            if (monthly && count > 0)
                out << CalculatedGrade{student, month, RoundedAverage(sum, count), false};
            totalSum += sum;
            totalCount += count;
        }
        if (final && totalCount > 0 && totalSum > 0)
            out << CalculatedGrade{student, finalDate, RoundedAverage(totalSum, totalCount), true};
    }
    return out;
}

int CountReplacedGrades(Database& db, const AutoCalcRequest& r) {
    QList<CalculatedGrade> grades;
    if (!calculate(db, r, &grades)) return -1;
    int count = 0;
    for (const Replaced& chunk : replacedChunks(r, grades)) {
        const QVariant n = db.scalar(
            QStringLiteral("SELECT count(*) FROM USP WHERE ") + chunk.where, chunk.params);
        if (!db.lastError().ok()) return -1;
        count += int(ValKey(n));
    }
    return count;
}

bool WriteAutoGrades(Database& db, const AutoCalcRequest& r, bool replace, AutoCalcResult* result,
                     QString* error) {
    AutoCalcResult done;
    auto fail = [&] {
        if (error) {
            *error = db.lastError().description;
            if (error->isEmpty()) *error = QStringLiteral("база данных не приняла изменение");
        }
        return false;
    };
    Transaction tx(&db);
    if (!tx.active()) return fail();

    QList<CalculatedGrade> grades;
    if (!calculate(db, r, &grades)) return fail();

    if (replace) {
        for (const Replaced& chunk : replacedChunks(r, grades)) {
            if (!db.execute(QStringLiteral("DELETE FROM USP WHERE ") + chunk.where, chunk.params))
                return fail();
            done.deleted += db.rowsAffected();
        }
    }

    // Stored final grades of the range are changed in place: the first of each student.
    QHash<qint64, qint64> finalRow;
    if (r.writesFinal()) {
        std::unique_ptr<Recordset> finals = db.openRecordset(
            QStringLiteral("SELECT USP.ID, USP.rowid FROM USP WHERE USP.IDD = ? AND USP.it <> 0 "
                           "AND USP.TEK = 0 AND USP.DAT >= ? AND USP.DAT < ? AND ") +
                kGroupStudents + QStringLiteral(" ORDER BY USP.rowid"),
            {r.subjectId, r.from, r.to.addDays(1), r.groupId});
        if (!finals) return fail();
        for (; !finals->eof(); finals->moveNext()) {
            const qint64 student = ValKey(finals->value(0));
            if (!finalRow.contains(student)) finalRow.insert(student, ValKey(finals->value(1)));
        }
    }

    QList<const CalculatedGrade*> inserts;
    QVariantList changes;  // rowid, grade pairs
    for (const CalculatedGrade& g : grades) {
        if (g.final && finalRow.contains(g.student)) {
            changes << finalRow.value(g.student) << g.code;
            ++done.finals;
        } else {
            inserts << &g;
            ++(g.final ? done.finals : done.monthly);
        }
    }
    for (int start = 0; start < inserts.size(); start += kInsertChunk) {
        QString sql = QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES ");
        QVariantList params;
        const int end = std::min(int(inserts.size()), start + kInsertChunk);
        for (int k = start; k < end; ++k) {
            const CalculatedGrade* g = inserts.at(k);
            if (k > start) sql += QLatin1Char(',');
            sql += QStringLiteral("(?, ?, ?, ?, ?, 0)");
            params << g->student << r.subjectId << g->code << g->date << g->final;
        }
        if (!db.execute(sql, params)) return fail();
    }
    if (!changes.isEmpty()) {
        QString values;
        for (int k = 0; k < changes.size(); k += 2)
            values += (k ? QStringLiteral(", ") : QString()) + QStringLiteral("(?, ?)");
        QVariantList params = changes;
        params << r.finalDate;
        if (!db.execute(QStringLiteral("WITH v(r, oc) AS (VALUES ") + values +
                            QStringLiteral(") UPDATE USP SET OC = (SELECT v.oc FROM v WHERE v.r = "
                                           "USP.rowid), DAT = ?, it = -1, TEK = 0 "
                                           "WHERE rowid IN (SELECT r FROM v)"),
                        params))
            return fail();
    }
    if (!tx.commit()) return fail();
    if (!grades.isEmpty() || done.deleted > 0) BumpChangeCounter();
    if (result) *result = done;
    return true;
}
