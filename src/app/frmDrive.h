#pragma once
// The drive chooser "Выбор диска": the mounted volumes, removable media first. The
// caller names the drive to select first in a DriveRequest; the choice comes back as a
// DriveResult (the volume's root folder).

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;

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

// What the chooser opens with.
struct DriveRequest {
    QString drive;  // selected first when the list offers it and it exists
};

// What the user chose.
struct DriveResult {
    bool chosen = false;  // OK took an existing drive
    QString drive;        // its root folder; empty after Cancel and on the close box
};

// Shows the chooser modally.
DriveResult ChooseDrive(const DriveRequest& request, QWidget* parent = nullptr);

class frmDrive : public QDialog {
    Q_OBJECT
public:
    // Load: the list of drives, the requested drive selected when it exists; nothing
    // chosen yet.
    explicit frmDrive(const DriveRequest& request = {}, QWidget* parent = nullptr);

    // What OK chose; nothing after Cancel and on the close box.
    const DriveResult& choice() const { return choice_; }
    bool confirmed() const { return choice_.chosen; }

private:
    void OKButton_Click();
    void CancelButton_Click();

    QGroupBox* Frame1 = nullptr;
    QComboBox* Drive1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    DriveResult choice_;
};
