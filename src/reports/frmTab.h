#pragma once
// "Печать табеля": the students of one group whose monthly report cards are printed,
// every one marked as the choice opens, and whether the cards go without grades. A
// new choice for every request, so it always lists the group just asked for.

#include <QDialog>
#include <QList>
#include <optional>

#include "reports/Documents.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class frmTab : public QDialog {
    Q_OBJECT
public:
    explicit frmTab(int groupId, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;         // "Выберите студентов:"
    QPushButton* Command1 = nullptr;  // "+": marks every student
    QPushButton* Command2 = nullptr;  // "-": unmarks every student
    QListWidget* List1 = nullptr;     // one checkable item per student, its key as data
    QCheckBox* Ch = nullptr;          // "Печать без оценок"
    QPushButton* Print = nullptr;     // "Печать", the default button
    QPushButton* Close = nullptr;     // "Отмена"

    // The keys of the marked students, in list order.
    QList<int> markedStudents() const;
    bool withoutGrades() const;

    void Print_Click();
    void markAll(bool marked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the choice for the request's group modally. The request with the students
// marked and "Печать без оценок", or nothing when the user cancelled.
std::optional<DocumentRequest> ChooseReportCardStudents(const DocumentRequest& request);
