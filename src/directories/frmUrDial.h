#pragma once
// The choice of the columns a printed form shows: one box per column, ticked or
// cleared. The caller hands in the captions and a settings key as a PrintColumnsRequest
// (frmUrDial::univers builds it from the caller's columns) and, after OK, finds the choice in the
// PrintColumnsResult: one "1" or "0" per column. The same mask is kept in the settings,
// section "User", under that key, and the next opening starts from it.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QCheckBox;
class QGroupBox;
class QPushButton;

struct PrintColumnsRequest {
    QStringList captions{};  // the columns, "№ п/п" first
    QString key{};           // the settings key of the choice; empty: "Opt0"
};

struct PrintColumnsResult {
    bool confirmed = false;  // OK ended with a valid choice, stored under the key
    QString mask{};          // one "1" (ticked) or "0" per caption; empty unless confirmed
};

// Shows the chooser modally for the request.
PrintColumnsResult ShowPrintColumns(const PrintColumnsRequest& request, QWidget* parent = nullptr);

class frmUrDial : public QDialog {
    Q_OBJECT

public:
    explicit frmUrDial(const PrintColumnsRequest& request = {}, QWidget* parent = nullptr);

    // The request for these columns: "№ п/п" first, then columns(1)..columns(n - 1 -
    // dropCount), with the entry before subColumn replaced by the list columns(subColumn)
    // (expand) or by subCaption. `key` is the settings key of the choice.
    static PrintColumnsRequest univers(const QVariantList& columns, const QString& key,
                                       int subColumn, const QString& subCaption, int dropCount,
                                       bool expand);

    const PrintColumnsRequest& request() const { return request_; }
    // The settings key the choice is read from and stored under: the caller's key, or
    // "Opt0" when the caller gave none.
    QString StorageKey() const;

    QGroupBox* Frame1 = nullptr;
    QList<QCheckBox*> Ch1;
    QPushButton* Отметить[2] = {};  // 1 "+" ticks all, 0 "--" clears all
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdApply = nullptr;  // help

    void Form_Load();
    void Form_Resize();
    void OKButton_Click();
    void CancelButton_Click();
    // The choice once OK has stored a valid one; unconfirmed and empty from Load on,
    // after Cancel and on the close box.
    const PrintColumnsResult& result() const { return result_; }
    bool confirmed() const { return result_.confirmed; }
    void Отметить_Click(int index);
    void cmdApply_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int px(int twips) const;
    PrintColumnsRequest request_;
    PrintColumnsResult result_;
    bool loaded_ = false;
};
