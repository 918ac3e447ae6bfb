#pragma once
// What the grades journal hands to the automatic calculation dialog, and the dialog's
// cancel flag: the journal rebuilds its grid afterwards only while the flag is clear.
// The main window's "У&далить оценку" sets the flag too.

#include <QString>

extern qint64 gAutoCalcGroupId;
extern int gAutoCalcMonth;  // 0 = January
extern QString gAutoCalcYearText;
extern qint64 gAutoCalcPredId;
extern bool gCancelFlag;
