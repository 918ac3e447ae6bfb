/*
 * Writes attendance rows to the POS table in three ways. The grid's cell commands step, retype or
 * delete a student's absences of one day. DayCard loads a day's rows into an in-memory card, edits
 * it with press, clear and setType, and savePlan turns the difference into deletions and inserts
 * that ApplyDayCardSave writes. PeriodPlanner walks the timetable lessons of a period, pausing for
 * a choice where a slot holds several lessons, and ApplyPeriodOps writes the collected operations.
 * Each write runs in one Transaction, and a successful commit bumps the change counter (in
 * ChangePosType and DeletePosDay only when rows were affected).
 */
#include "attendance/PosMarking.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>

#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "db/SharedState.h"
#include "platform/Database.h"

namespace {

// The error's number and its description, joined by a space; this is the text every failure here
// reports.
QString errorText(const DbError& e) {
    return QString::number(e.number) + QLatin1Char(' ') + e.description;
}

// The student's rows of a day: stored dates may carry a time, so the day is a range.
QString dayCondition() { return QStringLiteral("ID = ? AND dat >= ? AND dat < ?"); }
// A day d binds d and d + 1, with the upper bound exclusive, so a row stamped with a time on d
// still matches.
QVariantList dayParams(qint64 studId, const QDate& date) { return {studId, date, date.addDays(1)}; }

// The same rows, of one subject when subjectId is given; params receives the values.
QString daySubjectCondition(qint64 studId, const QDate& date, qint64 subjectId,
                            QVariantList* params) {
    *params = dayParams(studId, date);
    // A subject key of 0 or below means every subject: no IDD condition is added.
    if (subjectId <= 0) return dayCondition();
    *params << subjectId;
    return dayCondition() + QStringLiteral(" AND IDD = ?");
}

// A stored count of no hours: none, or the number 0. A text or a fraction the card reads
// as 0 is a value it cannot show, kept with the row.
bool noHours(const QVariant& v) {
    // An absent or NULL value counts as no hours.
    if (!v.isValid() || v.isNull()) return true;
    // A stored text, even one that reads as 0, never counts as empty, so its row is not among the
    // empty rows that saves delete.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) return false;
    return v.toDouble() == 0;
}

// Turns a database error into a refused result that carries the error text.
MarkResult failed(const DbError& e) {
    return MarkResult{false, QStringLiteral("Ошибка: ") + errorText(e)};
}

// Columns in the order ID, dat, UR, IDD, IDDG, uv, nuv. Callers pass an empty QVariant for the
// lesson or subgroup when no value is meant.
bool insertRow(Database& db, qint64 studId, const QDate& date, const QVariant& lesson,
               qint64 subjectId, const QVariant& subgroup, int uv, int nuv) {
    return db.execute(QStringLiteral("INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?)"),
                      {studId, date, lesson, subjectId, subgroup, uv, nuv});
}

}  // namespace

// ---- the grid ----

MarkResult StepPosCell(Database& db, qint64 studId, const QDate& date, int lesson, qint64 subjectId,
                       int hoursPerLesson) {
    // h is the hours of one lesson under the journals' rule.
    const int h = NormalizedHoursPerLesson(hoursPerLesson);
    // The duplicate deletions and the insert, update or delete below commit together; any early
    // return skips the commit.
    Transaction tx(&db);
    if (!tx.active()) return failed(db.lastError());
    // The rows of this subject, day and lesson number, oldest first.
    std::unique_ptr<Recordset> rs =
        db.openRecordset(QStringLiteral("SELECT rowid, uv, nuv FROM POS WHERE IDD = ? AND ") +
                             dayCondition() + QStringLiteral(" AND UR = ? ORDER BY rowid"),
                         {subjectId, studId, date, date.addDays(1), lesson});
    // A failed read also stops the build here: if stored rows went unseen, a second row could be
    // inserted beside them.
    if (!rs) return failed(db.lastError());
    QList<std::array<qint64, 3>> rows;
    for (; !rs->eof(); rs->moveNext())
        rows.append({ValKey(rs->value(0)), ValKey(rs->value(1)), ValKey(rs->value(2))});
    // Duplicates of the lesson go first; the oldest row stays.
    for (int i = 1; i < rows.size(); ++i)
        if (!db.execute(QStringLiteral("DELETE FROM POS WHERE rowid = ?"), {rows[i][0]}))
            return failed(db.lastError());
    MarkResult result;
    // No row yet: the first press stores h unexcused hours, so with h = 2 it stores nuv 2.
    if (rows.isEmpty()) {
        if (!insertRow(db, studId, date, lesson, subjectId, QVariant(), 0, h))
            return failed(db.lastError());
        result.status =
            QStringLiteral("Количество неуважительных пропусков: ") + QString::number(h);
    } else {
        const qint64 rowid = rows[0][0];
        qint64 uv = rows[0][1];
        qint64 nuv = rows[0][2];
        // The cycle with h = 2: nothing, then 2 unexcused, then 1, then 0 and the row is deleted,
        // so the next press starts over. An excused row counts down the same way (2, 1, deleted).
        // A stored row with no hours is refilled to h unexcused.
        if (uv == 0 && nuv == 0) {
            nuv = h;
        } else if (nuv > 0) {
            --nuv;
            result.status =
                QStringLiteral("Количество неуважительных пропусков: ") + QString::number(nuv);
        } else {
            --uv;
            result.status =
                QStringLiteral("Количество уважительных пропусков: ") + QString::number(uv);
        }
        // When both counts reach zero, the row is deleted rather than kept empty.
        const bool ok =
            uv == 0 && nuv == 0
                ? db.execute(QStringLiteral("DELETE FROM POS WHERE rowid = ?"), {rowid})
                : db.execute(QStringLiteral("UPDATE POS SET uv = ?, nuv = ? WHERE rowid = ?"),
                             {uv, nuv, rowid});
        if (!ok) return failed(db.lastError());
        // Overrides the status set above, because the day's cell is now empty.
        if (uv == 0 && nuv == 0) result.status = QStringLiteral("Количество пропусков: 0");
    }
    if (!tx.commit()) return failed(db.lastError());
    // The counter is bumped only after the commit succeeds.
    BumpChangeCounter();
    return result;
}

