#pragma once
// The choice of the columns a printed form shows: one box per column, ticked or
// cleared. The caller hands in the captions and a settings key (univers), shows the
// window and, after OK, finds the choice in gPrintColumnsMask: one "1" or "0" per
// column. The same mask is kept in the settings, section "User", under that key, and
// the next opening starts from it.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The last confirmed choice of columns.
extern QString gPrintColumnsMask;
// The window's mode: 4 gives it the captions of a file-creation dialog, 2 and 3 make it
// wider. Nothing sets it yet; it stays 0.
extern int gUrDialMode;

class frmUrDial : public QDialog {
    Q_OBJECT

public:
    explicit frmUrDial(QWidget* parent = nullptr);

    // The column captions: "№ п/п" first, then columns(1)..columns(n - 1 - dropCount),
    // with the entry before subColumn replaced by the list columns(subColumn) (expand)
    // or by subCaption. `key` is the settings key of the choice.
    void univers(const QVariantList& columns, const QString& key, int subColumn,
                 const QString& subCaption, int dropCount, bool expand);

    QStringList PrintColumnCaptions;
    QString PrintColumnsKey;
    // The settings key the choice is read from and stored under: the caller's key, or
    // "Opt" and the mode when the caller gave none.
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
    // True once OK has stored a valid choice in gPrintColumnsMask; false from Load on,
    // after Cancel and on the close box.
    bool confirmed() const { return confirmed_; }
    void Отметить_Click(int index);
    void cmdApply_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int px(int twips) const;
    bool loaded_ = false;
    bool confirmed_ = false;
};
