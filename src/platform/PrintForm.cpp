#include "platform/PrintForm.h"

#include <errno.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTextDocument>
#include <QToolBar>

#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

namespace {

// A PDF ends with the offset of its cross-reference table; a part of the file lost in
// the writing (the printer engine goes on past a failed write) moves the table away
// from that offset, and a file cut short has no end at all.
bool pdfWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (!file.seek(qMax<qint64>(0, size - 64))) return false;
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = end.match(QString::fromLatin1(file.readAll()));
    if (!match.hasMatch()) return false;
    const qint64 table = match.captured(1).toLongLong();
    return table > 0 && table < size && file.seek(table) && file.read(4) == "xref";
}

// The printer engine tells no reason of a failed write; a full disk is the usual one.
QString incompleteWriteText(const QString& path) {
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
        return FileWriteErrorText(ENOSPC, path);
    return QStringLiteral("при записи на диск произошла ошибка");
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

    const QString folder = JoinPath(ProgramFolder(), QStringLiteral("Документы"));
    QString path = GetSaveFileName(QStringLiteral("Сохранить печатную форму"),
                                   JoinPath(folder, title + QStringLiteral(".pdf")),
                                   QStringLiteral("Файлы PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    // Written beside its place and renamed into it whole: an earlier file of that name
    // stays as it was until then, whatever happens to the save.
    TemporaryFile part(PartFileOf(path));
    if (!part.create()) {
        MsgBox(SaveFailureText(path, FileWriteErrorText(part.error(), part.path())), vbExclamation);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.path());
    document.print(&printer);
    QString reason;
    if (printer.printerState() == QPrinter::Error || !pdfWhole(part.path()))
        reason = incompleteWriteText(part.path());
    else if (!part.renameTo(path))
        reason = FileWriteErrorText(part.error(), path);
    if (reason.isEmpty())
        ShowStatus(QStringLiteral("Печатная форма сохранена: ") + path);
    else
        MsgBox(SaveFailureText(path, reason), vbExclamation);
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
