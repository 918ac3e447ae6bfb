#pragma once
// Program-wide state: the open database, the wording and the options in effect, and
// what one window leaves for another that it does not call. Each variable names who
// writes it and who reads it. A window hands a dialog it calls what it needs as a
// request and gets the answer back as a result (record_editor/RecordCard.h), never
// through here.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "db/DirectoryKind.h"
#include "platform/Database.h"

// ---- the working database ----

// The working database, held exclusively for the whole run. Written by start-up, the
// file commands (app/DatabaseCommands) and CreateNewDatabase; read everywhere.
extern std::unique_ptr<Database> gDatabase;
// A working database is open and signed in to. Written by start-up and the file
// commands; read by the main window (which commands it offers).
extern bool gDbReady;

// The directory kind handed to the directory window, directory import dialog or lessons
// import window made next: written by LoadNewSpr (the menu commands), by a directory
// window before its import and by ShowLessonsImport; read by those windows as they are
// made and by the import dialog as it loads.
extern DirectoryKind gSprKind;
// The group the students window hands to the import dialog it opens (the group the
// imported students go to).
extern QString gSprGroupName;

// Saved and deleted journal and directory rows, back to 0 above 30000. Written through
// BumpChangeCounter by the journals, the card and the directory deletes; read by the
// attendance journal (with the options, whether a saved option rebuilds it) and the
// rating window, which rebuilds when it comes to the front after it moved.
extern int gChangeCounter;
// Imports that stored rows, back to 0 above 30000: the change counter leaves them out.
// Written through BumpImportCounter by the directory import and the lessons import;
// read by the rating window, which rebuilds when it comes to the front after it moved.
extern int gImportCounter;

// ---- wording and defaults, set at start-up ----

// 1 = school wording. Written by start-up; read by every window's wording
// (db/SchoolTerms).
extern int gSchoolMode;
// Subgroups offered per group. Written by start-up; read by the subgroup lists
// (db/ListFill) and the teaching-load copy.
extern int gSubgroupCount;
// The assistant's start page. Written by start-up; read by the main window and the
// assistant window (services/frmBrowser).
extern QString gAssistantPage;
// One-letter wording abbreviations: [wording 0 college / 1 school][0 teacher, 1 group,
// 2 classroom]. Written by SetWordingTables at start-up; read by the directory window.
extern QString gTermAbbr[2][3];
// Colours of linked teaching-load rows, as 0x00BBGGRR numbers (blue in the high byte).
// Written by SetWordingTables at start-up; read by the teaching-load list.
extern QList<long> gColorTable;

// ---- the options in effect that the journals, documents and cards read ----
// Written by db/Options (ApplyOptions: start-up, the main window on a database change,
// the options dialog); the study period also by the main window on its own. The rest
// of the options in effect is CurrentOptions() (db/Options.h).

extern int gHoursPerLesson;  // 1 or 2
extern bool gUseSchedule;
extern bool gAutoSave;
extern bool gAskWorkDate;
extern QDate gWorkDate;
extern QDate gPeriodStart;
extern QDate gPeriodEnd;

// The wording abbreviations and the colours of linked loads, as every run starts with.
void SetWordingTables();

// Counts a saved or deleted directory row.
void BumpChangeCounter();
// Counts an import that stored rows.
void BumpImportCounter();

// Everything above back to how start-up leaves it before a database is opened: no
// database, the college wording with its tables, nothing counted, the default options
// (the rest of the options in effect, db/Options, included).
void ResetSharedState();
