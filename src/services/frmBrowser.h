#pragma once
// "Ваш Помощник": the assistant page, whose links open the program's directories,
// journals, documents and options, with the choice to show it at every start.

#include <QWidget>

#include "services/ServiceWindows.h"

class QCheckBox;
class QTextBrowser;
class QUrl;

class frmBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmBrowser(QWidget* parent = nullptr);
    ~frmBrowser() override;

    // The open assistant window, or nullptr.
    static frmBrowser* instance();

    QTextBrowser* WebBrowser1 = nullptr;
    QCheckBox* Check1 = nullptr;

    // Places the window (its frame, when it is a child of the main window) as stored.
    void Form_Load();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The least size of its frame (the window itself without one), in twips.
    QSize leastFrameTwips() const;
    void Check1_Click();
    void WebBrowser1_BeforeNavigate2(const QUrl& url);

    QString page_;
    bool PageOpened = false;
};
