#pragma once
// The quote picker: a small modal list of quotation marks. The caller hands in the
// position to offer first (QuotePickRequest) and gets the mark chosen, if any, back as a
// QuotePickResult.

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

struct QuotePickRequest {
    int row = 0;  // the position offered first; one outside the list offers none
};

struct QuotePickResult {
    bool chosen = false;  // OK took a mark; false after Cancel, after an OK without one
                          // and on the close box
    QString text{};       // the mark to insert; empty unless chosen
    int row = 0;          // its position in the list; 0 unless chosen
};

// Shows the picker modally for the request.
QuotePickResult ShowQuotePicker(const QuotePickRequest& request, QWidget* parent = nullptr);

class frmSim : public QDialog {
    Q_OBJECT
public:
    explicit frmSim(const QuotePickRequest& request = {}, QWidget* parent = nullptr);

    QStringList QuoteCaptions;  // shown in the list
    QStringList QuoteTexts;     // inserted

    void OKButton_Click();
    void CancelButton_Click();
    void reject() override;
    const QuotePickResult& result() const { return result_; }

private:
    QListWidget* List1;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QuotePickResult result_;
};
