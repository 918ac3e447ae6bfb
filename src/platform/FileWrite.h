#pragma once
// Saving a file so that nothing is lost on the way: the new content goes into a
// temporary file beside the target, open to its owner only, and takes the target's name
// in one rename once it is complete and on disk. A failure or a kill at any moment then
// leaves the earlier file whole or the new one whole, never a mix and never nothing.
// And why a write failed, in Russian, for the messages.
//
// Qt Core and the system only: the workbook writer, a program of its own, shares it.

#include <QString>

// The temporary a file is written under before it takes its name: "<target>.part".
QString PartFileOf(const QString& target);

// Makes path a new, empty file open to its owner only (0600); a link or any other file
// already there is refused, never followed. Returns the open descriptor (write only),
// or -1 with errno set.
int CreatePrivateFileAt(const QString& path);

// Moves the complete file at temporary over target in one step once its content is on
// disk: the target is then the new file, or (on a failure) still the earlier one.
// Returns 0, or the errno of the step that failed; the temporary is left to the caller.
int ReplaceFileWith(const QString& temporary, const QString& target);

// Why the file at path could not be written, from the system's error number, in Russian
// and in lower case: "нет прав на запись в папку …", "на диске нет свободного места"...
QString FileWriteErrorText(int error, const QString& path);

// The message of a save that failed: "Не удалось сохранить файл <path>: <reason>."
QString SaveFailureText(const QString& path, const QString& reason);
