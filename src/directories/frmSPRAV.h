#pragma once
// The directory window: the list of one directory kind (or of the teaching load) with
// its filters, toolbar and keys. One window per kind; the kind is taken from gSprKind
// when the window is made and never changes. Commands that change rows go through the
// record card and the procedures of their own files; the window rebuilds its list
// (ref) after each of them.

#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "directories/DirectoryKinds.h"
#include "platform/ChildWindow.h"
#include "record_editor/RecordCard.h"

class QAction;
class QComboBox;
class QLabel;
class QMdiSubWindow;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class LessonListModel;

class frmSPRAV : public QWidget {
    Q_OBJECT

public:
    // Sets the window up for the kind in gSprKind (columns, toolbar, filters, caption).
    explicit frmSPRAV(QWidget* parent = nullptr);
    ~frmSPRAV() override;

    // ---- state the window's commands share ----
    DirectoryKind WindowKind = kKindNagr;
    // Column 0 is hidden and carries each row's sort key; the last column (every kind
    // but the lessons list) is the hidden row key; the teaching load has its link
    // number just before it.
    QList<DirectoryColumn> Columns;
    QString ListQuery;  // SQL text, or a bare table name
    QVariantList ListParams;
    int SortColumn = 1;  // 1-based header number of the last sort of Спр
    bool SortDescending = false;
    int LinkedSortColumn = 1;  // the same for Спр2
    bool LinkedSortDescending = false;
    bool FirstActivation = true;
    // The last choice confirmed in the chooser of copying loads to groups: option
    // (0 all groups, 1 specialities, 2 groups, 3 subgroups), its keys and the link box.
    int CopyChoiceOption = 2;
    int CopyChoiceCount = 0;
    QList<qint64> CopyChoiceIds;
    bool CopyChoiceLink = true;

    // ---- controls (objectName as the member's name; arrays as "Name(i)") ----
    QTreeWidget* Спр = nullptr;   // the list
    QTreeWidget* Спр2 = nullptr;  // teaching load: the loads linked with the chosen one
    QToolBar* Toolbar1 = nullptr;
    QWidget* Рамка4 = nullptr;  // holds the filter label and combos
    QLabel* Метка2[1] = {};     // filter type switch; the type is its Tag
    QComboBox* Cm1[2] = {};     // 0: the filter list, 1: the students' subgroups
    QLabel* Label1[6] = {};     // teaching load totals
    QLabel* lblVib = nullptr;   // never shown: the groups last chosen for copying loads
    // The lessons list (kind 18 only, in Спр's place): read a page at a time as it
    // scrolls. Спр stays, hidden and empty, and hands its focus to the view.
    QTreeView* LessonView = nullptr;
    LessonListModel* LessonModel = nullptr;

    // ---- column helpers ----
    // Tree column of the row key (the last column); -1 when the list has no columns.
    int KeyColumn() const;
    // The key in a row's last column; 0 when it holds no whole number of at least 1.
    static qint64 RowKey(const QTreeWidgetItem* item, int keyColumn);
    // The filter type held by Метка2(0) (0 teacher, 1 group, 2 classroom).
    int FilterType() const;
    QAction* ToolbarButton(const QString& key) const;
    // The list's chosen row: its current row when selected, else its first selected
    // row; nullptr when none is selected.
    static QTreeWidgetItem* SelectedRow(QTreeWidget* list);
    // A value as the list shows it (dates short, line breaks as blanks).
    static QString CellText(const QVariant& value);

    // ---- procedures ----
    // Rebuilds Спр from the database for the current filter (and Спр2 for the
    // teaching load). Shows no message.
    void ref();
    // First activation restores the filters (teaching load, students); every other
    // kind rebuilds its list on each activation.
    void Form_Activate();
    // Shows filter type `type` on Метка2(index) and refills Cm1(index) with teachers,
    // groups or classrooms; the caller has put the type into the label's Tag.
    void SetNagrFilterCaption(int index, int type);
    // The command of a toolbar button key.
    void Toolbar1_ButtonClick(const QString& key);
    // Key handling of both lists (list 0: Спр, 1: Спр2); true when the key was used.
    bool SprListKeyDown(int key, Qt::KeyboardModifiers modifiers, int list);
    void Спр_DblClick();
    void Спр_ColumnClick(int header);
    void Спр2_ColumnClick(int header);
    // Switches the teaching load's filter between teacher and group, staying on the
    // teacher or group of the chosen load.
    void Метка2_MouseDown();
    // The subgroup of a student; 0 when it is empty or the student is missing.
    static QVariant define_subgrups(qint64 studentId);

