#pragma once
// Files, folders and web pages handed to the desktop to open. The opener is `xdg-open`,
// which starts the program the desktop has for the file, or ends with a non-zero code
// when it cannot (3: "no method available", nothing opens such a file; 4: "action
// failed", the program it started failed). Some desktops keep it running as long as the
// viewer it started. The program waits for its end without blocking the windows and then
// says what failed, so that nothing fails silently; when the program ends first, the
// opener runs on by itself and nobody waits for it.

#include <QUrl>
#include <functional>

// Why a file, folder or page did not open.
enum class DesktopOpenFailure {
    NoOpener,      // nothing on the desktop opens it: no opener, or none for such a file
    OpenerFailed,  // the opener ran and could not open it
};

// Opens url; failed runs when it could not be opened. With `xdg-open` failed runs later,
// from the event loop, when the opener has ended, and never once the program is ending.
void OpenWithDesktop(const QUrl& url, std::function<void(DesktopOpenFailure)> failed);

// Tests put an opener of their own in place of the desktop's (true: opened; false: no
// opener for it); nullptr puts the real one back.
using DesktopOpener = std::function<bool(const QUrl& url)>;
void SetDesktopOpener(DesktopOpener opener);
