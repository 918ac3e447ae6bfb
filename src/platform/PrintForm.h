#pragma once
// The last step of every printed form: the user chooses between the print preview
// (from which it prints) and a PDF file in the "Документы" folder.

#include <QString>

class QTextDocument;
class QWidget;

// Asks "preview or PDF?"; Yes shows the preview, No asks for a file name (proposing
// `title`.pdf) and saves the document there, Cancel does nothing. A saved file is
// reported in the status line, a failure in a message. A wide form goes on landscape
// pages.
void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent,
                     bool landscape = false);
