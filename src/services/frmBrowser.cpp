/*
 * "Ваш Помощник" shows the assistant page in a QTextBrowser whose link clicks all pass through
 * WebBrowser1_BeforeNavigate2 and DecideAssistantLink, with a check box that stores whether it
 * opens at start. OpenAssistantPage keeps at most one window, tracked by g_browser, which the
 * constructor sets and closeEvent clears. It shows the window as a child window and only then
 * calls Form_Load, which places the frame from the stored placement and loads the page. closeEvent
 * stores the placement in twips and the window state under "Settings".
 */
#include "services/frmBrowser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>

#include "db/SharedState.h"
#include "platform/AppInfo.h"
#include "platform/ChildWindow.h"
#include "platform/DesktopOpen.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Units.h"
#include "services/Assistant.h"

namespace {

// A QPointer, so it turns null by itself when the window is deleted on close.
QPointer<frmBrowser> g_browser;
const QString kSettings = QStringLiteral("Settings");

// The main window's inner size in twips: the child window area, or the screen.
QSize innerTwips(const QWidget* w) {
    // Stays 0×0 when there is neither a child window area nor a screen, so the placement is fitted
    // to 0×0 twips.
    QSize px;
    if (Shell* shell = TheShell(); shell && shell->mdiArea())
        px = shell->mdiArea()->viewport()->size();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        px = s->availableGeometry().size();
    return QSize(int(PixelsToTwips(px.width(), w)), int(PixelsToTwips(px.height(), w)));
}

QWidget* frameOf(QWidget* w) {
    // Inside the main window the widget sits in a QMdiSubWindow, and placement and state apply to
    // that frame; standalone it is its own frame.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : w;
}

}  // namespace

void OpenAssistantPage(bool byUser) {
    // At start only when the stored wish allows; when the user asks, always.
    if (!byUser && !AssistantAtStart()) return;
    if (!QFileInfo::exists(gAssistantPage)) {
        // The start-up call says nothing when the page is missing.
        if (byUser) MsgBox(MissingAssistantPageMessage(gAssistantPage), vbExclamation);
        return;
    }
    // A second open raises the existing window rather than making another.
    if (g_browser) {
        BringToFront(g_browser);
        return;
    }
    auto* w = new frmBrowser;
    // Shown before Form_Load so the sub-window frame exists when Form_Load looks it up and sets
    // its geometry.
    ShowChildWindow(w);
    w->Form_Load();
}

frmBrowser* frmBrowser::instance() { return g_browser; }

frmBrowser::frmBrowser(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBrowser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ваш Помощник"));
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Clicks never navigate by themselves: every anchor comes to WebBrowser1_BeforeNavigate2,
    // which decides.
    WebBrowser1->setOpenLinks(false);
    Check1 = new QCheckBox(QStringLiteral("Открывать Помощник при запуске программы"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this,
            &frmBrowser::WebBrowser1_BeforeNavigate2);
    connect(Check1, &QCheckBox::clicked, this, &frmBrowser::Check1_Click);
    // The least size it is usable at: the check box whole below a few lines of the page.
    setMinimumSize(TwipsToPixels(120, this) + Check1->sizeHint().width() + 8,
                   TwipsToPixels(300, this) + 8 * fontMetrics().lineSpacing());
    // Set in the constructor, so instance() finds the window even before Form_Load runs.
    g_browser = this;
}

frmBrowser::~frmBrowser() = default;

void frmBrowser::Form_Load() {
    if (Shell* shell = TheShell(); shell && shell->mdiArea())
        setWindowIcon(shell->mdiArea()->window()->windowIcon());
    else
        setWindowIcon(ProgramIcon());

    // The area is measured before placing, and PlaceAssistant fits the stored placement into it
    // and into the least frame size; the result in twips is turned into pixels.
    const QSize inner = innerTwips(this);
    QWidget* frame = frameOf(this);
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    const AssistantPlacement p = [&] {
        // Opened over a maximized window, it is maximized too: its placement is the
        // frame it is restored to.
        const NormalForSizing normal(sub);
        const QSize least = leastFrameTwips();
        const AssistantPlacement placed = PlaceAssistant(
            ReadAssistantPlacement(), inner.width(), inner.height(), least.width(), least.height());
        frame->setGeometry(TwipsToPixels(placed.left, this), TwipsToPixels(placed.top, this),
                           TwipsToPixels(placed.width, this), TwipsToPixels(placed.height, this));
        KeepOwnFrameSize(sub);
        return placed;
    }();
    // 2 is the maximized state that closeEvent stores.
    if (p.state == 2) frame->showMaximized();

    // Reset before the first load, because LoadInside sets it when the assistant page itself is
    // loaded.
    PageOpened = false;
    page_ = gAssistantPage;
    if (!QFileInfo::exists(page_)) {
        // With WA_DeleteOnClose the window is deleted. closeEvent still stores the placement just
        // set, and clears g_browser.
        close();
        return;
    }
    // The first page goes through the same decision as a click; with no source yet, page_ is the
    // current page.
    WebBrowser1_BeforeNavigate2(QUrl::fromLocalFile(page_));

    // The box shows the stored wish (an empty one becomes "1").
    Check1->setChecked(AssistantAtStart());
}

QSize frmBrowser::leastFrameTwips() const {
    const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
    // Of a sub-window, the larger of its minimum size hint and its set minimum; without a frame,
    // the widget's own minimum.
    const QSize least = sub ? sub->minimumSizeHint().expandedTo(sub->minimumSize()) : minimumSize();
    return QSize(qRound(PixelsToTwips(least.width(), this)),
                 qRound(PixelsToTwips(least.height(), this)));
}

void frmBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The check box gets a 300-twip strip at the bottom, and the page the rest. std::max keeps
    // both non-negative when the window is shorter than the strip.
    const int bar = TwipsToPixels(300, this);
    WebBrowser1->setGeometry(0, 0, width(), std::max(0, height() - bar));
    Check1->setGeometry(TwipsToPixels(120, this), std::max(0, height() - bar),
                        std::max(0, width() - TwipsToPixels(120, this)), bar);
}

