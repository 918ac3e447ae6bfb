#include "platform/PrintForm.h"

#include <QAction>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent,
                     bool landscape) {
    OutputPrintForm(document, title, parent, landscape, PrintFormAction{});
}

void OutputPrintForm(QTextDocument& document, const QString& title, QWidget* parent, bool landscape,
                     const PrintFormAction& extra) {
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