MarkResult ChangePosType(Database& db, qint64 studId, const QDate& date, qint64 subjectId,
                         bool excused) {
    QVariantList params;
    const QString where = daySubjectCondition(studId, date, subjectId, &params);
    Transaction tx(&db);
    if (!tx.active()) return failed(db.lastError());
    // If any matching row's hours add up to more than 255, the whole change is refused and nothing
    // is written.
    const QVariant over =
        db.scalar(QStringLiteral("SELECT count(*) FROM POS WHERE ") + where +
                      QStringLiteral(" AND coalesce(uv, 0) + coalesce(nuv, 0) > 255"),
                  params);
    // scalar reports failure only through lastError, so the error is checked before the count is
    // used.
    if (!db.lastError().ok()) return failed(db.lastError());
    if (over.toLongLong() > 0)
        return MarkResult{false, QStringLiteral("Ошибка: количество часов больше 255.")};
    // All hours move to one kind and NULLs count as 0. With uv 1 and nuv 2, excused gives uv 3 and
    // nuv 0, and unexcused gives uv 0 and nuv 3.
    const QString set = excused
                            ? QStringLiteral("uv = coalesce(uv, 0) + coalesce(nuv, 0), nuv = 0")
                            : QStringLiteral("nuv = coalesce(uv, 0) + coalesce(nuv, 0), uv = 0");
    if (!db.execute(QStringLiteral("UPDATE POS SET ") + set + QStringLiteral(" WHERE ") + where,
                    params))
        return failed(db.lastError());
    // rowsAffected is read before the commit, and only a change that touched rows bumps the
    // counter.
    const bool changed = db.rowsAffected() > 0;
    if (!tx.commit()) return failed(db.lastError());
    if (changed) BumpChangeCounter();
    return {};
}

// Deletes every row of the student's day, of one subject when subjectId is above 0, otherwise of
// all subjects.
MarkResult DeletePosDay(Database& db, qint64 studId, const QDate& date, qint64 subjectId) {
    QVariantList params;
    const QString where = daySubjectCondition(studId, date, subjectId, &params);
    Transaction tx(&db);
    if (!tx.active()) return failed(db.lastError());
    if (!db.execute(QStringLiteral("DELETE FROM POS WHERE ") + where, params))
        return failed(db.lastError());
    const bool changed = db.rowsAffected() > 0;
    if (!tx.commit()) return failed(db.lastError());
    if (changed) BumpChangeCounter();
    return {};
}

// ---- the day card ----

