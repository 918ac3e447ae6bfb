#pragma once
// A statement saved as an .xlsx workbook, which offices edit: numbers stored as
// numbers, the date made as a date, the caption row frozen, the columns fitted.

#include <QString>

struct Document;

// Writes the first page of the document to path, replacing an earlier file only with a
// whole new one. False with the reason in Russian (to follow "Не удалось сохранить
// файл …: ") when the file cannot be written; an earlier file is then as it was.
bool WriteDocumentXlsx(const Document& document, const QString& path, QString* error);

// Asks for the file name in the save dialog, proposing the document's file name in the
// "Документы" folder (the dialog asks before it lets an existing file be replaced), and
// saves the document there. The saved file is reported in the status line, a failure in
// a message that says why. Returns the path written, or an empty text.
QString SaveDocumentSpreadsheet(const Document& document);
