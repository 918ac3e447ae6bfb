#pragma once
// A statement saved as an .xlsx workbook, which offices edit: numbers stored as
// numbers, the date made as a date, the caption row frozen, the columns fitted.

#include <QString>

struct Document;

// Writes the first page of the document to path. False with a reason when the file
// cannot be written; a file left half-written is removed.
bool WriteDocumentXlsx(const Document& document, const QString& path, QString* error);

// Saves the document into the "Документы" folder under its file name; an existing file
// is replaced only when the user says so ("Нет" is the default). The saved file is
// reported in the status line, a failure in a message. Returns the path written, or
// an empty text.
QString SaveDocumentSpreadsheet(const Document& document);
