#pragma once
// Programs of the desktop the main window starts: the calculator, the mail program, and
// the file manager on the database's folder (through the desktop's opener,
// platform/DesktopOpen.h). Every start goes through one seam with an argument list, never
// a command line, so tests can see exactly what would run.

#include <QString>
#include <QStringList>
#include <functional>

struct StartError {
    int number = 0;
    QString description;
};

// Starts a program detached with its arguments; false (and err) when it cannot start.
using ProgramStarter =
    std::function<bool(const QString& program, const QStringList& args, StartError* err)>;

// Tests replace the real starter; nullptr puts the real one back.
void SetProgramStarter(ProgramStarter starter);

bool StartProgram(const QString& program, const QStringList& args, StartError* err = nullptr);

// The full path of the first of the programs found on PATH; empty when none is.
QString FindProgram(const QStringList& names);

// The calculators looked for, in order.
QStringList CalculatorPrograms();

// What the calculator command says when none of CalculatorPrograms() is installed.
QString CalculatorMissingText();
// "&Калькулятор": starts the first calculator found, or says that there is none.
void StartCalculator();

// "&Открыть расположение базы данных...": the path kept in "User"/"BD", then the folder
// of that file (the program folder when no file is kept) in the file manager
// (OpenWithDesktop); a message names the folder when it does not open, and says whether
// no file manager was found or the one found failed.
void OpenDatabaseLocation();
