#pragma once
// How the user hears of a read of the working database that failed on the file itself
// (a damaged page, an I/O error): every list and grid shows what it could read, and
// the database's own message goes to the status line and, once per turn of the event
// loop however many queries failed in it, into a message box that names the full check.

#include <QString>

// From here on, read failures of the working database (gDatabase) are told.
void ReportReadErrorsOfWorkingDatabase();
// Tests: nobody is told any more.
void StopReportingReadErrors();

// The text the user gets for a failed read; errorText is the engine's number and
// message ("3049 Файл базы данных поврежден.").
QString ReadErrorText(const QString& errorText);

// For its scope, read failures are reported by the caller itself (the full check,
// which tells what it found in its own words).
class ReadErrorsReportedHere {
public:
    ReadErrorsReportedHere();
    ~ReadErrorsReportedHere();
    ReadErrorsReportedHere(const ReadErrorsReportedHere&) = delete;
    ReadErrorsReportedHere& operator=(const ReadErrorsReportedHere&) = delete;
};
