#pragma once
// The program's command line: "--version" and "--help" answer in the terminal and end
// the program; anything else it does not know ends it with status 2 before a window
// opens. Qt's own options (-platform, -style…) are taken by QApplication first.

#include <QString>
#include <QStringList>

struct CommandLineAnswer {
    bool run = true;   // go on and start the program
    int exitCode = 0;  // when not run: 0 after --help/--version, 2 after a wrong argument
    QString output;    // what goes to the terminal: standard output for 0, errors for 2
};

// True when the arguments (without the program's name) ask only for help or the version,
// which are answered before the program makes its application object.
bool AsksHelpOrVersion(const QStringList& arguments);

// Reads the arguments without the program's name.
CommandLineAnswer ReadCommandLine(const QStringList& arguments);