DayCard DayCard::Load(Database& db, bool oneSubject, qint64 studId, const QDate& date,
                      qint64 predId) {
    // The arguments are stored first, so a card returned early by a failed read still knows its
    // student, day and subject.
    DayCard card;
    card.oneSubject = oneSubject;
    card.studId = studId;
    card.date = date;
    card.predId = predId;
    // A read that failed leaves the card unsaved: what it shows would not be all that
    // is stored, and the save replaces what the card shows.
    const auto readFailed = [&] {
        // Only the first failure's text is kept.
        if (card.loadError.isEmpty()) card.loadError = errorText(db.lastError());
    };
    std::unique_ptr<Recordset> student = db.openRecordset(
        QStringLiteral("SELECT SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH, SPSTUD.IDGG, SPGRUP.IDG, "
                       "SPGRUP.NAIM FROM SPSTUD INNER JOIN SPGRUP ON SPSTUD.IDG = SPGRUP.IDG "
                       "WHERE SPSTUD.ID = ?"),
        {studId});
    // With no student row, the card comes back empty, with only loadError set.
    if (!student) {
        readFailed();
        return card;
    }
    // If the student is not found, studentFound stays false and groupId keeps its default, which
    // the lesson query below then binds.
    if (Recordset* rs = student.get(); !rs->eof()) {
        card.studentFound = true;
        card.studentSubgroup = int(ValKey(rs->value(3)));
        card.groupId = ValKey(rs->value(4));
        // The group's name, followed by the student's subgroup number.
        card.groupText =
            rs->value(5).toString() + QStringLiteral(", ") + QString::number(card.studentSubgroup);
        card.studentName = rs->value(0).toString() + QLatin1Char(' ') + rs->value(1).toString() +
                           QLatin1Char(' ') + rs->value(2).toString();
    }
    // A one-subject card adds up all of the subject's rows of the day into cardUv and cardNuv and
    // ignores lessons; its lessons list stays empty.
    if (oneSubject) {
        card.subjectName =
            db.scalar(QStringLiteral("SELECT NAIM FROM SPPRED WHERE IDD = ?"), {predId}).toString();
        if (!db.lastError().ok()) {
            readFailed();
            return card;
        }
        std::unique_ptr<Recordset> rs =
            db.openRecordset(QStringLiteral("SELECT rowid, uv, nuv FROM POS WHERE ") +
                                 dayCondition() + QStringLiteral(" AND IDD = ? ORDER BY rowid"),
                             {studId, date, date.addDays(1), predId});
        // The failure is noted and the card is returned with whatever rows were read, which is
        // none.
        if (!rs) readFailed();
        for (; rs && !rs->eof(); rs->moveNext()) {
            card.subjectRowIds << ValKey(rs->value(0));
            if (noHours(rs->value(1)) && noHours(rs->value(2)))
                card.subjectEmptyRowIds << ValKey(rs->value(0));
            card.cardUv += int(ValKey(rs->value(1)));
            card.cardNuv += int(ValKey(rs->value(2)));
        }
        // The loaded sums let savePlan tell an untouched card from an edited one.
        card.loadedUv = card.cardUv;
        card.loadedNuv = card.cardNuv;
        return card;
    }
    // The group's timetable for the day, ordered by lesson number and then key. Each lesson number
    // starts out free in lessonTaken.
    if (std::unique_ptr<Recordset> rs = db.openRecordset(
            QStringLiteral("SELECT UROKI.ID, UROKI.UR, UROKI.IDGG, UROKI.IDD, SPPRED.NAIM FROM "
                           "UROKI INNER JOIN SPPRED ON UROKI.IDD = SPPRED.IDD WHERE UROKI.IDG = ? "
                           "AND UROKI.DAT >= ? AND UROKI.DAT < ? ORDER BY UROKI.UR, UROKI.ID"),
            {card.groupId, date, date.addDays(1)})) {
        for (; !rs->eof(); rs->moveNext()) {
            CardLesson l;
            l.lessonId = ValKey(rs->value(0));
            l.lesson = int(ValKey(rs->value(1)));
            l.subgroup = int(ValKey(rs->value(2)));
            l.subjectId = ValKey(rs->value(3));
            l.subjectName = rs->value(4).toString();
            card.lessons << l;
            card.lessonTaken.insert(l.lesson, false);
        }
    } else {
        readFailed();
        return card;
    }
    std::unique_ptr<Recordset> rs = db.openRecordset(
        QStringLiteral("SELECT POS.rowid, POS.UR, POS.IDD, POS.IDDG, POS.uv, POS.nuv, SPPRED.NAIM "
                       "FROM POS LEFT JOIN SPPRED ON POS.IDD = SPPRED.IDD WHERE POS.ID = ? AND "
                       "POS.dat >= ? AND POS.dat < ? ORDER BY POS.rowid"),
        dayParams(studId, date));
    // On a failed read the loop below reads nothing; the error stays in loadError.
    if (!rs) readFailed();
    // Rows that fit no lesson of the day (a whole-day row without a lesson number, a
    // lesson no longer in the timetable): a line of their own per lesson number,
    // subject and subgroup, after the day's lessons, so that the card shows and counts
    // every absence of the day it replaces.
    QList<CardLesson> unmatched;
    for (; rs && !rs->eof(); rs->moveNext()) {
        // A row without a lesson number gets number 0 and never matches a timetable lesson.
        const bool numbered = rs->value(1).isValid() && !rs->value(1).isNull();
        const int lesson = numbered ? int(ValKey(rs->value(1))) : 0;
        const qint64 subject = ValKey(rs->value(2));
        // Whether the subgroup is NULL is kept apart from its value, so a NULL and a 0 subgroup
        // form separate lines, and a NULL is written back as none.
        const bool subgroupNull = !rs->value(3).isValid() || rs->value(3).isNull();
        const int subgroup = int(ValKey(rs->value(3)));
        // A row of one subgroup goes to that subgroup's lesson; a row of the whole group
        // to the lesson of the student's own subgroup, else the first lesson at that
        // number and subject: never to two lessons.
        int target = -1;
        int first = -1;
        for (int i = 0; numbered && i < card.lessons.size(); ++i) {
            const CardLesson& l = card.lessons[i];
            if (l.lesson != lesson || l.subjectId != subject) continue;
            if (first < 0) first = i;
            // A row's own subgroup wins. A whole-group row (subgroup 0) looks for the student's
            // subgroup.
            const int wanted = subgroup > 0 ? subgroup : card.studentSubgroup;
            if (l.subgroup == wanted) {
                target = i;
                break;
            }
        }
        // Example: a whole-group row at number 3 of subject S, a student in subgroup 2, and only a
        // subgroup 1 lesson 3 of S in the timetable. The row goes to that lesson. A row for a
        // subgroup with no such lesson stays unmatched.
        if (target < 0 && subgroup == 0) target = first;
        CardLesson* l = target >= 0 ? &card.lessons[target] : nullptr;
        // Rows that share their lesson number, subject, subgroup and NULL-ness merge into one
        // unmatched line.
        for (int i = 0; !l && i < unmatched.size(); ++i) {
            CardLesson& u = unmatched[i];
            if (u.lesson == lesson && u.subjectId == subject && u.subgroup == subgroup &&
                u.subgroupNull == subgroupNull)
                l = &u;
        }
        if (!l) {
            CardLesson u;
            u.lesson = lesson;
            u.subjectId = subject;
            u.subjectName = rs->value(6).toString();
            u.subgroup = subgroup;
            u.subgroupNull = subgroupNull;
            unmatched << u;
            // The pointer is used only before the next append to unmatched.
            l = &unmatched.last();
        }
        l->rowIds << ValKey(rs->value(0));
        if (noHours(rs->value(4)) && noHours(rs->value(5))) l->emptyRowIds << ValKey(rs->value(0));
        l->uv += int(ValKey(rs->value(4)));
        l->nuv += int(ValKey(rs->value(5)));
        // A number with stored hours is taken, so press refuses to start a second line at that
        // number.
        if (lesson > 0) card.lessonTaken[lesson] = true;
    }
    // Unmatched lines are ordered by lesson number, and lines with the same number keep the order
    // they were read in. They go after the timetable lessons.
    std::stable_sort(unmatched.begin(), unmatched.end(),
                     [](const CardLesson& x, const CardLesson& y) { return x.lesson < y.lesson; });
    card.lessons << unmatched;
    // The loaded values are what changed() and savePlan compare the edits against.
    for (CardLesson& l : card.lessons) {
        l.loadedNuv = l.nuv;
        l.loadedUv = l.uv;
    }
    return card;
}

