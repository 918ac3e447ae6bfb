#pragma once
// The college-size database of the benchmarks, generated small for the tests.

#include "CollegeGenerator.h"

inline CollegeSize SmallCollege() {
    CollegeSize s;
    s.departments = 2;
    s.groups = 3;  // an odd number: the last group has no partner to link with
    s.studentsPerGroup = 8;
    s.teachers = 6;
    s.subjects = 24;
    s.studyYears = 1;
    s.lessonsPerDay = 2;
    s.absences = 3000;
    s.grades = 4000;
    return s;
}
