/*
 * Builds the About dialog: icon, title, version and description above a line, and a notice beside
 * the OK and System Info buttons. On request it starts an external system-information program.
 * StartSysInfo relies on FindSystemInfoProgram, which walks SystemInfoPrograms in order and takes
 * the first name found on the search path.
 */
#include "app/frmAbout.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "platform/Controls.h"
#include "platform/Prompt.h"

const QStringList& SystemInfoPrograms() {
    // The list order is the order of preference, because the first installed name wins: hardinfo2
    // is chosen over gnome-system-monitor when both are present. The function-local static builds
    // the list once, on the first call.
    static const QStringList programs = {
        QStringLiteral("hardinfo2"),
        QStringLiteral("hardinfo"),
        QStringLiteral("gnome-system-monitor"),
        QStringLiteral("plasma-systemmonitor"),
        QStringLiteral("mate-system-monitor"),
        QStringLiteral("xfce4-taskmanager"),
    };
    return programs;
}

QString FindSystemInfoProgram() {
    for (const QString& name : SystemInfoPrograms()) {
        // findExecutable searches the system PATH and returns an empty string when the name is not
        // there.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) return path;
    }
    // Empty when none of the names is found; StartSysInfo then tells the user which kind of
    // program is missing.
    return QString();
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    // Removes the context-help button that Qt can add to a dialog's title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("О программе \"") + kProgramTitle + QLatin1Char('"'));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(ProgramIcon().pixmap(48, 48));

    lblTitle = new QLabel(kProgramTitle, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    // The title is 1.6 times the label's default size and bold; for example, 10 pt becomes 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);

    lblVersion = new QLabel(VersionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDescription = new QLabel(
        QStringLiteral("Программа для учета успеваемости и посещаемости в колледжах, техникумах, "
                       "составления итоговых ведомостей и сводной отчетности."),
        this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    lblDisclaimer = new QLabel(
        QStringLiteral("Программа защищена законом об авторском праве. Незаконное воспроизведение "
                       "или распространение программы или любой ее части преследуется по закону."),
        this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);

    cmdOK = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("cmdOK"), true);
    // OK only accepts the dialog; it holds no state for the caller to read.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = MakeDialogButton(this, QStringLiteral("&System Info..."),
                                  QStringLiteral("cmdSysInfo"), false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addSpacing(8);
    text->addWidget(lblDescription);
    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    // Stretch 1 gives the text column all the spare width, while the icon keeps its own size and
    // stays at the top.
    top->addLayout(text, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto* bottom = new QHBoxLayout;
    // The notice takes the spare width, so the button column stays narrow at the right.
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    setMinimumWidth(480);
}

void frmAbout::StartSysInfo() {
    const QString program = FindSystemInfoProgram();
    if (program.isEmpty()) {
        MsgBox(
            QStringLiteral("Сведения о системе недоступны: не найдена программа сведений о "
                           "системе (например, hardinfo или gnome-system-monitor)."));
        return;
    }
    // startDetached runs the program apart from this process, so it outlives the dialog. A false
    // return means the program could not be started, and it gets its own message naming the
    // program.
    if (!QProcess::startDetached(program, {})) {
        MsgBox(QStringLiteral("Сведения о системе недоступны: не удалось запустить программу ") +
               program + QLatin1Char('.'));
    }
}
