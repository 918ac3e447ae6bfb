#pragma once
// The drive chooser "Выбор диска": the mounted volumes, removable media first. The
// choice goes back in gChosenDrive (the volume's root folder); confirmed() tells that
// there is one.

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;

// The drive last chosen; empty after Cancel. A caller may set it to preselect a drive.
extern QString gChosenDrive;

struct DriveEntry {
    QString rootPath;  // the folder the volume is mounted on
    QString label;     // what the list shows
    bool removable = false;
};

// The volumes offered, removable ones first. Tests replace the source of the list;
// nullptr goes back to the mounted volumes.
using DriveLister = std::function<QList<DriveEntry>()>;
void SetDriveLister(DriveLister lister);
QList<DriveEntry> AvailableDrives();
// The mounted, ready volumes of this computer, removable ones first.
QList<DriveEntry> MountedDrives();

// Whether a drive's folder exists and its medium is ready.
bool DriveExists(const QString& rootPath);

class frmDrive : public QDialog {
    Q_OBJECT
public:
    // Load: the list of drives, the preset gChosenDrive selected when it exists; not
    // confirmed.
    explicit frmDrive(QWidget* parent = nullptr);

    // True once OK took an existing drive into gChosenDrive; false after Cancel and on
    // the close box.
    bool confirmed() const { return confirmed_; }

private:
    void OKButton_Click();
    void CancelButton_Click();

    QGroupBox* Frame1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    bool confirmed_ = false;
};
