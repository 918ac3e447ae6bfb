#pragma once
// The quote picker: a small modal list of quotation marks. The mark chosen travels
// back in gSimText (chosen() tells that one was), and its position is offered first
// next time.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The chosen mark; empty when the picker opens and when nothing was chosen.
extern QString gSimText;
// The position of the last choice; 0 at start.
extern int gSimIndex;

class frmSim : public QDialog {
    Q_OBJECT
public:
    explicit frmSim(QWidget* parent = nullptr);

    QStringList QuoteCaptions;  // shown in the list
    QStringList QuoteTexts;     // inserted

    void OKButton_Click();
    void CancelButton_Click();
    void reject() override;
    // True when OK took a mark; false after Cancel, after an OK without one, and on the
    // close box.
    bool chosen() const { return chosen_; }

private:
    QListWidget* List1;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    bool chosen_ = false;
};
