#pragma once
// The chooser of groups (or specialities, subgroups), teachers or classrooms: either
// everything or a checked set of one list. Shown only through PrepareGroupChoice,
// which seeds it with the caller's last choice and hands the new one back.

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The chooser's result after OK (and its seed before it opens).
extern int gChoiceOption;         // 0 everything, else the option 1..3 chosen
extern int gChoiceCount;          // keys in gChoiceIds; 0 for option 0
extern QList<qint64> gChoiceIds;  // keys of the checked rows, top to bottom
extern QString gChoiceText;       // "Все", or the checked rows' names joined by ", "
extern bool gChoiceLinkLoads;     // the box "Связать нагрузки" was ticked

// Shows the chooser seeded with option, count and keys (entries 0..count-1), for
// groups (kind 0, with a third list of subgroups when `subgroups`), teachers (1) or
// classrooms (2), offering the box "Связать нагрузки" when `link` is true. After OK
// the new choice is written back into option, count, keys and link, and label (when
// given) shows gChoiceText; after Cancel nothing of the caller's changes. Returns
// whether the chooser ended with OK.
bool PrepareGroupChoice(int& option, int& count, QList<qint64>& keys, QLabel* label, int kind,
                        bool subgroups, bool& link, QWidget* parent = nullptr);

class frmPrintV : public QDialog {
    Q_OBJECT

public:
    explicit frmPrintV(QWidget* parent = nullptr);

    // Set before the dialog is shown.
    int ChoiceKind = 0;  // 0 groups, 1 teachers, 2 classrooms
    bool WithSubgroups = false;
    bool ShowLinkOption = false;

    QFrame* Frame1 = nullptr;
    QRadioButton* Выбор[4] = {};
    QTreeWidget* Отд[4] = {};  // 1..3; element 0 is unused
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;  // OK
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdApply = nullptr;  // help: the user manual
    QPushButton* Command2[2] = {};    // 0 "+" check all, 1 "-" clear all

    // Fills the lists and restores the seed; runs once, when the dialog is first shown.
    void Form_Load();
    void Form_Resize();
    void Выбор_Click(int index);
    void Command1_Click();
    void Command2_Click(int index);
    void CancelButton_Click();
    // True once OK has ended with a valid choice; false from Load on, after Cancel and
    // on the close box.
    bool confirmed() const { return confirmed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void place(QWidget* w, int left, int top, int width, int height);
    bool loaded_ = false;
    bool confirmed_ = false;
};
