#pragma once
// Small helpers for the tests of the directory commands (delete, copy, link, print):
// rows put straight into the database, the filter of a window, selections and the
// prompts a command showed.

#include <QList>
#include <QString>
#include <QVariantList>

#include "directories/DirectoryFixture.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"

class QTreeWidget;
class frmSPRAV;

// A new teacher sorted first among the teachers, so that a teaching-load window opened
// afterwards shows his loads.
qint64 AddTeacher(const QString& name = QStringLiteral("Ааронов А.А."));
// A load of the teacher; the other fields as given (hours 36, the autumn term).
qint64 AddLoad(qint64 teacher, qint64 group, qint64 subject, qint64 link = 0, int hours = 36);

// Chooses the filter entry with that key (teacher, group), which rebuilds the list.
void ChooseFilter(frmSPRAV* w, qint64 key);
// Makes exactly the rows with these keys selected (the first one current).
void SelectKeys(frmSPRAV* w, QTreeWidget* list, const QList<qint64>& keys);

// The prompts of a script that are message boxes, their texts in order.
QStringList MessageTexts(const PromptScript& script);
