#pragma once
// What the other windows may ask of the grades journal without its window header: open
// it, run the main window's grade commands on it, and take what its print command
// prints.

#include <QString>
#include <QtGlobal>

class QWidget;
class frmHUsp;

// What the print command takes from the journal.
struct UspPrintFilters {
    bool byStudyYear = false;  // "Итоговые": the statement by subjects
    qint64 groupId = 0;
    int month = -1;  // position of the month list, 0 = January
    QString yearText;
    qint64 predId = 0;
};

// The one grades journal while it is open; nullptr otherwise.
frmHUsp* FindUspJournal();
// Shows the grades journal as a child of the main window (opening it the first time)
// and brings it to the front.
frmHUsp* ShowUspJournal();

// The main window's grade commands on the open journal (none open: nothing happens):
// enter a grade by its code in the chosen cells, delete the chosen grades.
void UspJournalEnterGrade(int code);
void UspJournalDeleteGrade();
// What the print command prints of a journal window; empty filters for another window.
UspPrintFilters UspJournalPrintFilters(QWidget* journal);
