#pragma once
// How a built document is shown and named: one HTML form for the print preview and the
// PDF, one file name for every saved copy.

#include <QString>

struct Document;

// The document as HTML for a QTextDocument: each page with the institution, the title,
// its heading lines, the table and the lines under it; pages after the first begin a
// new sheet of paper.
QString DocumentHtml(const Document& document);

// The name of a saved copy without its extension: the title, the group, the month or
// period and the subject of a statement of one subject, without the characters a file
// system refuses.
QString DocumentFileName(const Document& document);
