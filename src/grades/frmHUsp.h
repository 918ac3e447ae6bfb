#pragma once
// The grades journal: the grades of one group (or subgroup) in one subject, by day of
// a month ("Текущие") or by month of the study period with the final grade
// ("Итоговые"). The window holds the filters, keeps them in the settings, turns keys,
// clicks, the toolbar and the main window's grade commands into grade entries, and
// shows the figures under the grid. One child window of the main window.
//
// Every user action builds the grid once: filters set by code do not cascade.

#include <QList>
#include <QString>
#include <QWidget>

#include "grades/UspGrid.h"
#include "grades/UspJournal.h"
#include "platform/ChildWindow.h"

class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiSubWindow;
class QRadioButton;
class QScrollBar;
class QToolBar;
class UspGridModel;
class UspGridView;

class frmHUsp : public QWidget {
    Q_OBJECT
public:
    explicit frmHUsp(QWidget* parent = nullptr);
    ~frmHUsp() override;

    // ---- controls (objectName as the member's name) ----
    QComboBox* Cm1 = nullptr;       // months
    QLineEdit* Text1 = nullptr;     // year text
    QScrollBar* UD1 = nullptr;      // year up-down
    QComboBox* Cm2 = nullptr;       // groups
    QComboBox* CmPg = nullptr;      // subgroups
    QListWidget* List1 = nullptr;   // subjects of the period
    QRadioButton* Option1[2] = {};  // "Текущие", "Итоговые"
    UspGridView* HF1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QGroupBox* Frame1 = nullptr;  // "По группе"
    QGroupBox* Frame2 = nullptr;  // "По студенту"
    QLabel* Label1[14] = {};      // captions
    QLabel* Label2[14] = {};      // figures

    // ---- state ----
    int ViewMode = 0;  // 0 month, 1 study year in one calendar year, 2 over two
    int MonthNo = 1;   // 1..12
    qint64 GroupId = 0;
    int ColumnUnit = 300;  // twips

    // ---- procedures other windows call ----
    // Enters a grade code (5, 4, 3, 2, 1 "Зачет", -1 clear) into the current cell.
    void ВписатьОценку(int code);
    // Rebuilds the grid from the filters and the database.
    void FillUspGrid();
    // Recomputes the figures under the grid.
    void CalcUspStats();
    // The main window's "У&далить оценку".
    void DeleteGradeCommand();
    UspPrintFilters printFilters() const;
    // The toolbar's "Авторасчет": the calculation dialog with this view's presets, and
    // a new build afterwards unless it was cancelled.
    void OpenAutoCalc();

    // The filters as the grid and the entries read them now.
    UspFilters currentFilters() const;
    // The last build.
    const UspGridData& grid() const { return grid_; }
    UspGridModel* gridModel() const { return model_; }
    QAction* ToolbarButton(const QString& key) const;
    // Grid coordinates: row 1.. are the students (0 none), columns as built.
    int currentGridRow() const;
    int currentGridColumn() const;
    void setCurrentCell(int gridRow, int gridColumn);
    // Grid builds and the statements of the last one, for tests and benchmarks.
    int buildCount() const { return builds_; }
    quint64 lastBuildStatements() const { return lastStatements_; }

    void Form_Activate();
    // The size the window opens with: its filters, its whole grid and the figures.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void applyColumnWidths(bool fromResize);
    int contentWidth(int column) const;
    int filterWidth(int room) const;
    int nameColumnCap(int room) const;

    // Reactions to the user's filter changes; each ends in one build.
    void Cm1_Click();
    void Cm2_Click();
    void CmPg_Click();
    void List1_Click();
    void Text1_Change();
    void UD1_Change();
    void Option1_Click(int index);

    // Sets the view (state, controls, year text, "rejim") without building.
    void applyView(int index);
    void setYearText(const QString& text);
    // Fills the subject list for the filters and builds the grid.
    void refillSubjectsAndBuild();
    // After the options were saved: the subjects and the grid of the filters shown.
    void optionsSaved();
    void fillSubjects();
    // Fills the subjects again, keeps the one chosen while the list has it, and builds.
    void refillKeepingSubject();
    void selectMonthFromSettings();
    void HF1_KeyDown(const QKeyEvent& key);
    void HF1_RightClick(const QPoint& viewportPos, QWidget* viewport);
    void Toolbar1_ButtonClick(const QString& key);
    void moveDown(int gridRow, int gridColumn);

    UspGridModel* model_ = nullptr;
    UspGridData grid_;
    UspFilters shownFilters_;  // the filters of the last build
    int builds_ = 0;
    quint64 lastStatements_ = 0;
    ChildActivation activation_;
    bool unloaded_ = false;
    bool forwarding_ = false;
};
