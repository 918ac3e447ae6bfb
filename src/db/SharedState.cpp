/*
 * Defines the program-wide variables with the values they hold before start-up changes them, and
 * the few functions that change several of them as a unit. The two counters wrap, SetWordingTables
 * fills the abbreviation and colour tables, and ResetSharedState drops the database and puts the
 * values back.
 */
#include "db/SharedState.h"

#include "db/DirectoryKind.h"
#include "db/Options.h"

std::unique_ptr<Database> gDatabase;
bool gDbReady = false;

DirectoryKind gSprKind = kKindNagr;
QString gSprGroupName;
int gChangeCounter = 0;
int gImportCounter = 0;

int gSchoolMode = 0;
int gSubgroupCount = 9;
QString gAssistantPage;
QString gTermAbbr[2][3];
QList<long> gColorTable;

int gHoursPerLesson = 2;
bool gUseSchedule = false;
bool gAutoSave = false;
bool gAskWorkDate = false;
QDate gWorkDate;
QDate gPeriodStart;
QDate gPeriodEnd;

void BumpChangeCounter() {
    ++gChangeCounter;
    // The counter stays within 0 to 30000: the 30001st bump gives 0.
    if (gChangeCounter > 30000) gChangeCounter = 0;
}

void BumpImportCounter() {
    ++gImportCounter;
    if (gImportCounter > 30000) gImportCounter = 0;
}

void SetWordingTables() {
    const char* const abbr[2][3] = {{"П", "Г", "А"}, {"У", "К", "А"}};
    for (int wording = 0; wording < 2; ++wording)
        for (int noun = 0; noun < 3; ++noun)
            gTermAbbr[wording][noun] = QString::fromUtf8(abbr[wording][noun]);
    gColorTable = {0xFF0000, 0x008200, 0xCE009C, 0x000084, 0x31CF00, 0x0065FF, 0x9C00CE, 0xAACC00};
}

void ResetSharedState() {
    gDatabase.reset();
    gDbReady = false;
    gSprKind = kKindNagr;
    gSprGroupName.clear();
    gChangeCounter = 0;
    gImportCounter = 0;
    gSchoolMode = 0;
    gSubgroupCount = 9;
    gAssistantPage.clear();
    // The tables are refilled here, and ApplyOptions then restores the options in effect.
    SetWordingTables();
    ApplyOptions(Options{}, true);
}
