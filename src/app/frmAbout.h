#pragma once
// The about box: title, version, description, and a button that starts the
// system's information program.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// System information programs looked for on PATH, in this order.
const QStringList& SystemInfoPrograms();
// The full path of the first of them found on PATH; empty when none is there.
QString FindSystemInfoProgram();

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the system information program, or says why it cannot.
    void StartSysInfo();

private:
    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};
