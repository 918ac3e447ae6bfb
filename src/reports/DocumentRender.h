#pragma once
// How a built document is shown and named: one HTML form for the print preview and the
// PDF, one file name for every saved copy.

#include <QString>

class QTextDocument;
struct Document;
struct DocumentLayout;
struct DocumentTable;
struct TablePart;

// The document as HTML for a QTextDocument, laid out as `layout` says: each page with
// the institution, the title, its heading lines, the table and the lines under it;
// pages after the first begin a new sheet of paper, and so does each part of a table
// split by its columns. A table's caption row is repeated on every sheet it runs over.
QString DocumentHtml(const Document& document, const DocumentLayout& layout);
// The same, laid out for the printer's paper.
QString DocumentHtml(const Document& document);
// One part of a table as HTML, its columns as wide as the part says; its caption row
// heads every sheet it runs over.
QString DocumentTableHtml(const DocumentTable& table, const TablePart& part);

// Fills `form` with the document laid out for the printer's paper; true when the
// printer is to take landscape pages.
bool FillDocumentForm(QTextDocument& form, const Document& document);

// The name of a saved copy without its extension: the title, the group, the month or
// period and the subject of a statement of one subject, without the characters a file
// system refuses, and short enough that with its extension it fits the 255 bytes a file
// system gives a name (cut between two characters, never inside one).
constexpr int kDocumentFileNameBytes = 255 - 5;  // ".xlsx"
QString DocumentFileName(const Document& document);
