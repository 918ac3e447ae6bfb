/*
 * Storage for the journal's dialog presets and the cancel flag, all starting zero or empty.
 */
#include "grades/GradeState.h"

qint64 gAutoCalcGroupId = 0;
int gAutoCalcMonth = 0;
QString gAutoCalcYearText;
qint64 gAutoCalcPredId = 0;
bool gCancelFlag = false;
