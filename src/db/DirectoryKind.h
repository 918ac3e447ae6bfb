#pragma once
// The directory kinds: the number of each kind with its table, key field and wording,
// in one place. The directory windows, the record card, the import and the delete
// checks all read a kind's facts from here and name kinds only through DirectoryKind.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A kind's number is what the stored files and the settings carry; 13 is not used. The
// type has no conversion from or to a number but the two below, so a kind written as a
// bare number (DirectoryTable(8), case 8:, kind < 8) does not compile.
enum class DirectoryKind : int {
    kKindNagr = 0,  // teaching load
    kKindSpecialities = 1,
    kKindGroups = 2,
    kKindTeachers = 3,
    kKindClassrooms = 4,
    kKindClassroomTypes = 5,
    kKindSubjects = 6,
    kKindChairs = 7,
    kKindHolidays = 8,
    kKindBanReasons = 9,
    kKindLessonTimes = 10,
    kKindUsers = 11,
    kKindLessonTypes = 12,
    kKindGroupTypes = 14,
    kKindStudents = 15,
    kKindProjects = 16,
    kKindStudyForms = 17,
    kKindLessons = 18,  // the lessons list: a window, no card, no import
};
using enum DirectoryKind;

// A kind's number, where it leaves the program (a settings key).
constexpr int KindNumber(DirectoryKind kind) { return static_cast<int>(kind); }
// The kind a number names; nullopt for a number that is no kind (13, <0, >18).
std::optional<DirectoryKind> KindFromNumber(int number);

// The last directory that has a title of its own in the titles list (the lessons list
// is named by its window alone).
constexpr DirectoryKind kLastTitledKind = kKindStudyForms;

struct DirectoryKindDef {
    DirectoryKind kind;
    const char* table;     // its table
    const char* key;       // the table's key field
    const char* title;     // the directory: menu item and window caption (college wording)
    const char* rowTitle;  // one row: the record card's caption (college wording); "" if none
};

// Every kind, in number order.
const QList<DirectoryKindDef>& DirectoryKindDefs();

// The description of a kind.
const DirectoryKindDef* FindDirectoryKind(DirectoryKind kind);

// A kind's table, key field, title and row title.
QString DirectoryTable(DirectoryKind kind);
QString DirectoryKeyField(DirectoryKind kind);
QString DirectoryKindTitle(DirectoryKind kind);
QString DirectoryRowTitle(DirectoryKind kind);

// The directory titles by number 0..kLastTitledKind, "" for the unused number.
QStringList DirectoryTitles();

// Filter types of the teaching-load window, kept in the Tag of its filter label: which
// of the load's fields its filter list chooses by.
enum NagrFilterType : int { kFilterTeacher = 0, kFilterGroup = 1, kFilterClassroom = 2 };
