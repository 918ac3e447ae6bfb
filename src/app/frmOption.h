#pragma once
// The options dialog "Параметры": a window over the options of db/Options.h (the
// institution's settings record RASP and the account on the maker's site). Making the
// dialog loads them: into the controls and into the option variables (gWorkDate,
// gUseSchedule, gAutoSave, gAskWorkDate, gHoursPerLesson, the institution's details).
// OK stores everything in one go; Cancel stores nothing.

#include <QDialog>
#include <QString>

#include "db/Options.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class QWidget;

class frmOption : public QDialog {
    Q_OBJECT
public:
    // tabKey "tbs1", "tbs2" or "tbs3" chooses the page shown first (the first one
    // when empty).
    explicit frmOption(QWidget* parent = nullptr, const QString& tabKey = QString());

    // Stores the record, the settings and the option variables and closes the dialog.
    // When the record cannot be stored, says why and stays open with nothing changed;
    // returns false then.
    bool cmdOK_Click();

private:
    // Why the stored options could not be read; the dialog then stores nothing over them.
    QString loadError_;
    // The options as loaded, and as the controls showed them then: OK stores only what
    // the user changed, and what he left stays in effect as it was loaded.
    Options loaded_;
    Options shownAtLoad_;
    void buildGeneralPage(QWidget* page);
    void buildInstitutionPage(QWidget* page);
    void buildNetworkPage(QWidget* page);
    void Form_Load();
    void fitBoxesToTexts();
    // The options as the controls hold them.
    Options shownOptions() const;
    void tbsOptions_Click();
    void selectTab(const QString& key);

    QTabBar* tbsOptions = nullptr;
    QWidget* picOptions[5] = {};  // elements 0, 3 and 4 exist

    // General page.
    QDateEdit* DT0 = nullptr;
    QCheckBox* Ch1[3] = {};
    QDateEdit* DT1[2] = {};
    QLineEdit* Text12 = nullptr;
    QWidget* UpDown9 = nullptr;
    // Institution page.
    QLineEdit* txtNaim = nullptr;
    QLineEdit* txtAdres = nullptr;
    QLineEdit* txtRuk1[2] = {};
    QLineEdit* txtDol1[4] = {};  // elements 2 and 3 exist
    QCheckBox* RukCH[1] = {};
    QCheckBox* dolCH[2] = {};  // element 1 exists
    // Network page.
    QLineEdit* login = nullptr;
    QLineEdit* pass = nullptr;
    QLineEdit* timeout = nullptr;
    QLineEdit* puttserv = nullptr;

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;
};

// Lets the site login question open this dialog on its network page.
void InstallSiteAccountEditor();
