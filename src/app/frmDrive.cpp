/*
 * Builds the drive list from the kernel's mount table and runs the drive chooser. MountedDrives
 * reads /proc/self/mounts, and DrivesFromMounts filters and labels each line, asking
 * ReadBlockDeviceFlags for the sysfs flags and QStorageInfo for volume names; then only folders
 * that DriveExists finds ready are kept. AvailableDrives returns that list unless a lister was set
 * through SetDriveLister, which g_lister keeps for the whole run. The dialog fills its combo box
 * from AvailableDrives and preselects with DriveToPreselect. It records a choice in choice_ only
 * when OK finds the drive still there, and ChooseDrive runs it modally and hands that choice back.
 */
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

// Empty until SetDriveLister sets it, so AvailableDrives falls back to MountedDrives; passing an
// empty function restores that fallback.
DriveLister g_lister;

// "\040" and the other escapes the kernel writes for blanks and backslashes in names.
QString unescapeMountField(const QString& field) {
    // A backslash followed by three octal digits becomes one character. For example, in
    // "My\040Disk" the backslash at index 2 reads "040" as octal 32, a blank, and i skips the
    // three digits, giving "My Disk".
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The test i + 3 < size demands that all three digits exist. A backslash too near the end,
        // digits that do not read as octal, or a code of 0x80 or more is copied as it stands.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 0x80) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Folders of the system itself, never a place to copy a database to; "/run/media"
// inside "/run" is where the desktop mounts media.
bool systemFolder(const QString& root) {
    // This check comes before the loop because "/run" in the list would otherwise drop desktop
    // media. "/run/media/u/KEY" returns false here, while "/run/user/1000" matches "/run" plus '/'
    // and returns true.
    if (root.startsWith(QLatin1String("/run/media/"))) return false;
    // Matching the folder itself or the folder plus '/' keeps look-alike names out: "/snapshots"
    // is not caught by "/snap".
    for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/var/run", "/var/lock", "/snap"})
        if (root == QLatin1String(folder) ||
            root.startsWith(QLatin1String(folder) + QLatin1Char('/')))
            return true;
    return false;
}

// File systems that hold files of a disk, a network share or the root's layers; the
// others (proc, tmpfs, cgroups, images of packages...) are no drives.
bool holdsFiles(const QString& device, const QString& type) {
    // A type in kNoDrives is excluded even when its device is a path. Otherwise a device given as
    // a path (as "/dev/sda1") or a share type counts. So ("server:/export", "nfs4") holds files,
    // while a device named "overlay" of type "overlay" does not.
    static const QStringList kNoDrives = {
        QStringLiteral("squashfs"),    QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"),    QStringLiteral("ramfs"),
        QStringLiteral("autofs"),      QStringLiteral("efivarfs"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
    };
    static const QStringList kShares = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"),
    };
    if (kNoDrives.contains(type)) return false;
    return device.startsWith(QLatin1Char('/')) || kShares.contains(type);
}

// A folder here makes a drive removable without asking sysfs at all.
bool mediaFolder(const QString& root) {
    return root.startsWith(QLatin1String("/media/")) ||
           root.startsWith(QLatin1String("/run/media/"));
}

// The text of a small sysfs attribute; empty when it cannot be read.
QByteArray attribute(const QString& folder, const char* name) {
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Reads at most 64 bytes, which is enough for the one-word flags used here, and trims
    // surrounding whitespace such as a trailing newline, so the comparisons with "1", "removable"
    // and "fixed" match.
    return f.read(64).trimmed();
}

}  // namespace

BlockDeviceFlags ReadBlockDeviceFlags(const QString& device, const QString& sysRoot) {
    BlockDeviceFlags flags;
    // A link (/dev/disk/by-uuid/..., /dev/mapper/...) names the device it leads to.
    const QString real = QFileInfo(device).canonicalFilePath();
    const QString name = QFileInfo(real.isEmpty() ? device : real).fileName();
    if (name.isEmpty()) return flags;
    const QString sys = QFileInfo(sysRoot).canonicalFilePath();
    // Both paths are canonical, so a link under class/block leads to the folder it points at. That
    // folder is the one the walk below climbs from. If either path cannot be resolved, both flags
    // stay false.
    QString disk = QFileInfo(sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty() || disk.isEmpty()) return flags;
    // A partition's flags are its disk's.
    if (QFileInfo::exists(QDir(disk).filePath(QStringLiteral("partition"))))
        disk = QFileInfo(disk).absolutePath();
    flags.removable = attribute(disk, "removable") == "1";
    // The devices above the disk, up to the tree's top: the first that says where it is
    // plugged decides.
    const QString top = sys + QStringLiteral("/devices");
    // The climb starts at the disk's parent and goes up one folder per step, stopping once the
    // folder is no longer below sysRoot/devices. "removable" sets hotplug, "fixed" stops without
    // it, and any other text or an unreadable attribute climbs further.
    for (QString folder = QFileInfo(disk).absolutePath(); folder.startsWith(top + QLatin1Char('/'));
         folder = QFileInfo(folder).absolutePath()) {
        const QByteArray where = attribute(folder, "removable");
        if (where == "removable") {
            flags.hotplug = true;
            break;
        }
        if (where == "fixed") break;
    }
    return flags;
}

