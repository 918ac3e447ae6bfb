#include "platform/Help.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace {

std::function<void()> g_opener;

// Tells the help controls when the opener comes or goes.
class OpenerSignal : public QObject {
    Q_OBJECT
signals:
    void changed(bool installed);
};

OpenerSignal& openerSignal() {
    static OpenerSignal s;
    return s;
}

}  // namespace

void SetUserManualOpener(std::function<void()> opener) {
    g_opener = std::move(opener);
    emit openerSignal().changed(bool(g_opener));
}

bool HasUserManualOpener() { return bool(g_opener); }

void RequestUserManual() {
    if (g_opener) g_opener();
}

void FollowUserManualOpener(QWidget* helpControl) {
    if (!helpControl) return;
    helpControl->setEnabled(HasUserManualOpener());
    QObject::connect(&openerSignal(), &OpenerSignal::changed, helpControl, &QWidget::setEnabled);
}

void FollowUserManualOpener(QAction* helpAction) {
    if (!helpAction) return;
    helpAction->setEnabled(HasUserManualOpener());
    QObject::connect(&openerSignal(), &OpenerSignal::changed, helpAction, &QAction::setEnabled);
}

void WireHelp(QWidget* dialog, QPushButton* helpButton) {
    if (helpButton) {
        FollowUserManualOpener(helpButton);
        QObject::connect(helpButton, &QPushButton::clicked, dialog, [] { RequestUserManual(); });
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, [] { RequestUserManual(); });
}

#include "Help.moc"
