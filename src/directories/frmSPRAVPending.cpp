// Directory commands whose work is still to come. Each definition moves to the file
// of its command when that is built, and CommandBuilt then lists its key, so that
// its button is enabled. Until then the buttons stay disabled and the keys that
// reach these commands do nothing.

#include <QString>
#include <QStringList>

#include "directories/frmSPRAV.h"

bool frmSPRAV::CommandBuilt(const QString& key) {
    // The analysis, the lessons journal, the individual timetable and "keyPlac" have no
    // command.
    static const QStringList built = {"keyAdd",    "keyEdit",     "keyCopy",   "keyDel",
                                      "keyCopyTo", "keyNagrLock", "keyAllDay", "keyImp"};
    return built.contains(key);
}
