#pragma once
// A journal's write swept from its grid: one cell acted on as the user does it, every
// statement of the write failing once in turn. The case's database is made once from
// the fixture's base copy; each run starts from a fresh copy of it.

#include <QString>
#include <functional>

struct JournalCellSweep {
    const char* name = "";
    // On the base copy, before the case's copy is made: the rows the case needs.
    std::function<void()> prepare = [] {};
    // The case's copy is open as gDatabase: the journal on the cell, the prompts scripted.
    std::function<void()> open;
    // The user's action.
    std::function<void()> act;
    // After a failing run: the user was told and the cell shows what is stored.
    std::function<bool()> told;
    // What the cell acted on shows now, as one text.
    std::function<QString()> cell;
    // The status line says what went wrong.
    std::function<bool()> statusSaysError;
    // After the undisturbed run: what it stored is what the case expects.
    std::function<void()> check = nullptr;
    // After each run: the prompts and the journal gone.
    std::function<void()> close;
    int maxRuns = 120;
};

// Copies a closed database file over another, private as the program keeps its files.
void CopyTestDatabase(const QString& from, const QString& to);
// Closes gDatabase, copies from over path and opens path exclusively as gDatabase.
void ReopenTestDatabase(const QString& path, const QString& from);
// Keeps the fixture's database (gDatabase, closed by this) as path + ".base".
QString KeepSweepBase();

// The sweep of op on the database at path (its base copy kept by KeepSweepBase). The
// undisturbed run, the first, must change the database (and as op.check expects); after
// a failing run that still stored the whole change the cell must show it, unless the
// status line says what went wrong.
void SweepJournalCell(const QString& path, const JournalCellSweep& op);
