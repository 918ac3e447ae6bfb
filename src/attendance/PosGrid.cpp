#include "attendance/PosGrid.h"

#include <QHash>

#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "platform/Database.h"

namespace {

const QString kExpelledOut =
    QStringLiteral(" AND (SPSTUD.prikazOtch IS NULL OR SPSTUD.prikazOtch = '')");

QString sumText(qint64 v) { return v == 0 ? QString() : QString::number(v); }

// The students' condition shared by the student list and both sums.
QString studentCondition(const PosGridFilter& f, QVariantList* params) {
    QString sql = QStringLiteral(" SPSTUD.IDG = ?") + kExpelledOut;
    *params << f.groupId;
    if (f.subgroup > 0) {
        sql += QStringLiteral(" AND coalesce(SPSTUD.IDGG, 0) = ?");
        *params << f.subgroup;
    }
    return sql;
}

}  // namespace

long PosColorNumber(PosColor c) {
    switch (c) {
        case PosColor::Red:
            return 255;
        case PosColor::Blue:
            return 16711680;
        case PosColor::Grey:
            return 8421504;
        case PosColor::Default:
            break;
    }
    return -1;
}

QDate StudyYearStart(int year, int month) { return QDate(month >= 9 ? year : year - 1, 9, 1); }

int YearFromText(const QString& text) {
    const double v = ValZero(text);
    return v > 0 && v < 100000 ? int(v) : 0;
}

QString PosFilterRefusal(const PosGridFilter& f) {
    if (f.monthIndex < 0) return QStringLiteral("Ошибка: не выбран месяц.");
    const double y = ValZero(f.yearText);
    if (y < 1950 || y > 2100) return QStringLiteral("Ошибка: неверный год.");
    if (!f.groupChosen) return QStringLiteral("Ошибка: не выбрана группа.");
    if (f.monthIndex + 1 < 1 || f.monthIndex + 1 > 12)
        return QStringLiteral("Ошибка: неверный месяц.");
    return QString();
}

