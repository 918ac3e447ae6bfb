#pragma once
// Program-wide state shared by every window: the open database and the options
// read from the settings record.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/Database.h"

// The open working database, held exclusively for the whole run.
extern std::unique_ptr<Database> gDatabase;
// The settings record RASP, opened after the database is ready.
extern std::unique_ptr<Recordset> gRaspRs;

// Directory titles by kind 0..17, set by every CreateOrCheckDatabase call.
extern QStringList gSprTitles;

// The directory kind the next directory window, directory import or lessons import
// opens with: the menu commands and the directory window set it before they open one.
extern int gSprKind;
// The group the students window hands to the import dialog.
extern QString gSprGroupName;
// Saved and deleted directory rows; back to 0 above 30000.
extern int gChangeCounter;

// Wording and defaults set at start-up.
extern int gSchoolMode;     // 1 = school wording
extern int gSubgroupCount;  // subgroups offered per group
extern QString gAssistantPage;
extern bool gDbReady;
extern QStringList gMonthNames;  // "Январь" .. "Декабрь"
// One-letter wording abbreviations: [wording 0 college / 1 school][0 teacher, 1 group,
// 2 classroom].
extern QString gTermAbbr[2][3];
// Colours of linked teaching-load rows, as 0x00BBGGRR numbers (blue in the high byte).
extern QList<long> gColorTable;
// The main window's caption.
extern QString gMainCaption;
extern QStringList gGradeNames;  // captions of grade codes 5, 4, 3, 2, 1

// Options read from the settings record.
extern int gHoursPerLesson;  // 1 or 2
extern bool gUseSchedule;
extern bool gAutoSave;
extern bool gAskWorkDate;
extern QDate gWorkDate;
extern QDate gPeriodStart;
extern QDate gPeriodEnd;
extern QString gInstName;
extern QString gInstAddress;
extern QString gHeadPosition;
extern QString gHeadName;
extern QString gRespPosition;
extern QString gRespName;
extern bool gHeadSign;
extern bool gRespSign;

extern bool gSetPasswordMode;
extern QString gDbPath;
extern QString gArchiveFile;
extern QString gProgCode;    // the program code the update service knows; set at start-up
extern bool gUpdateBusy;     // an update request runs
extern QString gUpdateNews;  // the update news shown by the update window

// The wording abbreviations and the colours of linked loads, as every run starts with.
void SetWordingTables();

// Counts a saved or deleted directory row.
void BumpChangeCounter();
