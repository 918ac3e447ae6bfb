#pragma once
// The program's command line: "--version" and "--help" answer in the terminal and end
// the program; anything else it does not know ends it with status 2. Every such answer
// comes before the program looks for a display, so it works from any terminal. Qt's own
// options (-platform, -style…) are set aside for QApplication, which takes them.

#include <QString>
#include <QStringList>

struct CommandLineAnswer {
    bool run = true;   // go on and start the program
    int exitCode = 0;  // when not run: 0 after --help/--version, 2 after a wrong argument
    QString output;    // what goes to the terminal: standard output for 0, errors for 2
};

// The arguments (without the program's name) less the options QApplication takes for
// itself, with their values: what is left is the program's to read.
QStringList WithoutQtOptions(const QStringList& arguments);

// Reads the arguments without the program's name.
CommandLineAnswer ReadCommandLine(const QStringList& arguments);
