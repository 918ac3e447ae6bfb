/*
 * Turns the filter a journal shows into a JournalChoice, has the document choice plan its print
 * with the shared period gPeriodStart..gPeriodEnd, then prints the plan's requests.
 */
#include "reports/JournalPrint.h"

#include "attendance/PosJournal.h"
#include "db/SharedState.h"
#include "grades/UspJournal.h"
#include "platform/Shell.h"
#include "reports/DocumentChoice.h"
#include "reports/frmHPrint.h"

namespace {

void run(const DocumentPlan& plan) {
    // A plan carrying a message is a refusal: the message goes to the status line and nothing is
    // printed.
    if (!plan.message.isEmpty()) {
        ShowStatus(plan.message);
        return;
    }
    PrintJournals(plan.requests);
}

}  // namespace

void PrintPosJournal(const PosJournalFilter& shown) {
    JournalChoice journal;
    journal.groupId = shown.groupId;
    journal.monthIndex = shown.monthIndex;
    journal.yearText = shown.yearText;
    journal.subjectId = shown.subjectId;
    run(PlanPosJournalPrint(journal, gPeriodStart, gPeriodEnd));
}

void PrintUspJournal(const UspPrintFilters& shown) {
    JournalChoice journal;
    journal.groupId = shown.groupId;
    journal.monthIndex = shown.month;
    journal.yearText = shown.yearText;
    journal.subjectId = shown.predId;
    // byStudyYear goes to the plan as it stands.
    run(PlanUspJournalPrint(journal, shown.byStudyYear, gPeriodStart, gPeriodEnd));
}
