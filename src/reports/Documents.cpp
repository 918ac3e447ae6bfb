#include "reports/Documents.h"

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
    // The builders land beside this file.
    return false;
}
