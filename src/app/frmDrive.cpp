#include "app/frmDrive.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

#include "db/SharedState.h"
#include "platform/Controls.h"
#include "platform/Prompt.h"

namespace {

DriveLister g_lister;

// The kernel marks removable media; a volume mounted where desktops mount media
// (USB disks that do not say so) counts as removable too.
bool isRemovable(const QStorageInfo& volume) {
    const QString root = volume.rootPath();
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"})
        if (root.startsWith(QLatin1String(prefix))) return true;
    const QString device = QString::fromLocal8Bit(volume.device());
    if (!device.startsWith(QLatin1String("/dev/"))) return false;
    QDir block(QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(device).fileName())
                   .canonicalFilePath());
    if (!block.exists()) return false;
    // A partition keeps the flag in its disk's folder.
    if (QFileInfo::exists(block.filePath(QStringLiteral("partition")))) block.cdUp();
    QFile flag(block.filePath(QStringLiteral("removable")));
    if (!flag.open(QIODevice::ReadOnly)) return false;
    return flag.readAll().trimmed() == "1";
}

}  // namespace

void SetDriveLister(DriveLister lister) { g_lister = std::move(lister); }

QList<DriveEntry> MountedDrives() {
    QList<DriveEntry> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        DriveEntry e;
        e.rootPath = volume.rootPath();
        e.removable = isRemovable(volume);
        const QString name = volume.name().isEmpty() ? volume.displayName() : volume.name();
        e.label = name == e.rootPath ? e.rootPath
                                     : name + QStringLiteral(" (") + e.rootPath + QLatin1Char(')');
        if (e.removable) e.label += QStringLiteral(" - съемный");
        drives << e;
    }
    std::stable_sort(drives.begin(), drives.end(), [](const DriveEntry& a, const DriveEntry& b) {
        if (a.removable != b.removable) return a.removable;
        return a.rootPath < b.rootPath;
    });
    return drives;
}

QList<DriveEntry> AvailableDrives() { return g_lister ? g_lister() : MountedDrives(); }

bool DriveExists(const QString& rootPath) {
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir()) return false;
    // A folder whose volume the system cannot name (as inside a container) is still
    // usable; a known volume must be ready.
    const QStorageInfo volume(rootPath);
    return !volume.isValid() || volume.isReady();
}

frmDrive::frmDrive(const DriveRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDrive"));
    setWindowTitle(QStringLiteral("Выбор диска"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Frame1 = new QGroupBox(QStringLiteral("Выберите диск:"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Drive1 = new QComboBox(Frame1);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(Drive1);

    OKButton = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("OKButton"), true);
    CancelButton =
        MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("CancelButton"), false);
    connect(OKButton, &QPushButton::clicked, this, &frmDrive::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmDrive::CancelButton_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(MakeButtonRow({OKButton, CancelButton}));
    setMinimumWidth(320);

    for (const DriveEntry& d : AvailableDrives()) Drive1->addItem(d.label, d.rootPath);
    if (!request.drive.isEmpty() && DriveExists(request.drive)) {
        const int i = Drive1->findData(request.drive);
        if (i >= 0) Drive1->setCurrentIndex(i);
    }
}

void frmDrive::OKButton_Click() {
    const QString drive = Drive1->currentData().toString();
    if (!DriveExists(drive)) {
        MsgBox(QStringLiteral("Выбранный диск не существует, либо не готов носитель. Выберите "
                              "другой диск или нажмите Отмена."),
               vbExclamation);
        return;
    }
    choice_ = {true, drive};
    accept();
}

void frmDrive::CancelButton_Click() {
    choice_ = {};
    reject();
}

DriveResult ChooseDrive(const DriveRequest& request, QWidget* parent) {
    frmDrive chooser(request, parent);
    RunModal(&chooser);
    return chooser.choice();
}
