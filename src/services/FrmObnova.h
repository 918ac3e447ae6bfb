#pragma once
// "Информация об обновлениях": the update news with the "Обновить" button, or, in page
// mode ("Удаленный доступ"), a web page, which opens in the user's browser.

#include <QDialog>

class QPushButton;
class QTextBrowser;

// The news as the window shows it: escapes turned back, the entries of the running
// version and older cut off, links reduced to their text.
QString CleanUpdateNews(QString news, const QString& runningVersion);

class FrmObnova : public QDialog {
    Q_OBJECT
public:
    // With a page address the window shows that page ("Удаленный доступ"); without one
    // it shows `news`, the update news as the update service sent it.
    explicit FrmObnova(QWidget* parent = nullptr, const QString& pageUrl = QString(),
                       const QString& news = QString());
    ~FrmObnova() override;

    QTextBrowser* WebBrowser1 = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;

    // True after "Обновить"; false otherwise (the caller then reports the cancel).
    bool confirmed() const { return confirmed_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Ok_Click();
    void Cancel_Click();

    bool confirmed_ = false;
    QString pageUrl_;
    QString news_;
};
