#pragma once
// The attendance journal "Посещаемость": one group's (or subgroup's) absences of one
// month, by day or by lesson of one subject. The window owns the filters, keeps month,
// year and view in the settings, and shows the month grid that BuildPosGrid describes.
// One window per program run (ShowPosJournal).
//
// Every filter change made by the user funnels into one pending rebuild served once per
// turn of the event loop; changes made by the window's own code run with the controls'
// signals blocked. Becoming the active child builds the grid again from the database as it
// is, whatever wrote to it; saved options rebuild it when they, or a counted write
// (gChangeCounter), changed what it shows.

#include <QDate>
#include <QWidget>

#include "attendance/PosGrid.h"
#include "attendance/PosJournal.h"
#include "platform/ChildWindow.h"

class FrozenGrid;
class PosGridModel;
class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMdiSubWindow;
class QMouseEvent;
class QSpinBox;
class QToolBar;

class frmHPos : public QWidget {
    Q_OBJECT
public:
    explicit frmHPos(QWidget* parent = nullptr);
    ~frmHPos() override;

    // Builds the grid now from the filters (one build). A build of the same journal puts
    // the user's cell, and the cell pressed before, back on the student and day they
    // stood for (FollowJournalCell); else the build's own cell is current.
    void FillPosGrid();
    // Builds the grid and gives it the focus, the user's cell put back as above.
    void RefreshPosGrid();
    // Asks for one build at the next turn of the event loop (several asks, one build).
    void requestRebuild();

    // Marking: step the current lesson's hours or open the day card; move the day's
    // hours to one kind; delete the day's absences (of the chosen subject, or all).
    void PosClick();
    void ИзменитьТипПропусков(bool excused);
    void УдалитьПропуск();

    PosJournalFilter printFilter() const;
    const PosGrid& grid() const;

    // State read by the marking.
    bool LessonView = false;
    int LastSubjectIndex = 1;
    int ColCount = 0;

    // Builds made so far and the statements the last one ran (for tests and the status).
    int buildCount() const { return buildCount_; }
    quint64 lastBuildStatements() const { return lastBuildStatements_; }

    // Controls by their names.
    QComboBox* Cm1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QSpinBox* UD1 = nullptr;
    QComboBox* Cm2 = nullptr;
    QComboBox* CmPg = nullptr;
    QListWidget* List1 = nullptr;
    FrozenGrid* HF1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QWidget* Рамка4 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // The size the window opens with: its filters and its whole grid.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize leastSize_;  // the least size it is usable at, from the last layout
    void Form_Load();
    void Form_Activate();
    // Builds again: the subject list too when an option it depends on changed; unless
    // evenUnchanged, only when a counted write or an option changed what the grid shows.
    void rebuild(bool evenUnchanged);
    void Form_Resize();

    // Reactions to the filters.
    void Cm2_Click();
    void CmPg_Click();
    void List1_Click(int row);
    void Text1_Change();
    void UD1_Change();
    void Toolbar1_ButtonClick(const QString& key);

    QString filterRefusal() const;
    PosGridFilter currentFilter() const;
    void selectRememberedSubject();
    void setColumnWidths();
    int filterWidth(int room) const;
    QList<int> naturalColumnWidths(int* headerHeight) const;
    void pressKeyCal();
    // The current cell's day and student; false with the refusal in the status line.
    bool readCellContext(int row, int col, QDate* date, qint64* studId);
    qint64 chosenSubject() const;
    void gridMousePress(QObject* viewport, QMouseEvent* event);
    void updateTypeButtons();
    // Moves the current cell for a rebuild: no cell is left by the user.
    void setCurrentByCode(int row, int col);
    // No cell pressed before (a grid of other filters, or its student or day gone): the
    // next press only selects.
    void forgetLastCell();
    // The build's own current cell, with the grid scrolled to its top left corner.
    void leaveBuildCell();
    // Runs the build a filter change asked for, before a key, press or command acts.
    void buildIfPending();
    int LastCellRow = 0;
    int LastCellCol = 0;
    PosGridFilter shownFilter_;
    bool movingByCode_ = false;
    // A filter or the view changed since the last build.
    bool filtersChanged_ = false;

    struct Seen {
        int changes = -1;
        bool useSchedule = false;
        int hours = 0;
        QDate periodStart;
        QDate periodEnd;
        bool operator==(const Seen&) const = default;
    };
    static Seen seenNow();

    PosGridModel* model_ = nullptr;
    QAction* keyCal_ = nullptr;
    QAction* keyDay_ = nullptr;
    bool loaded_ = false;
    ChildActivation activation_;
    bool rebuildPending_ = false;
    bool built_ = false;
    Seen lastBuilt_;
    int buildCount_ = 0;
    quint64 lastBuildStatements_ = 0;
};
