#pragma once
// A small college whose documents are counted by hand: group "П-11" with three
// students and an expelled one, two subjects with lessons (schedule option on), two
// teachers by the teaching load, absences, lesson, monthly and final grades of
// September 2023; group "П-21" of the same speciality and "Э-11" of another for the
// summary report. The study period is 01.09.2023 - 30.06.2024.

#include <QDate>

// Opens the fixture as gDatabase and sets the options the documents read.
void OpenDocumentFixture();

inline constexpr int kFixtureGroup = 1;  // "П-11"
inline constexpr int kMaths = 1;         // "Математика"
inline constexpr int kPhysics = 2;       // "Физика"
inline const QDate kStudyStart(2023, 9, 1);
inline const QDate kStudyEnd(2024, 6, 30);
