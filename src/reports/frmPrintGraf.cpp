/*
 * The choice of rating columns to print. It lays 25 boxes out in twips, two columns of them, and
 * marks() passes their states in column order to PrintRating. ShowPrintGraf reuses a loaded,
 * perhaps hidden, choice from the shell's MDI area or the top-level windows, or creates one as a
 * fixed-size MDI child. It remembers the child that was active, so Print, Cancel and Esc hand the
 * focus back to it. On a box, Esc hides the window and Enter prints, both through the event
 * filter.
 */
#include "reports/frmPrintGraf.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "platform/Controls.h"
#include "platform/Help.h"
#include "platform/Shell.h"
#include "platform/Units.h"
#include "reports/RatingPrint.h"
#include "reports/ReportWindows.h"

namespace {

// Box captions in column order; "Группа" stands for the name column of both lists.
const char* const kCaptions[25] = {"Группа",
                                   "Человек в группе",
                                   "Количество оценок",
                                   "5",
                                   "4",
                                   "3",
                                   "2",
                                   "% повышенных оценок",
                                   "Место",
                                   "Учащихся на 4 и 5",
                                   "Качественная успеваемость",
                                   "Место",
                                   "Успеваемость общая",
                                   "Место",
                                   "Количество не успевающих",
                                   "Выдано учебных часов",
                                   "Человеко/часов",
                                   "Пропуски учебных часов",
                                   "По уваж. причинам",
                                   "По не уваж. причинам",
                                   "Посещаемость",
                                   "С учетом уваж. причин",
                                   "Место",
                                   "Баллов по местам",
                                   "Место по уч. заведению"};

// The window's fixed inner size in twips, converted to pixels in the constructor.
constexpr int kInsideWidth = 7245;
constexpr int kInsideHeight = 5820;

// The MDI frame when the window lives in the shell's area; nullptr when it is a top-level window.
QMdiSubWindow* frameOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

}  // namespace

// The shell's subwindows are searched first, then the top-level windows; an unloaded choice counts
// as absent.
frmPrintGraf* FindPrintGraf() {
    if (Shell* shell = TheShell())
        if (QMdiArea* area = shell->mdiArea())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (auto* w = qobject_cast<frmPrintGraf*>(sub->widget()); w && !w->isUnloaded())
                    return w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<frmPrintGraf*>(top); w && !w->isUnloaded()) return w;
    return nullptr;
}

frmPrintGraf* ShowPrintGraf() {
    frmPrintGraf* w = FindPrintGraf();
    Shell* shell = TheShell();
    QMdiArea* area = shell ? shell->mdiArea() : nullptr;
    // The windows the user maximized stay so: the choice, which cannot be maximized,
    // only stands in front of them.
    QList<QPointer<QMdiSubWindow>> maximized;
    QPointer<QWidget> opener;
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->isMaximized()) maximized << sub;
        // An active choice is not taken as the opener, so reopening from the choice itself keeps
        // the earlier opener.
        if (QMdiSubWindow* active = area->activeSubWindow();
            active && !qobject_cast<frmPrintGraf*>(active->widget()))
            opener = active->widget();
    }
    if (!w) {
        w = new frmPrintGraf;
        if (shell) {
            shell->showChild(w);
            if (QMdiSubWindow* sub = frameOf(w)) {
                // A fixed size, without minimize and maximize buttons.
                sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
                // The frame is sized to its content once and then fixed, so it cannot be resized.
                sub->adjustSize();
                sub->setFixedSize(sub->size());
            }
        }
    }
    if (opener) w->opener_ = opener;
    BringToFront(w);
    // When a maximized child is active, QMdiArea maximizes the child activated next. The option is
    // on while the others are maximized again and the choice is activated, so the choice keeps its
    // fixed size, and it is turned off afterwards.
    if (!maximized.isEmpty()) {
        if (area) area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        for (const QPointer<QMdiSubWindow>& sub : maximized)
            if (sub && !sub->isMaximized()) sub->showMaximized();
        if (QMdiSubWindow* own = frameOf(w)) {
            if (area && area->activeSubWindow() != own) area->setActiveSubWindow(own);
            own->raise();
        }
        if (area) area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    }
    return w;
}

void frmPrintGraf::returnToOpener() {
    // Only an opener that still exists and shows gets the focus; otherwise the focus stays where
    // closing left it.
    if (opener_ && opener_->isVisible()) {
        BringToFront(opener_);
        opener_->setFocus();
    }
}

