#pragma once
// The codes of the lists FillList fills (db/ListFill.h): what a drop-down list or list
// box of a journal, directory window, record card or chooser offers. The record card
// keeps a list field's code with the field. The type has no conversion from a number,
// so a list code written as a bare number (FillList(combo, 8)) does not compile.

enum class ListCode : int {
    kListTeachers = 0,
    kListGroups = 1,
    kListClassrooms = 2,  // "101  note"
    kListClassroomTypes = 3,
    kListSpecialitiesShort = 4,
    kListChairs = 5,
    kListMonths = 6,                // fixed
    kListSpecialitiesCodeName = 7,  // "code  name"
    kListSubjects = 8,
    kListSpecialitiesByCode = 9,
    kListSubgroups = 10,  // fixed, 0..gSubgroupCount
    // 11..15 fill nothing
    kListRoles = 16,  // fixed
    kListLessonTypes = 17,
    kListGroupTypes = 18,
    kListSexes = 19,  // fixed
    kListProjects = 20,
    kListStudyForms = 21,
    kListStudentsNotExpelled = 22,
    kListGradingScale = 23,
    kListPassed = 24,  // fixed: "прошел"/"прошла"/"не предусмотрены"
    kListEducationDocuments = 25,  // fixed
    kListEducationForms = 26,      // fixed
    kListOneToFour = 27,           // fixed: "1".."4"
};
using enum ListCode;

// A code's number, where a table is indexed by it.
constexpr int ListNumber(ListCode code) { return static_cast<int>(code); }

// The last code that has a query of its own.
constexpr ListCode kLastQueryListCode = kListGradingScale;