PosGrid BuildPosGrid(Database& db, const PosGridFilter& f) {
    PosGrid g;
    g.statusTexts << QStringLiteral("Идет заполнение таблицы посещаемости...");
    const QString refusal = PosFilterRefusal(f);
    if (!refusal.isEmpty()) {
        g.refused = true;
        g.statusTexts << refusal;
        return g;
    }
    const int y = YearFromText(f.yearText);
    const int m = f.monthIndex + 1;
    g.year = y;
    g.month = m;
    const QDate first(y, m, 1);
    const QDate last(y, m, first.daysInMonth());
    const QDate next = last.addDays(1);  // stored dates may carry a time: bound exclusive
    const QDate studyStart = StudyYearStart(y, m);
    const bool oneSubject = f.subjectId > 0;
    // A read that failed makes the whole build fail: a grid without some of the stored
    // absences would invite entering them twice.
    QString readError;
    const auto readFailed = [&] {
        if (readError.isEmpty()) readError = db.lastError().description;
    };

    // Students.
    QList<qint64> ids;
    QStringList names;
    {
        QVariantList params;
        const QString sql = QStringLiteral("SELECT ID, FAM, IM, OTCH FROM SPSTUD WHERE") +
                            studentCondition(f, &params) +
                            QStringLiteral(" ORDER BY FAM, IM, OTCH, ID");
        if (std::unique_ptr<Recordset> rs = db.openRecordset(sql, params)) {
            for (; !rs->eof(); rs->moveNext()) {
                ids << ValKey(rs->value(0));
                names << rs->value(1).toString().trimmed() + QLatin1Char(' ') +
                             rs->value(2).toString().trimmed() + QLatin1Char(' ') +
                             rs->value(3).toString().trimmed();
            }
        } else {
            readFailed();
        }
    }
    const int n = int(ids.size());
    QHash<qint64, int> rowOf;  // student → row index 0 .. n - 1
    for (int i = 0; i < n; ++i) rowOf.insert(ids[i], i);

    // Columns: the day of each column, its lesson number, and per day of the month the
    // columns of that day (first and last), 0 when none.
    QVector<QDate> colDay;  // index 1 .. k
    QVector<int> colLesson;
    QVector<int> firstColOfDay(32, 0);
    QVector<int> lastColOfDay(32, 0);
    QVector<bool> open;
    if (f.lessonView) {
        colDay << QDate();
        colLesson << 0;
        if (oneSubject) {
            std::unique_ptr<Recordset> rs = db.openRecordset(
                QStringLiteral("SELECT substr(DAT, 1, 10), UR FROM UROKI WHERE IDG = ? AND IDD = ? "
                               "AND DAT >= ? AND DAT < ? ORDER BY DAT, UR, ID"),
                {f.groupId, f.subjectId, first, next});
            if (!rs) readFailed();
            for (; rs && !rs->eof(); rs->moveNext()) {
                const QDate d = QDate::fromString(rs->value(0).toString(), Qt::ISODate);
                if (!d.isValid()) continue;
                colDay << d;
                colLesson << int(ValKey(rs->value(1)));
                const int j = int(colDay.size()) - 1;
                if (firstColOfDay[d.day()] == 0) firstColOfDay[d.day()] = j;
                lastColOfDay[d.day()] = j;
            }
        }
        if (colDay.size() < 2)
            g.statusTexts << QStringLiteral("Справочник занятий не заполнен на этот месяц.");
    } else {
        colDay << QDate();
        colLesson << 0;
        for (int d = 1; d <= last.day(); ++d) {
            colDay << QDate(y, m, d);
            colLesson << 0;
            firstColOfDay[d] = lastColOfDay[d] = d;
        }
        open = OpenDaysOfMonth(db, f.groupId, f.subjectId, f.subgroup, y, m, f.useSchedule);
        if (!db.lastError().ok()) readFailed();  // its one read
    }
    const int k = int(colDay.size()) - 1;
    g.colCount = k;
    g.rows = n + 4;
    g.cols = k + 6;
    g.cells.resize(g.rows * g.cols);
    g.studIds.fill(0, g.rows);
    g.colDates.resize(g.cols);
    g.colLessons.fill(0, g.cols);

    const int totalRow = n + 2;
    const int unexcusedRow = n + 3;

    // Headers.
    g.cell(0, 0).text = QStringLiteral("№ п.п");
    g.cell(0, 1).text = QStringLiteral("ФИО студента");
    g.cell(0, 2).text = QStringLiteral("На начало месяца, час.");
    g.cell(0, k + 3).text = QStringLiteral("ИТОГО за месяц, час.");
    g.cell(0, k + 4).text = QStringLiteral("На конец месяца, час.");
    g.cell(0, k + 5) = {QStringLiteral("в т.ч. неуважительных, час."), PosColor::Red};
    g.cell(1, 1) = {QStringLiteral("№ ") + (NormalizedHoursPerLesson(f.hoursPerLesson) == 1
                                                ? QStringLiteral("часа")
                                                : QStringLiteral("пары")),
                    PosColor::Grey};
    g.cell(totalRow, 1).text = QStringLiteral("Итого за день, час.");
    g.cell(unexcusedRow, 1) = {QStringLiteral("в т.ч. неуважительных, час."), PosColor::Red};
    for (int j = 1; j <= k; ++j) {
        const int c = j + 2;
        g.colDates[c] = colDay[j];
        g.cell(0, c).text = QString::number(colDay[j].day());
        if (f.lessonView) {
            g.colLessons[c] = colLesson[j];
            g.cell(1, c) = {QString::number(colLesson[j]), PosColor::Grey};
        }
    }
    for (int i = 0; i < n; ++i) {
        const int r = i + 2;
        g.studIds[r] = ids[i];
        g.cell(r, 0).text = QString::number(i + 1);
        g.cell(r, 1).text = names[i];
        if (!f.lessonView)
            for (int d = 1; d <= k; ++d)
                if (d >= open.size() || !open[d]) g.cell(r, d + 2).text = QStringLiteral("X");
    }

    // Hours before the month, since the start of the study year.
    QVector<qint64> unexcusedBefore(n, 0);
    qint64 startTotal = 0;
    if (n > 0) {
        QVariantList params;
        QString sql = QStringLiteral(
            "SELECT POS.ID, sum(POS.uv), sum(POS.nuv) FROM POS INNER JOIN SPSTUD ON POS.ID = "
            "SPSTUD.ID WHERE");
        if (f.lessonView || oneSubject) {
            sql += QStringLiteral(" POS.IDD = ? AND");
            params << f.subjectId;
        }
        sql += QStringLiteral(" POS.dat < ? AND POS.dat >= ? AND");
        params << first << studyStart;
        sql += studentCondition(f, &params) + QStringLiteral(" GROUP BY POS.ID");
        std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
        if (!rs) readFailed();
        for (; rs && !rs->eof(); rs->moveNext()) {
            const auto it = rowOf.constFind(ValKey(rs->value(0)));
            if (it == rowOf.constEnd()) continue;
            const qint64 uv = ValKey(rs->value(1));
            const qint64 nuv = ValKey(rs->value(2));
            unexcusedBefore[*it] = nuv;
            startTotal += uv + nuv;
            g.cell(*it + 2, 2).text = sumText(uv + nuv);
        }
    }
    g.cell(totalRow, 2).text = sumText(startTotal);

    // The month, per student and day (and lesson number in the lesson view).
    QVector<qint64> monthSum(n, 0), monthUnexcused(n, 0);
    QVector<qint64> colSum(k + 1, 0), colUnexcused(k + 1, 0);
    if (n > 0) {
        QVariantList params;
        QString sql = QStringLiteral("SELECT POS.ID, substr(POS.dat, 1, 10) AS d, ") +
                      (f.lessonView ? QStringLiteral("coalesce(POS.UR, 0) AS u, ")
                                    : QStringLiteral("0 AS u, ")) +
                      QStringLiteral(
                          "sum(POS.uv), sum(POS.nuv) FROM POS INNER JOIN SPSTUD ON "
                          "POS.ID = SPSTUD.ID WHERE");
        if (oneSubject) {
            sql += QStringLiteral(" POS.IDD = ? AND");
            params << f.subjectId;
        }
        sql += QStringLiteral(" POS.dat >= ? AND POS.dat < ? AND");
        params << first << next;
        sql += studentCondition(f, &params) +
               (f.lessonView ? QStringLiteral(" GROUP BY POS.ID, d, u ORDER BY POS.ID, d, u")
                             : QStringLiteral(" GROUP BY POS.ID, d ORDER BY POS.ID, d"));
        std::unique_ptr<Recordset> rs = db.openRecordset(sql, params);
        if (!rs) readFailed();
        for (; rs && !rs->eof(); rs->moveNext()) {
            const auto it = rowOf.constFind(ValKey(rs->value(0)));
            if (it == rowOf.constEnd()) continue;
            const int i = *it;
            const QDate day = QDate::fromString(rs->value(1).toString(), Qt::ISODate);
            int c = day.isValid() ? lastColOfDay[day.day()] : 0;
            if (f.lessonView && c > 0) {
                // The absence's lesson among the columns of its own day, searched back from
                // the day's last one (of two columns with its number, two subgroups, the
                // later takes it); without one, the day's last lesson column.
                const int lesson = int(ValKey(rs->value(2)));
                for (int j = lastColOfDay[day.day()]; j >= firstColOfDay[day.day()]; --j) {
                    if (colLesson[j] == lesson) {
                        c = j;
                        break;
                    }
                }
            }
            if (c < 1 || c > k) {
                g.statusTexts << QStringLiteral("Невозможно отобразить пропуск: ") +
                                     day.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('.');
                continue;
            }
            const qint64 uv = ValKey(rs->value(3));
            const qint64 nuv = ValKey(rs->value(4));
            monthSum[i] += uv + nuv;
            monthUnexcused[i] += nuv;
            colSum[c] += uv + nuv;
            colUnexcused[c] += nuv;
            PosCell& cell = g.cell(i + 2, c + 2);
            cell.text = QString::number(qint64(ValZero(cell.text)) + uv + nuv);
            if (nuv > 0 && uv == 0) cell.color = PosColor::Red;
            if (nuv == 0 && uv > 0) cell.color = PosColor::Blue;
        }
    }

    // Per student, then per column.
    qint64 unexcusedTotal = 0;
    for (int i = 0; i < n; ++i) {
        const int r = i + 2;
        const qint64 start = qint64(ValZero(g.cell(r, 2).text));
        g.cell(r, k + 3).text = sumText(monthSum[i]);
        g.cell(r, k + 4).text = sumText(start + monthSum[i]);
        const qint64 u = monthUnexcused[i] + unexcusedBefore[i];
        g.cell(r, k + 5) = {sumText(u), PosColor::Red};
        unexcusedTotal += u;
    }
    qint64 monthTotal = 0;
    qint64 monthUnexcusedTotal = 0;
    for (int c = 1; c <= k; ++c) {
        g.cell(totalRow, c + 2).text = sumText(colSum[c]);
        g.cell(unexcusedRow, c + 2) = {sumText(colUnexcused[c]), PosColor::Red};
        monthTotal += colSum[c];
        monthUnexcusedTotal += colUnexcused[c];
    }
    g.cell(totalRow, k + 3).text = sumText(monthTotal);
    g.cell(totalRow, k + 4).text = sumText(startTotal + monthTotal);
    g.cell(totalRow, k + 5) = {sumText(unexcusedTotal), PosColor::Red};
    g.cell(unexcusedRow, k + 3) = {sumText(monthUnexcusedTotal), PosColor::Red};
    g.monthUnexcused = monthUnexcused;

    if (!readError.isEmpty()) {
        PosGrid failed;
        failed.refused = true;
        failed.statusTexts << g.statusTexts.first()
                           << QStringLiteral("Ошибка чтения пропусков: ") + readError;
        return failed;
    }
    g.statusTexts << QStringLiteral("Готово.");
    return g;
}