// kind 0 presses the unexcused count and kind 1 the excused one. Any other row or kind is refused.
bool DayCard::press(int row, int kind, int hoursPerLesson) {
    if (row < 0 || row >= lessons.size() || kind < 0 || kind > 1) return false;
    const int h = NormalizedHoursPerLesson(hoursPerLesson);
    CardLesson& l = lessons[row];
    int& pressed = kind == 0 ? l.nuv : l.uv;
    int& other = kind == 0 ? l.uv : l.nuv;
    // A line without a lesson number shares its number with no lesson.
    const bool numbered = l.lesson > 0;
    // A line with no hours may take its lesson number only when no other line holds it. If it
    // cannot, the press is refused and nothing changes.
    if (numbered && l.nuv == 0 && l.uv == 0) {
        if (lessonTaken.value(l.lesson)) return false;
        lessonTaken[l.lesson] = true;
    }
    // With h = 2: a press on an empty kind while the other holds 2 gives 1 and 1; while the other
    // holds 1 it gives 1 and 1; otherwise it gives 2. A press on a kind that already has hours
    // counts it down by one.
    if (pressed == 0) {
        if (other == 2) {
            pressed = h - 1;
            other = 1;
        } else if (other == 1) {
            pressed = h - 1;
        } else {
            pressed = h;
        }
    } else {
        --pressed;
    }
    // A line pressed back to no hours frees its number for another line.
    if (numbered && l.nuv == 0 && l.uv == 0) lessonTaken[l.lesson] = false;
    return true;
}

