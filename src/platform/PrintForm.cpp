#include "platform/PrintForm.h"

#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent,
                     bool landscape) {
    const QPageLayout::Orientation orientation =
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    const int answer = MsgBox(QStringLiteral("Открыть печатную форму для просмотра и печати? "
                                             "Нажмите \"Нет\", чтобы сохранить ее в файл PDF."),
                              vbYesNoCancel | vbQuestion);
    if (answer == vbYes) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(orientation);
        QPrintPreviewDialog preview(&printer, parent);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&document](QPrinter* p) { document.print(p); });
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
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    document.print(&printer);
    const QFileInfo written(path);
    if (written.exists() && written.size() > 0)
        ShowStatus(QStringLiteral("Печатная форма сохранена: ") + path);
    else
        MsgBox(QStringLiteral("Не удалось сохранить файл ") + path + QLatin1Char('.'),
               vbExclamation);
}
