#pragma once
// The lessons import window "Импорт занятий": the source's lessons of a period, and
// its OK that merges them (with their directories and loads) into the working database.

#include <QDate>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "db/DirectoryKind.h"
#include "import/ImportWindows.h"
#include "import/LessonsImport.h"
#include "platform/ChildWindow.h"

class DatePicker;
class QDateEdit;
class QLabel;
class QPushButton;
class QToolBar;
class QTreeWidget;

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The default period, the file choice and the first list. False: the window
    // closes before it is seen. `today` stands for the current date.
    bool Form_Load(const QDate& today = QDate::currentDate());
    // The source read for the window's period and its lessons listed. False when the
    // import ends here (the user is told): the file could not be read, or memory could
    // not hold what the period takes. A period that takes more than the readers' limits
    // is refused with an empty list (PeriodRefusal, told in the window's status line with
    // OK unavailable), and a shorter one may be chosen.
    bool refImp();
    // Its two steps: the source read for the period (false as above; a period refused is
    // true), and the list of the lessons read (false when memory could not hold it; *listed
    // false when the file lacks the tables of a schedule).
    bool readSource();
    bool fillList(bool* listed = nullptr);
    // The period chosen: its length checked (a note only), the source read and listed.
    // A date typed or stepped through is chosen when the user is done with its box (Enter,
    // the box left, or a second after the last key in it); the calendar's choice, at once.
    void Dat1_CloseUp();
    void Dat2_CloseUp();
    void Спр_ColumnClick(int header);
    void OKButton_Click();
    void CancelButton_Click();
    // The merge of the source for the window's period; closes the window. A period
    // refused is refused again, and the window stays.
    void importNew();

    DirectoryKind WindowKind = kKindLessons;
    QString SourcePath;
    // What the source holds for the period the list shows, as read for it; nullptr
    // while the period is refused (PeriodRefusal says why).
    std::unique_ptr<LessonsSource> Source;
    // What the window tells under the list of the period shown.
    LessonsListNotes Notes;
    QString PeriodRefusal;
    int SortColumn = 0;
    bool SortDescending = false;

    QToolBar* Toolbar1 = nullptr;
    QDateEdit* Dat1 = nullptr;
    QDateEdit* Dat2 = nullptr;
    QTreeWidget* Спр = nullptr;
    // The window's status line: a period refused for its size; the lessons whose date or
    // timetable project cannot be read (never imported), the lessons of the list the merge
    // will leave out and why, and the source's namesake teachers.
    QLabel* StatusLine = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Комманда2 = nullptr;

    // The time after the last key in a date box at which the period typed is chosen.
    static constexpr int kPeriodSettlesMs = 1000;

    // The size the window fits: every column's share of the list as wide as its texts.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What each column needs: its least width and the width of its texts.
    void columnWants(QList<int>* floors, QList<int>* targets) const;
    void fitColumns();
    void closeWindow();
    void periodEdited(DatePicker* box);
    bool outOfMemory();
    void showPeriodState(bool listed);

    ChildActivation activation_;
    QTimer periodTimer_;
    bool periodPending_ = false;   // a date changed that the list does not show yet
    QDate listedFrom_, listedTo_;  // the period the list was last read for
    bool enterPressed_ = false;    // a date box's Enter is being handled
};
