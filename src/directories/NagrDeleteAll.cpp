// Emptying the whole teaching load at once, refused while the journals hold lessons or
// grades that refer to it.

#include <QTreeWidget>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/frmSPRAV.h"
#include "platform/Prompt.h"

void frmSPRAV::DeleteAllNagr() {
    if (!gDatabase) return;
    // Ban entries are no lessons; grades of every kind count.
    const qint64 lessons = ValKey(GetFieldValue(
        QStringLiteral("SELECT Count(*) AS N FROM UROKI WHERE UROKI.ZP = 0"), QStringLiteral("N")));
    const qint64 grades =
        ValKey(GetFieldValue(QStringLiteral("SELECT Count(*) AS N FROM USP"), QStringLiteral("N")));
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
        MsgBox(QStringLiteral("Произошла непредвиденная ошибка: ") + QString::number(err.number) +
                   QLatin1Char(' ') + err.description + QStringLiteral(" Нагрузка не удалена."),
               vbCritical);
        ref();
        Спр->setFocus();
        return;
    }
    Спр->clear();
    Спр->setFocus();
}