// Zeroes one kind of the line and frees its number when both kinds are then zero.
void DayCard::clear(int row, int kind) {
    if (row < 0 || row >= lessons.size() || kind < 0 || kind > 1) return;
    CardLesson& l = lessons[row];
    (kind == 0 ? l.nuv : l.uv) = 0;
    if (l.lesson > 0 && l.nuv == 0 && l.uv == 0) lessonTaken[l.lesson] = false;
}

bool DayCard::setType(int row, bool excused) {
    // A one-subject card moves its total to the chosen kind, and refuses when the total exceeds
    // kMaxCardHours.
    if (oneSubject) {
        const int sum = cardUv + cardNuv;
        if (sum > kMaxCardHours) return false;
        cardUv = excused ? sum : 0;
        cardNuv = excused ? 0 : sum;
        return true;
    }
    // A row below 0 means every line. All affected lines are checked before any changes, so one
    // line over the limit leaves them all as they were.
    for (int i = 0; i < lessons.size(); ++i)
        if ((row < 0 || i == row) && lessons[i].uv + lessons[i].nuv > kMaxCardHours) return false;
    for (int i = 0; i < lessons.size(); ++i) {
        if (row >= 0 && i != row) continue;
        CardLesson& l = lessons[i];
        const int sum = l.uv + l.nuv;
        l.uv = excused ? sum : 0;
        l.nuv = excused ? 0 : sum;
    }
    return true;
}

// Adds up the lines only. A one-subject card has no lines, so its totals are cardNuv and cardUv
// instead.
int DayCard::totalNuv() const {
    int s = 0;
    for (const CardLesson& l : lessons) s += l.nuv;
    return s;
}

int DayCard::totalUv() const {
    int s = 0;
    for (const CardLesson& l : lessons) s += l.uv;
    return s;
}

DayCard::SavePlan DayCard::savePlan() const {
    SavePlan plan;
    if (oneSubject) {
        // An untouched one-subject card only drops its rows with no hours.
        if (cardUv == loadedUv && cardNuv == loadedNuv) {
            plan.deleteRowIds = subjectEmptyRowIds;
            return plan;
        }
        // An edited one-subject card replaces all its rows with at most one row. Lesson 0 and
        // subgroup -1 make ApplyDayCardSave write both as no value.
        plan.deleteRowIds = subjectRowIds;
        if (cardUv > 0 || cardNuv > 0) plan.inserts << Row{0, predId, -1, cardNuv, cardUv};
        return plan;
    }
    for (const CardLesson& l : lessons) {
        // An untouched line sheds only its empty rows. A changed line has all its rows replaced by
        // one row, or by none when both counts are 0.
        if (!l.changed()) {
            plan.deleteRowIds << l.emptyRowIds;
            continue;
        }
        plan.deleteRowIds << l.rowIds;
        if (l.nuv >= 1 || l.uv >= 1)
            plan.inserts << Row{l.lesson, l.subjectId, l.subgroupNull ? -1 : l.subgroup, l.nuv,
                                l.uv};
    }
    return plan;
}

bool ApplyDayCardSave(Database& db, qint64 studId, const QDate& date, const DayCard::SavePlan& plan,
                      QString* error) {
    // An empty plan writes nothing and leaves the change counter alone.
    if (plan.deleteRowIds.isEmpty() && plan.inserts.isEmpty()) return true;
    for (const DayCard::Row& r : plan.inserts) {
        // The range check runs before the transaction, so an out-of-range count writes nothing at
        // all.
        if (r.nuv < 0 || r.nuv > kMaxCardHours || r.uv < 0 || r.uv > kMaxCardHours) {
            *error = QString::number(kErrNumericOverflow) +
                     QStringLiteral(" Количество часов должно быть от 0 до 255.");
            return false;
        }
    }
    Transaction tx(&db);
    auto fail = [&] {
        *error = errorText(db.lastError());
        return false;
    };
    if (!tx.active()) return fail();
    // Deletions run before inserts, so a line's new row never sits beside the rows it replaces.
    for (qint64 rowid : plan.deleteRowIds)
        if (!db.execute(QStringLiteral("DELETE FROM POS WHERE rowid = ?"), {rowid})) return fail();
    for (const DayCard::Row& r : plan.inserts) {
        // Lesson 0 is written as no value, and so is a subgroup below 0.
        if (!insertRow(db, studId, date, r.lesson > 0 ? QVariant(r.lesson) : QVariant(),
                       r.subjectId, r.subgroup >= 0 ? QVariant(r.subgroup) : QVariant(), r.uv,
                       r.nuv))
            return fail();
    }
    if (!tx.commit()) return fail();
    BumpChangeCounter();
    return true;
}