frmPrintGraf::frmPrintGraf(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPrintGraf"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Печатная форма"));
    setFixedSize(TwipsToPixels(kInsideWidth, this), TwipsToPixels(kInsideHeight, this));

    Frame1 = new QGroupBox(QStringLiteral("Выберите графы для печати"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Coordinates are twips from the parent's corner, since setGeometry takes the parent's
    // coordinates.
    place(Frame1, 120, 60, 7005, 5040);
    // Boxes 0..12 fill the left column and 13..24 the right one, 360 twips apart from 300. Box 15
    // sits in the right column, row 2, at top 300 + 2 * 360 = 1020. The index property marks the
    // boxes for the event filter.
    for (int k = 0; k < 25; ++k) {
        auto* box = new QCheckBox(QString::fromUtf8(kCaptions[k]), Frame1);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(k));
        box->setProperty(kIndexProperty, k);
        box->setChecked(true);
        box->installEventFilter(this);
        const bool right = k >= 13;
        place(box, right ? 3600 : 240, 300 + (right ? k - 13 : k) * 360, 3240, 300);
        Check1[k] = box;
    }

    const DialogButtons row =
        MakeOkCancelHelp(this, QStringLiteral("Печать"), QStringLiteral("Command1"),
                         QStringLiteral("Command2"), QStringLiteral("Command3"));
    Command1 = row.ok;
    Command2 = row.cancel;
    Command3 = row.help;
    place(Command1, 120, 5280, 1335, 375);
    place(Command2, 1560, 5280, 1335, 375);
    place(Command3, 3000, 5280, 1335, 375);
    // Index 0 "--" clears and index 1 "+" marks; "+" is placed left of "--", and the tab order
    // follows the same order.
    const char* const markCaptions[2] = {"--", "+"};
    for (int i = 0; i < 2; ++i) {
        Отметить[i] = MakeDialogButton(this, QString::fromLatin1(markCaptions[i]),
                                       QStringLiteral("Отметить(%1)").arg(i), false);
        Отметить[i]->setProperty(kIndexProperty, i);
        Отметить[i]->setToolTip(QStringLiteral("Отметить все"));
        connect(Отметить[i], &QPushButton::clicked, this, [this, i] { Отметить_Click(i); });
    }
    place(Отметить[1], 6120, 5280, 435, 375);
    place(Отметить[0], 6660, 5280, 435, 375);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    WireHelp(this, Command3);

    // Tab goes down the left column, then the right, then the buttons.
    QWidget* previous = Check1[0];
    for (QWidget* next : std::initializer_list<QWidget*>{
             Check1[1],  Check1[2],  Check1[3],  Check1[4],   Check1[5],  Check1[6],
             Check1[7],  Check1[8],  Check1[9],  Check1[10],  Check1[11], Check1[12],
             Check1[13], Check1[14], Check1[15], Check1[16],  Check1[17], Check1[18],
             Check1[19], Check1[20], Check1[21], Check1[22],  Check1[23], Check1[24],
             Command1,   Command2,   Command3,   Отметить[1], Отметить[0]}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void frmPrintGraf::place(QWidget* w, int left, int top, int width, int height) {
    // Controls of the frame are placed inside it; twips from its own corner.
    w->setGeometry(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(width, this),
                   TwipsToPixels(height, this));
}

QList<bool> frmPrintGraf::marks() const {
    // 25 entries: entry k for rating column k + 1.
    QList<bool> result;
    for (const QCheckBox* box : Check1) result << box->isChecked();
    return result;
}

void frmPrintGraf::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing focuses the first box; after an Esc hide, the focus stays as it was.
    if (focused_) return;
    focused_ = true;
    Check1[0]->setFocus();
}

void frmPrintGraf::Command1_Click() {
    // With nothing marked the choice stays open after its message.
    const bool nothingMarked = !marks().contains(true);
    PrintRating(marks(), this);
    if (!nothingMarked) Unload();
}

void frmPrintGraf::Command2_Click() { Unload(); }

void frmPrintGraf::Отметить_Click(int index) {
    // Index 1 marks every box and index 0 clears every one.
    for (QCheckBox* box : Check1) box->setChecked(index == 1);
}

void frmPrintGraf::Unload() {
    unloaded_ = true;
    // In the MDI area the frame is closed, so it goes together with the widget.
    if (QMdiSubWindow* sub = frameOf(this))
        sub->close();
    else
        close();
    returnToOpener();
}

bool frmPrintGraf::eventFilter(QObject* watched, QEvent* event) {
    // Buttons carry the index property too, so the QCheckBox test limits this to the boxes.
    if (event->type() == QEvent::KeyPress && watched->property(kIndexProperty).isValid() &&
        qobject_cast<QCheckBox*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Hidden, not unloaded: the marks stay for the next print command.
            if (QMdiSubWindow* sub = frameOf(this))
                sub->hide();
            else
                hide();
            returnToOpener();
            return true;
        }
        // Return on a box prints; consuming the key keeps it from reaching the box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The entry point ReportWindows.h gives the other windows.
void OpenRatingPrintChoice() { ShowPrintGraf(); }
