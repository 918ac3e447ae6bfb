#pragma once
// Qt's print dialog filled as a user who prints to a file fills it.

#include <QString>

class QDialog;
class QDialogButtonBox;

// Chooses the PDF file printer and types target as the file's name; returns the dialog's
// button row (its OK prints), or nullptr with the test failed when the dialog lacks one
// of them.
QDialogButtonBox* ChoosePrintToFile(QDialog* dialog, const QString& target);
