#pragma once
// The program's command line: "--version" and "--help" answer in the terminal and end
// the program; anything else it does not know ends it with status 2. Every such answer
// comes before the program looks for a display, so it works from any terminal. Qt's own
// options (-platform, -style…) are set aside for QApplication, which takes them.

#include <QString>
#include <QStringList>

// The program's exit codes besides 0 (1, the database could not be opened, is Startup's).
constexpr int kExitWrongArgument = 2;
constexpr int kExitNoDisplay = 3;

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

// What the program says in the terminal, and ends with kExitNoDisplay, when Qt cannot
// open its windows. qtMessages: what Qt said meanwhile; unless it says that no display
// answered, the cause is something else (a library or plugin missing), and Qt's text
// follows.
QString NoDisplayText(const QStringList& qtMessages);
