#pragma once
// A small college whose documents are counted by hand: group "П-11" with three
// students and an expelled one, two subjects with lessons (schedule option on), two
// teachers by the teaching load, absences, lesson, monthly and final grades of
// September 2023; group "П-21" of the same speciality and "Э-11" of another for the
// summary report. The study period is 01.09.2023 - 30.06.2024.

#include <QDate>
#include <QString>
#include <QStringList>

#include "reports/Documents.h"

// Opens the fixture as gDatabase and sets the options the documents read.
void OpenDocumentFixture();

inline constexpr int kFixtureGroup = 1;  // "П-11"
inline constexpr int kMaths = 1;         // "Математика"
inline constexpr int kPhysics = 2;       // "Физика"
inline const QDate kStudyStart(2023, 9, 1);
inline const QDate kStudyEnd(2024, 6, 30);

// A request of the fixture's group "П-11" for September 2023 and the study period.
DocumentRequest FixtureRequest(DocumentKind kind, int subject = -1);

// The document of the request as its reader sees it: saved as a PDF through the
// program's own print command ("Нет" to the preview, then the file name), read back
// with `pdftotext -layout`. Empty (and a failure) when it could not be made.
QString PrintedDocumentText(const DocumentRequest& request);

// The words after `name` on each printed line holding it, in print order.
QList<QStringList> PrintedLines(const QString& text, const QString& name);

// A printed share or average ("66,7", "3,83") against its exact value, within the
// rounding of the decimals it shows.
void ExpectPrintedFigure(const QString& printed, double exact, const QString& what);
