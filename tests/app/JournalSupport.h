#pragma once
// Both journals as the suites of their keys open them: on September 2024, in the view
// asked for; and what they hold, read back as rows of text, so that a test sees which
// rows a key or a click wrote.

#include <QLatin1Char>
#include <QStringList>

#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/Settings.h"
#include "support/DbFixture.h"

// The subject algebra (1) and the settings record of the study year 1 September 2024 to
// 30 June 2025, working on 16 September, with the schedule option on: the lessons decide
// the journals' days, and the attendance journal shows the lessons of a subject.
inline void FillAlgebraStudyYear() {
    FillStatement(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Алгебра')"));
    if (Number(QStringLiteral("SELECT count(*) FROM RASP")) == 0)
        FillStatement(QStringLiteral("INSERT INTO RASP (MNJ) VALUES (2)"));
    FillStatement(
        QStringLiteral("UPDATE RASP SET DATR = '2024-09-16', DATN = '2024-09-01', "
                       "DATK = '2025-06-30', MNJ = 2, Uroki = -1"));
}

// The settings the journals open with: September 2024, the attendance journal by lesson
// or by day, the grades journal's lesson grades or its study year.
inline void OpenJournalsOnSeptember2024(bool byLesson, bool studyYear) {
    SaveSetting("Settings", "keyCal", byLesson ? "1" : "0");
    SaveSetting("Settings", "mes1", "8");
    SaveSetting("Settings", "god1", "2024");
    SaveSetting("Settings", "rejim", studyYear ? "1" : "0");
    SaveSetting("Settings", "mes", "8");
    SaveSetting("Settings", "god", "2024");
}

// Every absence and grade, each as "table|rowid|student|day|rest", the rest of an absence
// starting with its lesson number.
inline QStringList JournalRows() {
    QStringList out;
    for (const char* sql : {"SELECT 'POS', rowid, ID, substr(dat, 1, 10), UR || '/' || IDD || "
                            "'/' || uv || '/' || nuv FROM POS ORDER BY rowid",
                            "SELECT 'USP', rowid, ID, substr(DAT, 1, 10), IDD || '/' || OC || "
                            "'/' || it || '/' || TEK FROM USP ORDER BY rowid"}) {
        auto rs = gDatabase->openRecordset(QString::fromLatin1(sql));
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < 5; ++i) row << rs->value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The rows of two readings that one of them lacks.
inline QStringList ChangedRows(const QStringList& before, const QStringList& after) {
    QStringList changed;
    for (const QString& row : before)
        if (!after.contains(row)) changed << row;
    for (const QString& row : after)
        if (!before.contains(row)) changed << row;
    return changed;
}
