/*
 * Fills Qt's print dialog as a user does: it finds the printer list, the file name box and the
 * button row by their object names, picks the PDF file printer, and types the target.
 */
#include "support/PrintToFile.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>

QDialogButtonBox* ChoosePrintToFile(QDialog* dialog, const QString& target) {
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // The entry is looked up by Qt's translated text, so it is still found when a translation is
    // loaded.
    const int pdf =
        printers
            ? printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"))
            : -1;
    if (!file || !buttons || pdf < 0) {
        ADD_FAILURE() << "not Qt's print dialog with its PDF file printer";
        return nullptr;
    }
    printers->setCurrentIndex(pdf);
    file->setText(target);
    return buttons;
}
