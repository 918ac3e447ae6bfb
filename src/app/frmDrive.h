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

// What the kernel tells of the disk a block device belongs to: its medium is removable
// (the disk's "removable" flag, as of a card reader), or the disk hangs on a port the
// kernel marks hot-plug (a device above it whose "removable" reads "removable", as a
// USB port).
struct BlockDeviceFlags {
    bool removable = false;
    bool hotplug = false;
};
// Reads them for a device ("/dev/sdb1", or a link to one) from the sysfs tree at sysRoot.
BlockDeviceFlags ReadBlockDeviceFlags(const QString& device,
                                      const QString& sysRoot = QStringLiteral("/sys"));

// The drives of a mount table: mountLines as the kernel writes /proc/self/mounts
// (device, folder, type, ...; a blank inside a name as \040). System folders and file
// systems that hold no files of a disk are left out; the root is always a drive.
// A drive is removable when the kernel marks its device removable or hot-plug
// (flagsOf, asked for "/dev/..." devices only), or when it is mounted where the
// desktop mounts media ("/media", "/run/media"); only those are labelled " - съемный".
// nameOf gives a volume's name for its label (none: the folder alone). Removable ones
// come first, each kind in folder order.
QList<DriveEntry> DrivesFromMounts(const QStringList& mountLines,
                                   const std::function<BlockDeviceFlags(const QString&)>& flagsOf,
                                   const std::function<QString(const QString&)>& nameOf = {});

// The drive the chooser selects first: the requested one when it is listed and
// removable, else the first removable one; -1 (nothing) when none is removable, so that
// a fixed disk is never taken without the user choosing it.
int DriveToPreselect(const QList<DriveEntry>& drives, const QString& requested);

// Whether a drive's folder exists and its medium is ready.
bool DriveExists(const QString& rootPath);

// What the chooser opens with.
struct DriveRequest {
    QString drive;  // selected first when the list offers it, removable, and it exists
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