QList<DriveEntry> DrivesFromMounts(const QStringList& mountLines,
                                   const std::function<BlockDeviceFlags(const QString&)>& flagsOf,
                                   const std::function<QString(const QString&)>& nameOf) {
    QList<DriveEntry> drives;
    for (const QString& line : mountLines) {
        // Splitting on blanks is only correct because blanks inside names are escaped; they are
        // decoded after the split.
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3) continue;
        const QString device = unescapeMountField(fields[0]);
        const QString root = unescapeMountField(fields[1]);
        const QString type = fields[2];
        if (!root.startsWith(QLatin1Char('/'))) continue;
        // The root "/" skips both filters, so it is kept whatever its device or type.
        if (root != QLatin1String("/") && (systemFolder(root) || !holdsFiles(device, type)))
            continue;
        // A later mount on the same folder hides the earlier one.
        drives.removeIf([&root](const DriveEntry& d) { return d.rootPath == root; });
        DriveEntry e;
        e.rootPath = root;
        e.removable = mediaFolder(root);
        // sysfs is asked only for a drive not already removable by its folder, with a "/dev/"
        // device, and only when flagsOf was given; an empty flagsOf leaves such drives fixed.
        if (!e.removable && device.startsWith(QLatin1String("/dev/")) && flagsOf) {
            const BlockDeviceFlags flags = flagsOf(device);
            e.removable = flags.removable || flags.hotplug;
        }
        const QString name = nameOf ? nameOf(root) : QString();
        // For example, "/dev/sdb1 /media/u/KEY vfat ..." with nameOf returning "KEY" gives "KEY
        // (/media/u/KEY) - съемный". A name that is empty or equal to the folder gives just the
        // folder, as "/".
        e.label = name.isEmpty() || name == root
                      ? root
                      : name + QStringLiteral(" (") + root + QLatin1Char(')');
        if (e.removable) e.label += QStringLiteral(" - съемный");
        drives << e;
    }
    // Removable drives go before fixed ones, then entries sort by folder text compared by
    // character code, so "/mnt/B" sorts before "/mnt/a".
    std::stable_sort(drives.begin(), drives.end(), [](const DriveEntry& a, const DriveEntry& b) {
        if (a.removable != b.removable) return a.removable;
        return a.rootPath < b.rootPath;
    });
    return drives;
}

// Only removable entries are looked at. With [/media/a, /media/b] removable and "/" fixed, a
// request for "/media/b" gives 1, a request for "/" gives 0, and a list with no removable entry
// gives -1.
int DriveToPreselect(const QList<DriveEntry>& drives, const QString& requested) {
    int first = -1;
    for (int i = 0; i < drives.size(); ++i) {
        if (!drives[i].removable) continue;
        if (!requested.isEmpty() && drives[i].rootPath == requested) return i;
        if (first < 0) first = i;
    }
    return first;
}

void SetDriveLister(DriveLister lister) { g_lister = std::move(lister); }

QList<DriveEntry> MountedDrives() {
    QStringList lines;
    // An unreadable table leaves lines empty, and the result is then an empty list: not even "/"
    // is added.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly))
        lines =
            QString::fromLocal8Bit(mounts.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QList<DriveEntry> all = DrivesFromMounts(
        lines, [](const QString& device) { return ReadBlockDeviceFlags(device); },
        [](const QString& root) {
            // The volume's name; a volume without one gives an empty text, and its label is then
            // the folder alone.
            const QStorageInfo volume(root);
            return volume.name();
        });
    // Only what can be used now: a folder whose medium is ready.
    QList<DriveEntry> ready;
    // The check runs after labelling, so a mount whose folder is gone or whose medium is not ready
    // is dropped from the offer.
    for (const DriveEntry& d : all)
        if (DriveExists(d.rootPath)) ready << d;
    return ready;
}

QList<DriveEntry> AvailableDrives() { return g_lister ? g_lister() : MountedDrives(); }

bool DriveExists(const QString& rootPath) {
    // A missing path, or a path that is not a folder, is never a drive.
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

    const QList<DriveEntry> drives = AvailableDrives();
    // Each item keeps its root folder as item data, which OK reads back instead of the label.
    for (const DriveEntry& d : drives) Drive1->addItem(d.label, d.rootPath);
    // A requested drive that does not exist now counts as no request, so DriveToPreselect takes
    // the first removable drive instead.
    const QString requested = DriveExists(request.drive) ? request.drive : QString();
    Drive1->setCurrentIndex(DriveToPreselect(drives, requested));
}

void frmDrive::OKButton_Click() {
    // With no item selected (index -1), the data is empty, DriveExists fails and the message keeps
    // the dialog open.
    const QString drive = Drive1->currentData().toString();
    if (!DriveExists(drive)) {
        MsgBox(QStringLiteral("Выбранный диск не существует, либо не готов носитель. Выберите "
                              "другой диск или нажмите Отмена."),
               vbExclamation);
        return;
    }
    // The only place where chosen becomes true, always together with a folder DriveExists has just
    // accepted.
    choice_ = {true, drive};
    accept();
}

void frmDrive::CancelButton_Click() {
    // Resets to the default: chosen false and an empty folder.
    choice_ = {};
    reject();
}

DriveResult ChooseDrive(const DriveRequest& request, QWidget* parent) {
    // The dialog lives on the stack, so its choice is copied out before it is destroyed. The close
    // box leaves choice_ at its default from construction.
    frmDrive chooser(request, parent);
    RunModal(&chooser);
    return chooser.choice();
}