    // The road to the record card: a new row, the selected row of `list`, or a copy of
    // it; each returns what the card did.
    CardResult AddSprRow();
    CardResult EditSprRow(QTreeWidget* list);
    CardResult CopySprRow(QTreeWidget* list);
    // Opens the card for the row `key` of this window's kind (0 for a new row); after a
    // save the list is rebuilt on the saved row.
    CardResult OpenSprEditor(QTreeWidget* list, qint64 key, bool copy);
    // After the card saved the row `key`: brings the filter to the saved row, rebuilds
    // the list once and selects that row alone in `list`.
    void AfterCardSaved(QTreeWidget* list, qint64 key);
    // Makes the row with that key the only selected row of the list; false when the
    // list has no such row.
    bool SelectRowByKey(QTreeWidget* list, qint64 key);

    // ---- the lessons list ----
    void SetUpLessonView();
    void FitLessonColumns();
    // Reads the lessons list again in the order of SortColumn. With keepRows the rows
    // down to the chosen one and the screen (and a page beyond) are read again and the
    // chosen lesson stays chosen (the row in its place when it is gone); otherwise one
    // page, on the chosen lesson when it is in it, else on the first row.
    void RefLessons(bool keepRows = true);
    // The chosen lesson's key (0 when none), the selected lessons' keys top to bottom.
    qint64 CurrentLessonKey() const;
    QList<qint64> SelectedLessonKeys() const;
    // Makes a row read so far the current and only selected row; false without it.
    bool SelectLessonRow(int row);

    // The import command: hands the kind (and the students' group) to the import
    // dialog and rebuilds the list afterwards.
    void RunImport();

    // ---- commands built in their own files ----
    void DeleteSprRows(QTreeWidget* list);
    void DeleteAllNagr();
    void CopyNagrToGroups(QTreeWidget* list);
    void LinkNagr();
    // Fills Спр2 with the loads linked with the given row of Спр.
    void FillLinkedNagrList(QTreeWidgetItem* item);
    // The main window's print command: the printed form of the list, its columns
    // chosen in frmUrDial, shown for printing or saved as PDF.
    void ПечатьСправочников();
    // Shows the import dialog for gSprKind (or the refusal of a kind that is not
    // imported); always true: the list is rebuilt whenever the dialog has closed.
    bool ShowImportDialog();
    // Whether the command of a toolbar key has been built; a button whose command is
    // not there yet is shown disabled.
    static bool CommandBuilt(const QString& key);

    // Writes the filter settings of the teaching-load and students windows.
    void SaveFilterSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void setUpForKind();
    void fitColumns(QTreeWidget* list);
    void onFilterChosen();
    void sortList(QTreeWidget* list, int header, int& sortColumn, bool& descending);
    // Chooses an entry of a combo without the rebuild its choice would start.
    static void chooseQuietly(QComboBox* combo, int index);

    // The size the window opens at: the one the user last gave it, else one that shows
    // the toolbar, the filters and every column in full, within the main window.
    void applyOpeningSize();
    QSize naturalSize() const;
    void lessonColumnWants(QList<int>* floors, QList<int>* targets, QList<double>* shares) const;
    static int TitleBarWidth(const QMdiSubWindow* sub);
    void saveUserSize();
    void setLeastSize();

    ChildActivation activation_;
    bool activationHooked_ = false;
    bool sized_ = false;  // the opening size has been applied
    QSize decoration_;    // the sub-window's frame and caption around the window
    bool settingsSaved_ = false;
};
