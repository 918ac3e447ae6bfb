#include "platform/PrintForm.h"

#include <errno.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStorageInfo>
#include <QTextDocument>
#include <QToolBar>

#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

// The printer engine tells no reason of a failed write; a full disk is the usual one.
QString incompleteWriteText(const QString& path) {
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
        return FileWriteErrorText(ENOSPC, path);
    return QStringLiteral("при записи на диск произошла ошибка");
}

// Prints the document with printer, which writes a PDF file, into the file at path:
// written beside its place and renamed into it whole, so that an earlier file of that
// name (or the file a link of that name leads to) stays as it was until then, whatever
// happens to the save. Says in the status line whether the file was saved, and why not
// in a message.
bool printToPdfFile(QTextDocument& document, QPrinter& printer, const QString& path) {
    const QString target = SaveTargetOf(path);
    TemporaryFile part(target);
    QString reason;
    if (!part.create()) {
        reason = FileWriteErrorText(part.error(), path);
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part.path());
        document.print(&printer);
        printer.setOutputFileName(path);
        if (printer.printerState() == QPrinter::Error || !PdfFileWhole(part.path()))
            reason = incompleteWriteText(part.path());
        else if (!part.renameTo(target))
            reason = FileWriteErrorText(part.error(), path);
    }
    if (!reason.isEmpty()) {
        ShowStatus(QStringLiteral("Печатная форма не сохранена: ") + path);
        MsgBox(SaveFailureText(path, reason), vbExclamation);
        return false;
    }
    ShowStatus(QStringLiteral("Печатная форма сохранена: ") + path);
    return true;
}

// Where the PDF files of the printed forms go first.
QString documentsFolder() { return ProgramPlacePath(ProgramPlace::Documents); }

// The PDF file a save writes under a name typed without its extension.
QString withPdfSuffix(const QString& path) {
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
               ? path
               : path + QStringLiteral(".pdf");
}

// Whether a save may write the PDF file at path: where no save may write it (the working
// database, a read-only disk…) it is refused with the reason, which goes into the status
// line too where status says so.
bool mayPrintInto(const QString& path, bool status) {
    if (const int refusal = SaveTargetRefusalAt(path)) {
        if (status) ShowStatus(QStringLiteral("Печатная форма не сохранена: ") + path);
        MsgBox(SaveFailureText(path, FileWriteErrorText(refusal, path)), vbExclamation);
        return false;
    }
    return true;
}

// Qt's print dialog, to see that the file it is to print to can be written, opens it
// before it closes: through a link to no file it makes an empty file there and then
// removes the link, on a FIFO it waits for a reader that never comes. Its OK asks ours
// instead and lets Qt's own check run past the file (it looks only at a file name it
// may edit). The file is the one the PDF save would write: a name without a folder goes
// into "Документы", one without its extension gets it; it is handed to the printer so.
// A name refused, or not to be replaced, leaves the dialog open for another.
void checkPrintFileOurselves(QPrintDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!buttons || !file) return;
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, file] {
        const bool toFile = file->isEnabled() && !file->text().isEmpty();
        if (toFile) {
            QString path = file->text();
            if (QDir::isRelativePath(path)) path = JoinPath(documentsFolder(), path);
            path = withPdfSuffix(path);
            if (!mayPrintInto(path, false) || !ConfirmReplace(path)) return;
            file->setText(path);
            file->setEnabled(false);
        }
        if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields")) dialog.accept();
        if (toFile) file->setEnabled(true);
    });
}

// The preview's print command: the print dialog through the prompt layer, then the
// document on the printer chosen. A printer that writes a file (the PDF file printer,
// the only one where the system has none) writes it as the save does, never over the
// earlier file in place; a failed write keeps the preview open. The file proposed is the
// one the PDF save proposes: the form's title in "Документы".
void printFromPreview(QPrintPreviewDialog& preview, QTextDocument& document, const QString& title) {
    QPrinter& printer = *preview.printer();
    QPrintDialog dialog(&printer, &preview);
    checkPrintFileOurselves(dialog);
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(JoinPath(documentsFolder(), title + QStringLiteral(".pdf")));
    if (RunModal(&dialog) != QDialog::Accepted) return;
    const QString file = printer.outputFileName();
    if (file.isEmpty()) {
        document.print(&printer);
    } else if (!printToPdfFile(document, printer, file)) {
        return;
    }
    preview.accept();
}

// Qt's own print command of the preview prints to a file in place: ours takes its place.
void takeOverPrintCommand(QPrintPreviewDialog& preview, QTextDocument& document,
                          const QString& title) {
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() != print) continue;
        QObject::disconnect(action, nullptr, &preview, nullptr);
        action->setObjectName(QStringLiteral("keyPrint"));
        QObject::connect(action, &QAction::triggered, &preview, [&preview, &document, title] {
            printFromPreview(preview, document, title);
        });
        return;
    }
}

int askOutput() {
    return MsgBox(QStringLiteral("Открыть печатную форму для просмотра и печати? "
                                 "Нажмите \"Нет\", чтобы сохранить ее в файл PDF."),
                  vbYesNoCancel | vbQuestion);
}

// What the answer to the question asks for: the preview (Yes) or a PDF file (No).
void outputAnswered(int answer, QTextDocument& document, const QString& title, QWidget* parent,
                    bool landscape, const PrintFormAction& extra) {
    const QPageLayout::Orientation orientation =
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (answer == vbYes) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(orientation);
        QPrintPreviewDialog preview(&printer, parent);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&document](QPrinter* p) { document.print(p); });
        takeOverPrintCommand(preview, document, title);
        if (extra.run) {
            if (QToolBar* bar = preview.findChild<QToolBar*>()) {
                bar->addSeparator();
                QAction* action = bar->addAction(extra.text);
                action->setObjectName(QStringLiteral("keyExtra"));
                QObject::connect(action, &QAction::triggered, &preview, extra.run);
            }
        }
        RunModal(&preview);
        return;
    }
    if (answer != vbNo) return;

    SaveTargetChoice choice;
    choice.choose = [&title](const QString& chosen) {
        return GetSaveFileName(
            QStringLiteral("Сохранить печатную форму"),
            chosen.isEmpty() ? JoinPath(documentsFolder(), title + QStringLiteral(".pdf")) : chosen,
            QStringLiteral("Файлы PDF (*.pdf)"));
    };
    choice.fileOf = withPdfSuffix;
    choice.mayWrite = [](const QString& path) {
        return mayPrintInto(path, true) ? SaveTargetVerdict::Write : SaveTargetVerdict::Refused;
    };
    const QString path = ChooseSaveTarget(choice);
    if (path.isEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    printToPdfFile(document, printer, path);
}

}  // namespace

void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent,
                     bool landscape) {
    OutputPrintForm(document, title, parent, landscape, PrintFormAction{});
}

void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent, bool landscape,
                     const PrintFormAction& extra) {
    outputAnswered(askOutput(), document, title, parent, landscape, extra);
}

void OutputPrintForm(const std::function<bool(QTextDocument&)>& make, const QString& title,
                     QWidget* parent, const PrintFormAction& extra) {
    const int answer = askOutput();
    if (answer != vbYes && answer != vbNo) return;
    QTextDocument form;
    const bool landscape = make(form);
    outputAnswered(answer, form, title, parent, landscape, extra);
}
