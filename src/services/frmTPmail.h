#pragma once
// "Письмо в техническую поддержку": the user writes to the maker's technical support;
// the letter goes out by SMTP with up to three chosen files and the change logs.
// The sender's details are remembered between letters.

#include <QDialog>
#include <QList>

#include "services/SupportLetter.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class frmTPmail : public QDialog {
    Q_OBJECT
public:
    explicit frmTPmail(QWidget* parent = nullptr);
    ~frmTPmail() override;

    // Sends one letter from the support mailbox; never shows anything itself.
    LetterOutcome Send_Mail(const QString& recipient, const QString& subject, const QString& body,
                            const QStringList& attachments);

    QGroupBox* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text4 = nullptr;
    QList<QRadioButton*> Option1;
    QLabel* Label5 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QLabel* Label3 = nullptr;
    QList<QLineEdit*> Text3;
    QList<QPushButton*> Command1;
    QList<QPushButton*> Command2;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;

    bool sending() const { return sending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Form_Load();
    void Option1_Click();
    void Command1_Click(int index);
    void Command2_Click(int index);
    void Ok_Click();
    void Cancel_Click();
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The first required field left blank, or nullptr.
    bool checkRequired();

    bool sending_ = false;
};