void frmBrowser::closeEvent(QCloseEvent* event) {
    QWidget* frame = frameOf(this);
    const bool minimized = frame->isMinimized();
    // Stored as 1 minimized, 2 maximized, 0 normal; a minimized window counts as minimized even if
    // it was maximized before.
    const int state = minimized ? 1 : frame->isMaximized() ? 2 : 0;
    // The geometry is stored only in the normal state, so closing maximized or minimized keeps the
    // last normal placement on record.
    if (!minimized && state == 0) {
        // Its own size, never the strip a tile gave it.
        auto* sub = qobject_cast<QMdiSubWindow*>(frame);
        const QRect g(frame->pos(), sub ? OwnFrameSize(sub) : frame->size());
        auto twips = [this](int px) { return QString::number(qRound(PixelsToTwips(px, this))); };
        // Never a size it could not be used at: the next start opens it usable.
        const QSize least = leastFrameTwips();
        SaveSettings(
            kSettings,
            {{QStringLiteral("BrowserLeft"), twips(g.x())},
             {QStringLiteral("BrowserTop"), twips(g.y())},
             {QStringLiteral("BrowserWidth"),
              QString::number(std::max(qRound(PixelsToTwips(g.width(), this)), least.width()))},
             {QStringLiteral("BrowserHeight"),
              QString::number(std::max(qRound(PixelsToTwips(g.height(), this)), least.height()))}});
    }
    // The state is stored on every close.
    SaveSetting(kSettings, QStringLiteral("BrowserState"), QString::number(state));
    // Cleared only when this is the tracked window.
    if (g_browser == this) g_browser = nullptr;
    event->accept();
}

void frmBrowser::Check1_Click() {
    if (!Check1->isChecked())
        MsgBox(QStringLiteral("При снятой галочке окно \"Ваш Помощник\" не будет отображаться при "
                              "запуске программы. В случае необходимости Вы всегда сможете его "
                              "открыть с помощью кнопки на панели инструментов \"Ваш Помощник\", "
                              "либо через меню Справка - Ваш Помощник."),
               vbInformation);
    // Stored as "1" or "0", which AssistantAtStart reads at the next start; the notice appears
    // only when the box is cleared.
    SaveSetting(QStringLiteral("User"), QStringLiteral("IsOurHelp"),
                Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmBrowser::WebBrowser1_BeforeNavigate2(const QUrl& url) {
    // After a load, the current page is the shown local file; before any load, or with a non-local
    // source, it is page_.
    const QString current =
        WebBrowser1->source().isLocalFile() ? WebBrowser1->source().toLocalFile() : page_;
    const AssistantLink link = DecideAssistantLink(url, current, PageOpened);
    switch (link.action) {
        case AssistantLink::Ignore:
            break;
        case AssistantLink::RunCommand: {
            // Only what the main window offers now (no database, no rights: nothing).
            Shell* shell = TheShell();
            // A command runs only when the main window offers it now.
            if (shell && shell->commandOffered(link.command)) shell->runCommand(link.command);
            break;
        }
        case AssistantLink::LinkMessage:
            MsgBox(AssistantLinkMessage(), vbInformation);
            break;
        case AssistantLink::LoadInside:
            // PageOpened turns true when the loaded file has the assistant page's file name; only
            // the names are compared, not the folders.
            if (QFileInfo(link.url.toLocalFile()).fileName() == QFileInfo(page_).fileName())
                PageOpened = true;
            WebBrowser1->setSource(link.url);
            break;
        case AssistantLink::OpenOutside:
            // The URL is captured by value, so the message can name the page whenever the failure
            // is reported.
            OpenWithDesktop(link.url, [url = link.url](DesktopOpenFailure) {
                MsgBox(QStringLiteral("Не удалось открыть страницу в браузере: ") + url.toString() +
                           QLatin1Char('.'),
                       vbExclamation);
            });
            break;
    }
}