// The four captions are one to four lessons in hours, for example 2, 4, 6 and 8 with h = 2.
HourOptions OptionsForHours(int hours, int hoursPerLesson) {
    const int h = NormalizedHoursPerLesson(hoursPerLesson);
    HourOptions o;
    for (int i = 1; i <= 4; ++i) o.captions << QString::number(i * h);
    // Below one hour, no option is chosen: chosen keeps its default.
    if (hours < 1) return o;
    // With h = 2: 4 hours chooses index 1 ("4"), while 3 hours (3 % 2 == 1) or 10 hours (above 8)
    // enable "other" with that number. With h = 1 every count from 1 to 4 maps to a caption.
    if (hours % h != 1 && hours <= 4 * h) {
        o.chosen = hours / h - 1;
        return o;
    }
    o.chosen = 4;
    o.otherEnabled = true;
    o.otherText = QString::number(hours);
    return o;
}

OtherHours CheckOtherHours(const QString& text) {
    OtherHours r;
    // The leading number, rounded half to even as a whole number of 16 bits; a number
    // that does not fit reads as 0.
    const double v = ValZero(text);
    const double rounded = std::nearbyint(v);
    r.value = rounded >= -32768 && rounded <= 32767 ? int(rounded) : 0;
    r.text = text;
    // Any text that is not exactly the number's own form gets the message and is replaced by that
    // number, or emptied when it is 0. For example "2.5" reads as 2 and becomes "2".
    if (!text.isEmpty() && text != QString::number(r.value)) {
        r.message = QStringLiteral(
            "Введите целое положительное число. Можно вводить только цифры. Пробел, запятая, "
            "точка и другие знаки и буквы недопустимы.");
        r.text = r.value == 0 ? QString() : QString::number(r.value);
    }
    // Above the maximum, the value is clamped to kMaxCardHours, and its message replaces any
    // earlier one.
    if (r.value > kMaxCardHours) {
        r.message = kHoursOver255;
        r.value = kMaxCardHours;
        r.text = QString::number(kMaxCardHours);
    }
    return r;
}

// ---- the absence over a period ----

PeriodPlanner::PeriodPlanner(QList<PeriodLesson> lessons, QList<PeriodRow> studentRows,
                             QMap<qint64, QString> subjectNames)
    : lessons_(std::move(lessons)),
      rows_(std::move(studentRows)),
      names_(std::move(subjectNames)) {}

PeriodPlanner PeriodPlanner::Load(Database& db, qint64 studId, const QDate& first,
                                  const QDate& last, QString* error) {
    // A planner built from empty lists has no lessons, so run reports done at once.
    QList<PeriodLesson> lessons;
    QMap<qint64, QString> names;
    // A read that failed plans nothing: a plan over a part of the lessons or rows would
    // add rows beside the ones it did not see.
    const auto failed = [&] {
        if (error) *error = errorText(db.lastError());
        return PeriodPlanner({}, {}, {});
    };
    // Every lesson of the student's group in the period, ordered by day, number, subgroup and key.
    // Lessons with no subgroup count as subgroup 0.
    if (std::unique_ptr<Recordset> rs = db.openRecordset(
            QStringLiteral(
                "SELECT UROKI.ID, substr(UROKI.DAT, 1, 10), UROKI.UR, UROKI.IDD, "
                "coalesce(UROKI.IDGG, 0) AS g, SPPRED.NAIM FROM UROKI INNER JOIN SPSTUD ON "
                "UROKI.IDG = SPSTUD.IDG LEFT JOIN SPPRED ON UROKI.IDD = SPPRED.IDD WHERE "
                "SPSTUD.ID = ? AND UROKI.DAT >= ? AND UROKI.DAT < ? "
                "ORDER BY substr(UROKI.DAT, 1, 10), UROKI.UR, g, UROKI.ID"),
            {studId, first, last.addDays(1)})) {
        for (; !rs->eof(); rs->moveNext()) {
            PeriodLesson l;
            l.lessonId = ValKey(rs->value(0));
            l.date = QDate::fromString(rs->value(1).toString(), Qt::ISODate);
            l.lesson = int(ValKey(rs->value(2)));
            l.subjectId = ValKey(rs->value(3));
            l.subgroup = int(ValKey(rs->value(4)));
            // Names are kept per subject for the choice captions.
            names.insert(l.subjectId, rs->value(5).toString());
            if (l.date.isValid()) lessons << l;
        }
    } else {
        return failed();
    }
    QList<PeriodRow> rows;
    // Only rows with a lesson number. They are ordered by subgroup and then rowid, and slotRows'
    // stable sort keeps that age order within a subgroup.
    if (std::unique_ptr<Recordset> rs = db.openRecordset(
            QStringLiteral("SELECT substr(dat, 1, 10), UR, IDD, coalesce(IDDG, 0) AS g, uv, nuv "
                           "FROM POS WHERE ID = ? AND dat >= ? AND dat < ? AND UR IS NOT NULL "
                           "ORDER BY g, rowid"),
            {studId, first, last.addDays(1)})) {
        for (; !rs->eof(); rs->moveNext()) {
            PeriodRow r;
            r.date = QDate::fromString(rs->value(0).toString(), Qt::ISODate);
            r.lesson = int(ValKey(rs->value(1)));
            r.subjectId = ValKey(rs->value(2));
            r.subgroup = int(ValKey(rs->value(3)));
            r.uv = int(ValKey(rs->value(4)));
            r.nuv = int(ValKey(rs->value(5)));
            rows << r;
        }
    } else {
        return failed();
    }
    return PeriodPlanner(lessons, rows, names);
}

