// Emptying the whole teaching load at once, refused while the journals hold lessons or
// grades that refer to it.

#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"

void frmSPRAV::DeleteAllNagr() {
    if (!gDatabase) return;
    // Ban entries are no lessons; grades of every kind count. Counts that could not be
    // read let nothing go.
    bool readOk = true;
    const auto count = [&](const char* sql) {
        const qint64 n = ValKey(GetFieldValue(QString::fromLatin1(sql), QStringLiteral("N")));
        readOk = readOk && gDatabase->lastError().ok();
        return n;
    };
    const qint64 lessons = count("SELECT Count(*) AS N FROM UROKI WHERE UROKI.ZP = 0");
    const qint64 grades = readOk ? count("SELECT Count(*) AS N FROM USP") : 0;
    if (!readOk) {
        const DbError err = gDatabase->lastError();
        MsgBox(UnexpectedErrorText(err, QStringLiteral("Нагрузка не удалена.")), vbCritical);
        Спр->setFocus();
        return;
    }
    if (lessons > 0 || grades > 0) {
        MsgBox(QStringLiteral("Нельзя удалить всю нагрузку, пока есть назначенные занятия."),
               vbCritical);
        Спр->setFocus();
        return;
    }

    for (const char* question :
         {"Удалить всю нагрузку?",
          "Будут удалены ВСЕ записи у ВСЕХ преподавателей и групп. Вы уверены?",
          "Подтвердите удаление нагрузки. Удаляем?"})
        if (MsgBox(QString::fromUtf8(question), vbYesNo | vbExclamation | vbDefaultButton2) !=
            vbYes)
            return;

    if (!gDatabase->execute(QStringLiteral("DELETE FROM SPNAGR"))) {
        // The list shows what the database still holds, not an empty load.
        const DbError err = gDatabase->lastError();
        MsgBox(UnexpectedErrorText(err, QStringLiteral("Нагрузка не удалена.")), vbCritical);
        ref();
        Спр->setFocus();
        return;
    }
    Спр->clear();
    Спр->setFocus();
}
