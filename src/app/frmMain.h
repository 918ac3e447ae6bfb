#pragma once
// The program's main window: the area the journals and directory lists open in, the
// menus, the toolbar, the status bar with the one message line and the working date,
// and the hidden month and year of the working date. Closing it ends the program.

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>

#include "app/MonthYearSelector.h"
#include "platform/Shell.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class ArchiveLetter;
class frmCalend;
class frmLogin;

class frmMain : public QMainWindow, public Shell {
    Q_OBJECT
public:
    // Builds the window and runs its Load: placement, bars, working date, folders,
    // settings record, options, selector, caption, study period.
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Shell.
    void setStatusText(const QString& text) override;
    QString statusText() const override;
    int workMonth() const override;
    int workYear() const override;
    QMdiArea* mdiArea() override;
    void showChild(QWidget* w) override;
    QMenu* actionMenu() override;
    bool runCommand(const QString& name) override;
    bool commandOffered(const QString& name) const override;

    // Shows the window in the state its placement restored (normal or maximised).
    void showPlaced();

    // Opens the options dialog: the click on the working date, the options command,
    // and the start when the working date is to be asked for.
    void ShowOptions();
    // Panel 2 of the status bar: the working date as "dd.mm.yyyy".
    void showWorkDate(const QDate& date);
    MonthYearSelector& selector() { return selector_; }

    // Attaches a command to its menu item or toolbar key; items without a command
    // stay disabled, so nothing offered is a dead end.
    void setCommand(const QString& name, std::function<void()> handler);
    // The print command for an active child window of a class (its metaObject's class
    // name); the empty class name is the print command with no child window active.
    // The print command is offered only while one of them applies.
    void setPrintCommand(const QString& windowClass, std::function<void(QWidget*)> handler);
    // The menu item, separator, menu or toolbar button of that name; nullptr if none.
    QAction* commandAction(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // Switches off (false) or back on the commands that need an open database.
    void EnableDbCommands(bool enable);

    // After the working database changed (or closed): the settings record, the options,
    // the selector, panel 2, the caption, the study period and the commands follow it.
    void DatabaseChanged();
    // Closes every child window and the other windows that show the database's data;
    // false when one of them stays open.
    bool closeChildWindows();

    // "&Архивировать базу данных": an archive copy of the working database; its path,
    // or the empty text when none was made.
    QString АрхивироватьБазу();
    // The letter to technical support with an archive copy of the database attached.
    void СоздатьПисьмо();
    ArchiveLetter* archiveLetter() const { return letter_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The bars are shown and hidden through the View menu only.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void wireCommands();
    void refreshAvailability();
    bool commandAvailable(const QString& name) const;
    QWidget* activeChild() const;
    bool canPrint() const;
    void mnuprint_Click();

    void Load();
    void Unload();
    void restorePlacement();
    void settleWorkDate();
    void updateCaption();
    void readStudyPeriod();
    // The options of the working database into the option variables (db/Options.h).
    void loadOptions();
    void tileSubWindows(bool horizontal);
    // "Каскад": each window a step below and right of the one beneath it, keeping its
    // size within the area and at least its minimum.
    void cascadeSubWindows();
    void fillWindowList();

    void mnupanels_Click();
    void mnustatusbar_Click();
    void mnuToolsLock_Click();
    void mnuToolsDay_Click();
    void mnuoproge_Click();
    // The grade popup's items: 5, 4, 3, 2 and "Зачет" into the grades journal.
    void men1_click(int index);

    QMdiArea* mdi_ = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    QMenu* Men = nullptr;  // the grade popup, not on the menu bar
    QList<QAction*> Men1;
    QTimer* Timer2 = nullptr;
    MonthYearSelector selector_;

    QHash<QString, QAction*> actions_;  // menu items, separators and menus by name
    QHash<QString, QMenu*> menus_;
    QHash<QString, QAction*> tools_;  // toolbar buttons by key
    QHash<QString, QString> toolCommand_;
    QHash<QString, std::function<void()>> commands_;
    QHash<QString, std::function<void(QWidget*)>> printCommands_;
    bool dbEnabled_ = true;
    int placedState_ = 0;
    bool unloaded_ = false;

    QPointer<frmLogin> login_;  // the set-password dialog, kept after Cancel
    QPointer<frmCalend> calendar_;
    ArchiveLetter* letter_ = nullptr;
    QList<QAction*> windowList_;  // the child windows listed in the Window menu
};

// The main window while it exists; nullptr otherwise.
frmMain* TheMainWindow();
