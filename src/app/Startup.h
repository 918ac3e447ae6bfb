#pragma once
// The program's start: shared defaults, the splash, the program password, the
// working database and the main window. main() runs it and then the event loop.

#include <QString>

enum class StartupResult {
    MainWindowShown,   // the main window is up; the event loop runs the program now
    PasswordNotGiven,  // the password dialog was cancelled: the program ends
    SignInNotGiven,    // the sign-in was cancelled: the program ends
    DatabaseFailed,    // no working database: no main window, the program ends
    // The settings file cannot be read, and the user would not go on without it (or it
    // could not be set aside): the program ends, the file as it was.
    DamagedSettingsKept,
    // Something other than what the program keeps there stands under a name the start
    // cannot go on without (the settings file or its folder, the start lock): it is
    // named, left as it is, and the program ends.
    ProgramPlaceTaken,
};

// Runs the start-up. Returns when the main window is shown, or when the program is to
// end without it. Messages and dialogs go through the prompt layer.
StartupResult Main();

// The process's exit code for a start that did not reach the main window.
int ExitCodeOf(StartupResult result);

// The Windows folder; there is none on this platform, so the empty text.
QString GetWindowsDir();