// A linear scan: every timetable lesson that shares the day and the number.
QList<PeriodLesson> PeriodPlanner::slotLessons(const QDate& d, int lesson) const {
    QList<PeriodLesson> out;
    for (const PeriodLesson& l : lessons_)
        if (l.date == d && l.lesson == lesson) out << l;
    return out;
}

// The student's rows in a slot, by subgroup then age.
QList<int> PeriodPlanner::slotRows(const QDate& d, int lesson) const {
    QList<int> out;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].date == d && rows_[i].lesson == lesson) out << i;
    std::stable_sort(out.begin(), out.end(),
                     [this](int a, int b) { return rows_[a].subgroup < rows_[b].subgroup; });
    return out;
}

// Records a write and keeps the in-memory rows as the database will hold them.
void PeriodPlanner::apply(const PeriodOp& op, Step* step) {
    // Inserts are appended, so later slots see the rows written before them.
    step->ops << op;
    if (op.insert) {
        rows_ << op.row;
        return;
    }
    // Walks backwards so that removeAt does not skip the next row. A deleteSubgroup below 0
    // removes all of the slot's rows, just as ApplyPeriodOps does; otherwise only that subgroup's
    // rows go, with 0 also matching rows stored without one.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        const PeriodRow& r = rows_[i];
        if (r.date == op.row.date && r.lesson == op.row.lesson &&
            (op.deleteSubgroup < 0 || r.subgroup == op.deleteSubgroup))
            rows_.removeAt(i);
    }
}

