/*
 * Shows either the update news, cleaned into simple HTML, with a button that starts the program
 * update, or, given a page address, hands that page to the desktop's browser and shows only a line
 * about it. The constructor builds the widgets and then calls Form_Load, which picks the mode by
 * whether pageUrl_ is empty. The buttons set confirmed_ before closing.
 */
#include "services/FrmObnova.h"

#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include "db/SharedState.h"
#include "platform/AppInfo.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"
#include "platform/Prompt.h"
#include "platform/Units.h"
#include "services/ProgramUpdate.h"
#include "services/ServiceWindows.h"

QString CleanUpdateNews(QString text, const QString& runningVersion) {
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));

    // Entries are separated by "<br"; the running version's entry and the older ones go.
    const qsizetype at = text.indexOf(runningVersion);
    // Nothing is cut when the version is missing (indexOf gives -1) or starts within the first two
    // characters. Example: "new<br>- 1.2.3 fixes" with version 1.2.3 finds the "<br" at 3 and
    // keeps "new".
    if (at >= 2) {
        const qsizetype br = text.left(at - 2).lastIndexOf(QStringLiteral("<br"));
        if (br >= 0) text.truncate(br);
    }
    text = QStringLiteral("<HTML><body>") + text + QStringLiteral("</body></HTML>");

    // Links keep their text. Every pass shortens the text, and an "<a" without its
    // closing tag ends the loop.
    for (;;) {
        const qsizetype open = text.indexOf(QStringLiteral("<a"));
        if (open < 0 || open >= text.size() - 1) break;
        const qsizetype close = text.indexOf(QStringLiteral("</a>"), open);
        const qsizetype gt = text.indexOf(QLatin1Char('>'), open);
        if (close < 0 || gt < 0 || gt > close) break;
        // The anchor from "<a" to "</a>" becomes the text between its first ">" and "</a>": <a
        // href="x">more</a> leaves more.
        text.replace(open, close + 4 - open, text.mid(gt + 1, close - gt - 1));
    }
    // Removed after the links are reduced, so a link with this text disappears entirely.
    text.remove(QStringLiteral("Смотреть все изменения >>"));
    return text;
}

FrmObnova::FrmObnova(QWidget* parent, const QString& pageUrl, const QString& news)
    : QDialog(parent), pageUrl_(pageUrl), news_(news) {
    setObjectName(QStringLiteral("FrmObnova"));
    setWindowTitle(QStringLiteral("Информация об обновлениях"));
    setWindowIcon(parent ? parent->windowIcon() : ProgramIcon());
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The widget does not follow links itself, so a click leaves the news in place.
    WebBrowser1->setOpenLinks(false);
    Ok = new QPushButton(QStringLiteral("Обновить"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setAutoDefault(false);
    Cancel = new QPushButton(QStringLiteral("Закрыть"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setAutoDefault(false);
    EnterPressesFocusedButton(Ok);
    EnterPressesFocusedButton(Cancel);
    connect(Ok, &QPushButton::clicked, this, &FrmObnova::Ok_Click);
    connect(Cancel, &QPushButton::clicked, this, &FrmObnova::Cancel_Click);
    resize(TwipsToPixels(8000, parent), TwipsToPixels(6000, parent));
    Form_Load();
}

FrmObnova::~FrmObnova() = default;

void FrmObnova::Form_Load() {
    if (!pageUrl_.isEmpty()) {
        setWindowTitle(QStringLiteral("Удаленный доступ"));
        Ok->hide();
        // No web engine here: the page opens in the user's browser.
        const QUrl url(pageUrl_);
        // The guarded pointer makes a failure that is reported after the dialog is gone do
        // nothing.
        const auto notOpened = [page = QPointer<QTextBrowser>(WebBrowser1), text = pageUrl_] {
            if (page)
                page->setPlainText(QStringLiteral("Не удалось открыть страницу в браузере: ") +
                                   text);
        };
        // Set before opening, so a failure, reported at once or later, replaces it.
        WebBrowser1->setPlainText(QStringLiteral("Страница открыта в браузере: ") + pageUrl_);
        if (url.isValid())
            OpenWithDesktop(url, [notOpened](DesktopOpenFailure) { notOpened(); });
        else
            notOpened();
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    WebBrowser1->setHtml(CleanUpdateNews(
        news_, QStringLiteral("%1.%2.%3").arg(kAppMajor).arg(kAppMinor).arg(kAppRevision)));
}

void FrmObnova::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The page above, the buttons below it at the right.
    const int gap = TwipsToPixels(50, this);
    const QSize ok = Ok->sizeHint();
    const QSize cancel = Cancel->sizeHint();
    const int buttonHeight = std::max(ok.height(), cancel.height());
    // The browser takes what is left after the button row and three gaps, never below 0; the
    // buttons sit one gap under its bottom edge, Cancel 250 twips from the right and Ok 100 twips
    // left of Cancel.
    const int browserHeight = std::max(0, height() - buttonHeight - 3 * gap);
    WebBrowser1->setGeometry(0, TwipsToPixels(5, this),
                             std::max(0, width() - TwipsToPixels(200, this)), browserHeight);
    const int top = WebBrowser1->geometry().bottom() + gap;
    Cancel->setGeometry(width() - TwipsToPixels(250, this) - cancel.width(), top, cancel.width(),
                        buttonHeight);
    Ok->setGeometry(Cancel->x() - TwipsToPixels(100, this) - ok.width(), top, ok.width(),
                    buttonHeight);
}

void FrmObnova::Ok_Click() {
    // Both buttons are disabled before the update runs, since it shows its own message boxes while
    // this dialog is still open. confirmed_ becomes true whether or not the updater started.
    Ok->setEnabled(false);
    Cancel->setEnabled(false);
    RunProgramUpdate();
    confirmed_ = true;
    accept();
}

void FrmObnova::Cancel_Click() {
    confirmed_ = false;
    reject();
}

bool RunWebPageWindow(QWidget* owner, const QString& url) {
    FrmObnova page(owner, url);
    RunModal(&page);
    // confirmed_ is set only by Ok_Click, and Ok is hidden in page mode.
    return page.confirmed();
}
