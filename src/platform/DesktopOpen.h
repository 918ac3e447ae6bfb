#pragma once
// Files, folders and web pages handed to the desktop to open. The opener is `xdg-open`,
// which starts the program the desktop has for the file, or ends with a non-zero code
// when it has none (3: "no method available"). The program waits for its end without
// blocking the windows and then says what failed, so that nothing fails silently.

#include <QUrl>
#include <functional>

// Opens url; failed runs when it could not be opened: no opener, an opener that does not
// start, or one that ends with a non-zero code. With `xdg-open` failed runs later, from
// the event loop, when the opener has ended.
void OpenWithDesktop(const QUrl& url, std::function<void()> failed);

// Tests put an opener of their own in place of the desktop's (true: opened); nullptr puts
// the real one back.
using DesktopOpener = std::function<bool(const QUrl& url)>;
void SetDesktopOpener(DesktopOpener opener);
