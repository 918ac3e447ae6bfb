#pragma once
// The last step of every printed form: the user chooses between the print preview
// (from which it prints) and a PDF file in the "Документы" folder.

#include <QString>
#include <functional>

class QTextDocument;
class QWidget;

// Asks "preview or PDF?"; Yes shows the preview, No asks for a file name (proposing
// `title`.pdf) and saves the document there, Cancel does nothing. A saved file is
// reported in the status line, a failure in a message. A wide form goes on landscape
// pages.
void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent,
                     bool landscape = false);

// One more command of a form's preview, on the preview's toolbar (a form that can
// also be saved in another format).
struct PrintFormAction {
    QString text;
    std::function<void()> run;
};
void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent, bool landscape,
                     const PrintFormAction& extra);

// The same for a form made only once the user has answered the question: a Cancel
// makes none. `make` fills the form and tells whether it goes on landscape pages.
void OutputPrintForm(const std::function<bool(QTextDocument&)>& make, const QString& title,
                     QWidget* parent, const PrintFormAction& extra);
