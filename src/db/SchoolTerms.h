#pragma once
// The wording switch: windows pass captions, column titles and messages written in
// the college wording through here, and get the school wording back while
// gSchoolMode is not 0 ("преподаватель" → "учитель", "группа" → "класс", ...).

#include <QString>
#include <QStringList>

// Returns text in the current wording. Unchanged while gSchoolMode is 0, and for an
// empty or all-blank text.
// The word pairs are tried in their fixed order, each matched as a substring without
// regard to case. The first `skip` matching pairs are passed over; the next one
// replaces every occurrence of its college word. A replacement gets an upper-case
// first letter when the first occurrence found begins with one. all == 0 stops after
// that replacement; any other value goes on with every later pair.
QString ApplySchoolTerms(const QString& text, int all = 0, int skip = 0);

// ApplySchoolTerms(element, all, 0) for every element; a null element gives "".
QStringList ApplySchoolTermsArray(const QStringList& texts, int all = 0);

// The month's name, "Январь" for 1 .. "Декабрь" for 12; empty for any other number.
QString MonthName(int month);
