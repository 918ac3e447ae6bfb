#pragma once
// The choice of the rating columns to print ("Печатная форма"): one box per rating
// column 1..25, all marked when the window opens. It lives beside the rating window
// without being modal; Esc on a box only hides it, so the marks wait for the next
// print command.

#include <QList>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;

class frmPrintGraf : public QWidget {
    Q_OBJECT

public:
    explicit frmPrintGraf(QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QCheckBox* Check1[25] = {};       // box k: rating column k + 1
    QPushButton* Command1 = nullptr;  // "Печать"
    QPushButton* Command2 = nullptr;  // "Отмена"
    QPushButton* Command3 = nullptr;  // "Помощь"
    QPushButton* Отметить[2] = {};    // 0 "--" clears all, 1 "+" marks all

    QList<bool> marks() const;

    void Command1_Click();
    void Command2_Click();
    void Отметить_Click(int index);
    // Unloads the window: its marks are gone.
    void Unload();
    bool isUnloaded() const { return unloaded_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place(QWidget* w, int left, int top, int width, int height);
    // Gives the window it was opened from the focus back.
    void returnToOpener();
    friend frmPrintGraf* ShowPrintGraf();
    QPointer<QWidget> opener_;  // the active child when the print command opened it
    bool focused_ = false;
    bool unloaded_ = false;  // closed, waiting for its deletion
};

// The main window's print command while the rating window is active: shows the
// loaded (perhaps hidden) print choice again as it was, or loads a new one with every
// box marked.
frmPrintGraf* ShowPrintGraf();
// The loaded print choice, shown or hidden; nullptr when none is loaded.
frmPrintGraf* FindPrintGraf();
