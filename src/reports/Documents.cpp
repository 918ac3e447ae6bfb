#include "reports/Documents.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "platform/Database.h"
#include "platform/PrintForm.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentRender.h"
#include "reports/DocumentXlsx.h"

namespace {
std::function<void(const DocumentRequest&)>& documentSink() {
    static std::function<void(const DocumentRequest&)> sink;
    return sink;
}

int g_waitDelayMs = 300;
const QString kPreparing = QStringLiteral("Подготовка документа…");

// While a document is built: once that has taken the delay, the wait
// cursor and "Подготовка документа…" in the status line, and from then on the windows
// are repainted between the rows the build reads. Keys and clicks wait until the
// document is ready, so nothing changes the database or starts another document
// under the build.
class DocumentWait {
public:
    DocumentWait() {
        clock_.start();
        active_ = this;
        SetReadProgressHook(&DocumentWait::onRows);
    }
    ~DocumentWait() { end(); }
    DocumentWait(const DocumentWait&) = delete;
    DocumentWait& operator=(const DocumentWait&) = delete;

    void step() {
        if (ended_ || pumping_) return;
        const qint64 now = clock_.elapsed();
        if (!shown_) {
            if (now < g_waitDelayMs) return;
            shown_ = true;
            if (Shell* shell = TheShell()) before_ = shell->statusText();
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            ShowStatus(kPreparing);
        } else if (now - pumped_ < 50) {
            return;
        }
        pumped_ = now;
        pumping_ = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        pumping_ = false;
    }
    // The document is ready (or refused): the cursor and the status line as they were.
    void end() {
        if (ended_) return;
        ended_ = true;
        SetReadProgressHook(nullptr);
        active_ = nullptr;
        if (!shown_) return;
        QGuiApplication::restoreOverrideCursor();
        // A text put there meanwhile (a read that failed) stays.
        if (Shell* shell = TheShell(); shell && shell->statusText() == kPreparing)
            ShowStatus(before_);
    }

private:
    static void onRows() {
        if (active_) active_->step();
    }

    static inline DocumentWait* active_ = nullptr;
    QElapsedTimer clock_;
    qint64 pumped_ = 0;
    bool shown_ = false;
    bool pumping_ = false;
    bool ended_ = false;
    QString before_;
};
}  // namespace

void SetDocumentWaitDelay(int milliseconds) { g_waitDelayMs = milliseconds; }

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
    DocumentWait wait;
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
