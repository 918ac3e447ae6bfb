#pragma once
// When memory runs short in an import: an allocation that fails while a source is read,
// while a window's list is built from it, while its rows are checked or while they are
// written ends that import with one message, and nothing is written (each import
// writes in one transaction, which the failure rolls back). The windows catch the
// failure around each of these stages; no failure crosses an event handler.

#include <QString>

enum class ImportStage { Reading, Lists, Check, Merge };

// Marks a point where a stage allocates as it goes (a row read, listed, checked or
// written). It throws std::bad_alloc only where a test asked for a failure.
void ImportAllocates(ImportStage stage);

// The room a window's list of `rows` rows of `columns` texts takes (the texts built for
// its rows and the items that show them), asked for and given back before the first row
// is built: the containers' and the widgets' own code does not survive an allocation that
// fails, so a shortage is met here, as std::bad_alloc.
void MakeRoomForList(qint64 rows, int columns);
// The bytes MakeRoomForList asks for.
qint64 ListRoomBytes(qint64 rows, int columns);

// Tests: the nth point of the stage passed from now on fails as an allocation that
// finds no memory; 0 asks for none.
void FailImportAllocation(ImportStage stage, int nth = 1);

inline const QString kImportOutOfMemory =
    QStringLiteral("Недостаточно памяти для импорта, данные не импортированы.");
