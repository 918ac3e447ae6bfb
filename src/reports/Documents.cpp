#include "reports/Documents.h"

#include <QTextDocument>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/BusyWait.h"
#include "platform/Database.h"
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

const QString kPreparing = QStringLiteral("Подготовка документа…");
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
    // The build only reads: the windows are served meanwhile, and keys and clicks wait
    // until the document is ready, so nothing changes the database or starts another
    // document under it.
    BusyWait wait(kPreparing, WaitServes::Events);
    const DocumentBuild build = BuildDocument(*gDatabase, request);
    wait.step();
    if (!build.refusal.isEmpty()) {
        wait.end();
        MsgBox(build.refusal, vbExclamation);
        return false;
    }
    if (!build.error.ok()) {
        wait.end();
        MsgBox(UnexpectedErrorText(build.error), vbCritical);
        return false;
    }
    wait.end();
    const Document& doc = build.document;
    PrintFormAction spreadsheet;
    if (doc.savesAsSpreadsheet()) {
        spreadsheet.text = QStringLiteral("Сохранить в Excel");
        spreadsheet.run = [&doc] { SaveDocumentSpreadsheet(doc); };
    }
    // The printed form is laid out once the user has said what to do with it.
    OutputPrintForm([&doc](QTextDocument& form) { return FillDocumentForm(form, doc); },
                    DocumentFileName(doc), nullptr, spreadsheet);
    return true;
}
