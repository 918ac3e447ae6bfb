#include "reports/Documents.h"

#include <QTextDocument>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/PrintForm.h"
#include "platform/Prompt.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentRender.h"
#include "reports/DocumentXlsx.h"

namespace {
std::function<void(const DocumentRequest&)>& documentSink() {
    static std::function<void(const DocumentRequest&)> sink;
    return sink;
}
}  // namespace

void SetDocumentSink(std::function<void(const DocumentRequest&)> sink) {
    documentSink() = std::move(sink);
}

bool ShowDocument(const DocumentRequest& request) {
    if (documentSink()) {
        documentSink()(request);
        return true;
    }
    if (!gDatabase) {
        MsgBox(UnexpectedErrorText({3000, QStringLiteral("База данных не открыта.")}), vbCritical);
        return false;
    }
    const DocumentBuild build = BuildDocument(*gDatabase, request);
    if (!build.refusal.isEmpty()) {
        MsgBox(build.refusal, vbExclamation);
        return false;
    }
    if (!build.error.ok()) {
        MsgBox(UnexpectedErrorText(build.error), vbCritical);
        return false;
    }
    const Document& doc = build.document;
    QTextDocument form;
    const bool landscape = FillDocumentForm(form, doc);
    PrintFormAction spreadsheet;
    if (doc.savesAsSpreadsheet()) {
        spreadsheet.text = QStringLiteral("Сохранить в Excel");
        spreadsheet.run = [&doc] { SaveDocumentSpreadsheet(doc); };
    }
    OutputPrintForm(form, DocumentFileName(doc), nullptr, landscape, spreadsheet);
    return true;
}