PeriodPlanner::Step PeriodPlanner::run(bool excused, int hoursPerLesson) {
    // Each new row carries h hours of the chosen kind and none of the other.
    const int h = NormalizedHoursPerLesson(hoursPerLesson);
    Step step;
    auto newRow = [&](const PeriodLesson& l, qint64 subject, int subgroup) {
        PeriodOp op;
        op.insert = true;
        op.row = PeriodRow{l.date, l.lesson, subject, subgroup, excused ? h : 0, excused ? 0 : h};
        return op;
    };
    auto deleteOp = [](const PeriodLesson& l, int subgroup) {
        PeriodOp op;
        op.row.date = l.date;
        op.row.lesson = l.lesson;
        op.deleteSubgroup = subgroup;
        return op;
    };
    // Resumes at position_. Each lesson of a shared slot is visited in turn, but once one has
    // written a row the others find it already holding h hours and pass.
    for (; position_ < lessons_.size(); ++position_) {
        const PeriodLesson& l = lessons_[position_];
        const QList<PeriodLesson> slot = slotLessons(l.date, l.lesson);
        const QList<int> mine = slotRows(l.date, l.lesson);
        // A slot with one lesson: no row gives a whole-group row; a row whose hours of the chosen
        // kind differ from h is replaced by one. With h = 2 and excused, a row of uv 2 stays, and
        // a row of nuv 2 becomes uv 2, nuv 0. Only the oldest row of the lowest subgroup is
        // checked.
        if (slot.size() <= 1) {
            if (mine.isEmpty()) {
                apply(newRow(l, l.subjectId, 0), &step);
            } else {
                const PeriodRow& r = rows_[mine.first()];
                if ((excused ? r.uv : r.nuv) != h) {
                    apply(deleteOp(l, -1), &step);
                    apply(newRow(l, l.subjectId, 0), &step);
                }
            }
            continue;
        }
        if (mine.isEmpty()) {
            bool resolved = false;
            // Remembered choices are tried in the order they were made, and the first one that
            // matches a lesson of the slot decides.
            for (const auto& [subject, subgroup] : remembered_) {
                for (const PeriodLesson& c : slot) {
                    if (c.subjectId == subject && c.subgroup == subgroup) {
                        apply(newRow(l, c.subjectId, c.subgroup), &step);
                        resolved = true;
                        break;
                    }
                }
                if (resolved) break;
            }
            if (resolved) continue;
            // Stop: the student's lesson of this slot must be chosen.
            candidates_.clear();
            for (const PeriodLesson& c : slot)
                candidates_ << PeriodCandidate{c.subjectId, c.subgroup,
                                               names_.value(c.subjectId) + QStringLiteral(" (") +
                                                   QString::number(c.subgroup) +
                                                   QStringLiteral(" п/г)")};
            waiting_ = true;
            step.candidates = candidates_;
            step.date = l.date;
            step.lesson = l.lesson;
            return step;
        }
        // A copy, because apply removes rows from rows_ and a reference into it would be left
        // dangling.
        const PeriodRow r = rows_[mine.first()];
        if ((excused ? r.uv : r.nuv) != h) {
            // The replaced row keeps its subgroup and takes the subject of that
            // subgroup's lesson in the slot.
            qint64 subject = l.subjectId;
            for (const PeriodLesson& c : slot) {
                if (c.subgroup == r.subgroup) {
                    subject = c.subjectId;
                    break;
                }
            }
            apply(deleteOp(l, r.subgroup), &step);
            apply(newRow(l, subject, r.subgroup), &step);
        }
    }
    step.done = true;
    return step;
}

PeriodPlanner::Step PeriodPlanner::choose(int index, bool remember, bool excused,
                                          int hoursPerLesson) {
    // Without a pending choice, or with an index out of range, nothing is inserted and the walk
    // simply continues.
    if (!waiting_ || index < 0 || index >= candidates_.size()) return run(excused, hoursPerLesson);
    const int h = NormalizedHoursPerLesson(hoursPerLesson);
    const PeriodCandidate c = candidates_[index];
    // A remembered pair settles later slots that offer the same subject and subgroup without
    // asking.
    if (remember) remembered_ << qMakePair(c.subjectId, c.subgroup);
    const PeriodLesson& l = lessons_[position_];
    Step first;
    PeriodOp op;
    op.insert = true;
    op.row = PeriodRow{l.date, l.lesson, c.subjectId, c.subgroup, excused ? h : 0, excused ? 0 : h};
    apply(op, &first);
    waiting_ = false;
    candidates_.clear();
    // Moves past the chosen lesson only. The slot's other lessons, visited next, find the inserted
    // row.
    ++position_;
    Step rest = run(excused, hoursPerLesson);
    // The chosen insert goes first, so the ops stay in the order apply recorded them.
    rest.ops = first.ops + rest.ops;
    return rest;
}

// Runs the ops in order within one transaction, and the first failure stops the rest. Delete slots
// are bound as the day's range plus the lesson number.
bool ApplyPeriodOps(Database& db, qint64 studId, const QList<PeriodOp>& ops, QString* error) {
    if (ops.isEmpty()) return true;
    Transaction tx(&db);
    auto fail = [&] {
        *error = errorText(db.lastError());
        return false;
    };
    if (!tx.active()) return fail();
    for (const PeriodOp& op : ops) {
        const QVariantList slot{studId, op.row.date, op.row.date.addDays(1), op.row.lesson};
        bool ok = true;
        if (op.insert) {
            ok = insertRow(db, studId, op.row.date, op.row.lesson, op.row.subjectId,
                           op.row.subgroup, op.row.uv, op.row.nuv);
        } else if (op.deleteSubgroup < 0) {
            ok = db.execute(
                QStringLiteral("DELETE FROM POS WHERE ID = ? AND dat >= ? AND dat < ? AND UR = ?"),
                slot);
        } else {
            // coalesce makes a delete for subgroup 0 also match rows stored without a subgroup.
            ok = db.execute(QStringLiteral("DELETE FROM POS WHERE ID = ? AND dat >= ? AND dat < ? "
                                           "AND UR = ? AND coalesce(IDDG, 0) = ?"),
                            slot + QVariantList{op.deleteSubgroup});
        }
        if (!ok) return fail();
    }
    if (!tx.commit()) return fail();
    BumpChangeCounter();
    return true;
}
