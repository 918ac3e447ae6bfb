#pragma once
// What the other windows may ask of the attendance journal without its window header:
// open it, run the main window's Action-menu commands on it, and take what its print
// command prints.

#include <QString>
#include <QtGlobal>

class QWidget;
class frmHPos;

// What the print command takes from the journal.
struct PosJournalFilter {
    qint64 groupId = 0;    // the chosen group's key, 0 without one
    int monthIndex = -1;   // position of the month, 0 = January
    QString yearText;      // the whole year text
    qint64 subjectId = 0;  // 0 for "Все дисциплины"
};

// Shows the one attendance journal as a child of the main window and brings it to the
// front; the first call creates it.
frmHPos* ShowPosJournal();
// The journal while it is open; nullptr otherwise.
frmHPos* ThePosJournal();

// The Action-menu commands on the open journal (none open: nothing happens): mark the
// chosen cells, make the chosen absences excused or not, delete the chosen absence.
void PosJournalMark();
void PosJournalSetExcused(bool excused);
void PosJournalDeleteAbsence();
// What the print command prints of a journal window; an empty filter for another window.
PosJournalFilter PosJournalPrintFilter(QWidget* journal);
