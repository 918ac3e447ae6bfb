#include "platform/Help.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace {
std::function<void()> g_opener;
}

void SetUserManualOpener(std::function<void()> opener) { g_opener = std::move(opener); }

bool HasUserManualOpener() { return bool(g_opener); }

void RequestUserManual() {
    if (g_opener) g_opener();
}

void WireHelp(QWidget* dialog, QPushButton* helpButton) {
    if (helpButton) {
        helpButton->setEnabled(HasUserManualOpener());
        QObject::connect(helpButton, &QPushButton::clicked, dialog, [] { RequestUserManual(); });
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, [] { RequestUserManual(); });
}
