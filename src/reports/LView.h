#pragma once
// The rating window "Отчет по специальностям": the rating of every speciality (upper
// list) and of the groups of the chosen speciality (lower list) for a period, each
// with a chart of one of its columns. One window at a time; it saves nothing.
// The numbers come from RatingData; the window lays them out, sorts and charts them.

#include <QDate>
#include <QList>
#include <QVariant>
#include <QWidget>

#include "platform/ChildWindow.h"
#include "reports/RatingEngine.h"

class QChartView;
class QDateEdit;
class QKeyEvent;
class QLineEdit;
class QMdiSubWindow;
class QRadioButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class LView : public QWidget {
    Q_OBJECT

public:
    // Builds the window and runs its Load: the period and grade kind from the
    // settings, then both ratings.
    explicit LView(QWidget* parent = nullptr);
    ~LView() override;

    // ---- controls (objectName as the member's name; arrays as "Name(i)") ----
    QToolBar* Toolbar1 = nullptr;
    QDateEdit* DTPicker1[2] = {};  // start and end of the period
    QRadioButton* Option1[2] = {};  // "Оценки за месяц", "Итоговые оценки"
    QTreeWidget* Lv1 = nullptr;     // specialities
    QTreeWidget* LV2 = nullptr;     // groups of the chosen speciality
    QChartView* MSChart2 = nullptr;  // chart of Lv1
    QChartView* MSChart1 = nullptr;  // chart of LV2
    QLineEdit* NOTD = nullptr;       // hidden: the argument of the last group build

    // ---- state ----
    // Header clicks of both lists take turns: ascending, descending, ascending...
    int SortStep = 0;
    // Sort kind of each column of the list built last (0 text, 1 number).
    QList<int> ColumnSortKinds;
    // The period of the last speciality build; the group build uses these copies.
    QDate RatingPeriodStart;
    QDate RatingPeriodEnd;
    // The final-grade window of the last speciality build made with final grades.
    QDate FinalPeriodStart;
    QDate FinalPeriodEnd;
    // Statements the last speciality or group build ran.
    quint64 LastBuildStatements = 0;

    // ---- procedures ----
    void Form_Load();
    // Rebuilds the speciality list from the pickers' period, charts its final place,
    // selects its first row and builds that speciality's groups.
    void BuildSpecialityRating();
    // Rebuilds the group list for the speciality selected in Lv1; the argument only
    // goes into NOTD.
    void BuildGroupRating(const QVariant& argument);
    // Charts a column of Lv1 (grafik) or LV2 (grafik2); column 1 (the names) charts
    // the final place and is set to it when the list has rows.
    void grafik(int& column);
    void grafik2(int& column);
    // A header click (1-based header number) in either list.
    void Lv1_ColumnClick(int header);
    void LV2_ColumnClick(int header);
    void Lv1_ItemClick(QTreeWidgetItem* item);
    void Option1_Click(int index);
    // Places the lists and charts for the window's size.
    void Form_Resize();

    // What the print of the rating reads.
    QString periodText() const;
    QString gradeKindText() const;
    // The speciality's name of the selected row of Lv1; empty when none.
    QString selectedSpecialityName() const;

    // Chart sizes in twips, as the mouse enlarges and shrinks them.
    int chart1Width() const { return chart1Width_; }
    int chart1Height() const { return chart1Height_; }
    int chart2Width() const { return chart2Width_; }
    int chart2Height() const { return chart2Height_; }

    // The size a new window opens with: wide enough for the lists' columns.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    RatingQuery currentQuery() const;
    void setUpColumns(QTreeWidget* list, const QStringList& captions);
    void fillList(QTreeWidget* list, const QList<RatingRow>& rows, bool specialities);
    void buildGroups(const RatingData* data);
    void sortList(QTreeWidget* list, int header);
    void chart(QChartView* view, QTreeWidget* list, int& column);
    void onPickerEdited();
    void setChartSize(int chart, int width, int height);
    // Activation: the ratings again when a write was counted since the last build.
    void onActivated();

    ChildActivation activation_;
    bool quiet_ = false;      // code is changing the lists: no row-click handling
    bool pressing_ = false;   // a mouse button is down over Lv1
    int builtAtChange_ = -1;  // the change counter of the last speciality build
    int builtAtImport_ = -1;  // and the import counter
    // The charts open at the size they take back when the mouse is over the lists.
    int chart1Width_ = 4000;
    int chart1Height_ = 2000;
    int chart2Width_ = 4000;
    int chart2Height_ = 2000;
};

// The open rating window; nullptr when none is open.
LView* FindRatingWindow();
// The menu command: brings the open rating window to the front, or opens one as a
// child of the main window.
LView* ShowRatingWindow();
