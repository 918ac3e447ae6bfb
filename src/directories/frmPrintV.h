#pragma once
// The chooser of groups (or specialities, subgroups), teachers or classrooms: either
// everything or a checked set of one list. The caller hands in what to offer and its last
// choice as a GroupChoiceRequest and gets the new choice back as a GroupChoiceResult.

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QFrame;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// What the chooser's lists hold.
enum class GroupChoiceOf {
    Groups,      // specialities, groups and (when asked) subgroups
    Teachers,    // departments and teachers
    Classrooms,  // classroom types and classrooms
};

// What the chooser offers, seeded with the caller's last choice.
struct GroupChoiceRequest {
    GroupChoiceOf of = GroupChoiceOf::Groups;
    bool subgroups = false;  // groups: a third list, of subgroups
    bool offerLink = false;  // the box "Связать нагрузки" is shown (it starts unticked)
    int option = 0;          // 0 everything, else the option 1..3 chosen last time
    QList<qint64> ids{};     // the keys checked last time in that option's list
};

// The new choice after OK; after Cancel or the close box only confirmed (false).
struct GroupChoiceResult {
    bool confirmed = false;
    int option = 0;          // 0 everything, else the option 1..3 chosen
    QList<qint64> ids{};     // keys of the checked rows, top to bottom; empty for option 0
    QString text{};          // "Все", or the checked rows' names joined by ", "
    bool linkLoads = false;  // the box "Связать нагрузки" was ticked
};

// Shows the chooser modally for the request.
GroupChoiceResult ShowGroupChoice(const GroupChoiceRequest& request, QWidget* parent = nullptr);

class frmPrintV : public QDialog {
    Q_OBJECT

public:
    explicit frmPrintV(const GroupChoiceRequest& request = {}, QWidget* parent = nullptr);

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
    // The choice once OK has ended with a valid one; unconfirmed and empty from Load on,
    // after Cancel and on the close box.
    const GroupChoiceResult& result() const { return result_; }
    bool confirmed() const { return result_.confirmed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void place(QWidget* w, int left, int top, int width, int height);
    GroupChoiceRequest request_;
    GroupChoiceResult result_;
    bool loaded_ = false;
};
