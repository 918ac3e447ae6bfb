#pragma once
// The change log: "logger" in the program folder, one entry per call, rotated into
// "logger_backup" when it grows too big. Nothing here ever reports a failure.

#include <QString>
#include <QtGlobal>

// Appends "<dd.MM.yyyy> (<HH:mm:ss>): <text>" followed by "\n\r\n" (UTF-8). When the
// log is then bigger than the size limit it replaces "logger_backup" and is removed,
// so the next entry starts a new log. A log or backup that cannot be written leaves
// things as they are and the caller goes on. Safe to call from several threads.
void WriteLog(const QString& text);

// The largest log that is kept: 15 MB to two decimals (15,733,882 bytes).
constexpr qint64 kLogSizeLimit = 15 * 1048576LL + 5242;
// Tests lower the limit; 0 or less restores kLogSizeLimit.
void SetLogSizeLimit(qint64 bytes);
