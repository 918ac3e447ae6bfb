#include "db/SharedState.h"

#include "db/DirectoryKind.h"

std::unique_ptr<Database> gDatabase;
std::unique_ptr<Recordset> gRaspRs;
QStringList gSprTitles;

int gSprKind = kKindNagr;
QString gSprGroupName;
int gChangeCounter = 0;

int gSchoolMode = 0;
int gSubgroupCount = 9;
QString gAssistantPage;
bool gDbReady = false;
QStringList gMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                           "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
QString gTermAbbr[2][3];
QList<long> gColorTable;
QString gMainCaption;
QStringList gGradeNames = {"5 (отлично)", "4 (хорошо)", "3 (удовлетворительно)",
                           "2 (неудовлетворительно)", "Зачет"};

int gHoursPerLesson = 2;
bool gUseSchedule = false;
bool gAutoSave = false;
bool gAskWorkDate = false;
QDate gWorkDate;
QDate gPeriodStart;
QDate gPeriodEnd;
QString gInstName;
QString gInstAddress;
QString gHeadPosition;
QString gHeadName;
QString gRespPosition;
QString gRespName;
bool gHeadSign = false;
bool gRespSign = false;

bool gSetPasswordMode = false;
QString gDbPath;
QString gArchiveFile;
QString gProgCode;
bool gUpdateBusy = false;
QString gUpdateNews;

void BumpChangeCounter() {
    ++gChangeCounter;
    if (gChangeCounter > 30000) gChangeCounter = 0;
}

void SetWordingTables() {
    const char* const abbr[2][3] = {{"П", "Г", "А"}, {"У", "К", "А"}};
    for (int wording = 0; wording < 2; ++wording)
        for (int noun = 0; noun < 3; ++noun)
            gTermAbbr[wording][noun] = QString::fromUtf8(abbr[wording][noun]);
    gColorTable = {0xFF0000, 0x008200, 0xCE009C, 0x000084, 0x31CF00, 0x0065FF, 0x9C00CE, 0xAACC00};
}
