/*
 * Shows the start-up splash window: a framed panel with the program icon, title, description,
 * version, company and a loading note. The constructor lays out the panel, routes mouse presses on
 * the frame and its children through eventFilter, and sets up a one-second single-shot timer whose
 * timeout closes the window. showEvent centres the window and starts that timer. A typed character
 * or a click on the bare frame closes the window sooner, and the window deletes itself once
 * closed.
 */
#include "app/frmSplash.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "platform/Prompt.h"

frmSplash::frmSplash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    // Closing deletes the window, so whoever holds its pointer must not use it after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kProgramTitle);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Frame1->setLineWidth(2);

    Picture1 = new QLabel(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(ProgramIcon().pixmap(64, 64));

    auto* title = new QLabel(kProgramTitle, Frame1);
    title->setObjectName(QStringLiteral("lblProductName"));
    QFont big = title->font();
    // The title font is 2.2 times the default size: 9 pt becomes 19.8 pt.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    title->setFont(big);

    auto* description = new QLabel(
        QStringLiteral("Учет успеваемости и посещаемости в колледжах и техникумах"), Frame1);
    description->setObjectName(QStringLiteral("lblDescription"));

    lblVersion = new QLabel(VersionText(), Frame1);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    auto* line = new QFrame(Frame1);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    Label3 = new QLabel(QStringLiteral("   Идет загрузка..."), Frame1);
    Label3->setObjectName(QStringLiteral("Label3"));

    lblCompany = new QLabel(CompanyName(), Frame1);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));

    auto* lblWarning = new QLabel(QStringLiteral("Все права защищены."), Frame1);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));

    auto* grid = new QGridLayout(Frame1);
    grid->setContentsMargins(18, 18, 18, 14);
    grid->setHorizontalSpacing(18);
    grid->addWidget(Picture1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(title, 0, 1);
    grid->addWidget(description, 1, 1);
    grid->addWidget(lblVersion, 2, 1);
    grid->addWidget(line, 3, 0, 1, 2);
    grid->addWidget(Label3, 4, 0, 1, 2);
    grid->addWidget(lblCompany, 5, 0, 1, 2);
    grid->addWidget(lblWarning, 6, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame1);

    // Only a click on the frame itself closes the window: the controls on it keep
    // their clicks to themselves.
    Frame1->installEventFilter(this);
    // Only children that exist at this point are filtered and lose focus. With none of them taking
    // focus, keys reach keyPressEvent.
    for (QWidget* w : Frame1->findChildren<QWidget*>()) {
        w->installEventFilter(this);
        w->setFocusPolicy(Qt::NoFocus);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
}

void frmSplash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the primary screen's work area after the base show, when rect() holds the
    // laid-out size. With no primary screen, the window stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Each show restarts the one-second countdown.
    Timer1->start();
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Keys that type nothing, such as Shift alone or the arrows, go to the base dialog and leave
    // the window open.
    if (!event->text().isEmpty()) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Frame1) {
            close();
            return true;
        }
        // Presses on the labels, icon and line are swallowed, so they neither close the window nor
        // reach the widget.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
