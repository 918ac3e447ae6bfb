#include "platform/Shell.h"

namespace {
Shell* gShell = nullptr;
}

Shell* TheShell() { return gShell; }
void SetShell(Shell* shell) { gShell = shell; }
void ShowStatus(const QString& text) {
    if (gShell) gShell->setStatusText(text);
}
