/*
 * Writes the shared specialities and groups with two multi-row INSERTs, specialities first, so the
 * groups' IDO values 1 and 2 already name rows when the groups go in.
 */
#include "reports/CollegeRows.h"

#include <QString>

#include "support/DbFixture.h"

void FillSpecialitiesAndGroups() {
    FillStatement(
        QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
                       "(1, '09.02.07', 'П', 'Программирование'), "
                       "(2, '38.02.01', 'Э', 'Экономика'), (3, '40.02.01', 'Пр', 'Право')"));
    FillStatement(
        QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM, KURS) VALUES "
                       "(1, 1, 'П-11', 1), (2, 1, 'П-21', 2), (3, 2, 'Э-11', 1)"));
}
