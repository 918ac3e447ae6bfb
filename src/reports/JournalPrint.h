#pragma once
// The print command of the journals: the statement of what the journal shows, asked
// for at once. A journal without the group (or subject) a statement needs gets the
// refusal in the status line and prints nothing.

struct PosJournalFilter;
struct UspPrintFilters;

// "Ведомость посещаемости за месяц" of the attendance journal's group, month, year and
// subject ("Все дисциплины": every subject).
void PrintPosJournal(const PosJournalFilter& shown);
// With "Итоговые" shown "Ведомость успеваемости по предметам" of the final grades,
// otherwise "Ведомость успеваемости за месяц" of the subject shown.
void PrintUspJournal(const UspPrintFilters& shown);
