// Every save of the program into every kind of name it may meet: the PDF of a document,
// the preview's print to a file, the workbook, "Сохранить как", the copy to a removable
// disk, the archive, the restore and a new database, each into nothing, a file others read too
// (0644), a file its group reads (0640, another group of the user's), a link to one, a link to no
// file yet (also one whose text goes up with ".." from a folder reached through a link),
// a link to a device, links in a circle, a FIFO, a folder, a read-only disk, the longest
// name, a name typed without its extension beside a file that has it, and the working
// database itself: by another spelling of its name, through a link, by a hard link, and
// its engine journal. A save writes only where a regular file is or none is, through a
// link into the file it leads to as the system finds it (the link stays), and never over
// the working database or its journal but for the restore, whose work that is; it asks
// before it replaces the file it will really write, and about no other; a file it
// replaces keeps its permission bits and its group, a new one is its owner's only; what
// it may not write stays as it was, and the message names it, before any question. A
// database takes no name whose engine journal would not fit beside. And what a crash of
// the engine leaves beside a database's name (an earlier database with its journal, or
// with its write-ahead log and the log's index, or either left without its database):
// the file a command puts under that name is, when the engine next opens it, exactly the
// database written, every page and index whole; a new database leaves an earlier one and
// what is beside it as they were.
#include <JlCompress.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "import/SpreadsheetReader.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/FaultSweep.h"
#include "support/PrintToFile.h"
#include "support/TestSupport.h"

namespace {

enum class Save { Pdf, PreviewPrint, Workbook, SaveAs, CopyToDisk, Archive, Restore, Create };

struct SaveRow {
    Save save;
    const char* name;
};

const SaveRow kSaves[] = {
    {Save::Pdf, "Pdf"},
    {Save::PreviewPrint, "PreviewPrint"},
    {Save::Workbook, "Workbook"},
    {Save::SaveAs, "SaveAs"},
    {Save::CopyToDisk, "CopyToDisk"},
    {Save::Archive, "Archive"},
    {Save::Restore, "Restore"},
    {Save::Create, "Create"},
};

enum class Kind {
    Nothing,
    SharedFile,
    GroupFile,
    LinkToFile,
    LinkToNothing,
    LinkUpThroughLinkedFolder,
    LinkToDevice,
    LinkLoop,
    Fifo,
    Folder,
    ReadOnlyDisk,
    LongestName,
    NoExtension,
    WorkingByName,
    WorkingThroughLink,
    WorkingByHardLink,
    WorkingJournal,
    EarlierWithJournal,
    JournalAlone,
    EarlierWithWriteAheadLog,
    WriteAheadLogAlone,
};

const struct {
    Kind kind;
    const char* name;
} kKinds[] = {
    {Kind::Nothing, "nothing"},
    {Kind::SharedFile, "a file of mode 0644"},
    {Kind::GroupFile, "a file of mode 0640 in another group of the user's"},
    {Kind::LinkToFile, "a link to a file of mode 0644"},
    {Kind::LinkToNothing, "a link to no file yet"},
    {Kind::LinkUpThroughLinkedFolder,
     "a link to no file yet through \"..\", in a folder reached through a link"},
    {Kind::LinkToDevice, "a link to a device"},
    {Kind::LinkLoop, "links in a circle"},
    {Kind::Fifo, "a FIFO"},
    {Kind::Folder, "a folder"},
    {Kind::ReadOnlyDisk, "a file on a read-only disk"},
    {Kind::LongestName, "the longest name"},
    {Kind::NoExtension, "a name without its extension beside a file that has it"},
    {Kind::WorkingByName, "the working database by another spelling of its name"},
    {Kind::WorkingThroughLink, "the working database through a link"},
    {Kind::WorkingByHardLink, "the working database by a hard link"},
    {Kind::WorkingJournal, "the working database's journal through a link"},
    {Kind::EarlierWithJournal, "an earlier database with a leftover journal"},
    {Kind::JournalAlone, "a leftover journal without its database"},
    {Kind::EarlierWithWriteAheadLog,
     "an earlier database with a leftover write-ahead log and its index"},
    {Kind::WriteAheadLogAlone, "a leftover write-ahead log and its index without their database"},
};

// What a crash leaves of a database's write beside it: its journal, or the write-ahead
// log and its index of an engine in that mode.
bool leftByACrash(Kind kind) {
    return kind == Kind::EarlierWithJournal || kind == Kind::JournalAlone ||
           kind == Kind::EarlierWithWriteAheadLog || kind == Kind::WriteAheadLogAlone;
}
bool earlierDatabase(Kind kind) {
    return kind == Kind::EarlierWithJournal || kind == Kind::EarlierWithWriteAheadLog;
}

// Where the engine keeps what it has of a database's writes: its journal, its
// write-ahead log and the log's index.
QStringList engineFilesBeside(const QString& file) {
    return {file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
            file + QStringLiteral("-shm")};
}

// An earlier database (300 students of its own) as a run killed in the middle of a write
// leaves it, with what the engine keeps of that write beside it: the file's content
// and, by the suffix of its name, each file beside it.
using FilesLeft = QMap<QString, QByteArray>;
const FilesLeft& earlierLeftByACrash(bool writeAheadLog) {
    static QMap<bool, FilesLeft> made;
    if (made.contains(writeAheadLog)) return made[writeAheadLog];
    const QString path = MakeCreatedOnlyFile(writeAheadLog ? QStringLiteral("earlier-wal.mdb")
                                                           : QStringLiteral("earlier.mdb"));
    {
        DbError err;
        std::unique_ptr<Database> db = Database::open(path, false, &err);
        EXPECT_TRUE(db) << err.description.toStdString();
        if (db)
            db->execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO SPSTUD (FAM, IM, IDG) SELECT 'Прежний ' || i, 'Студент', 1 FROM n"));
    }
    const QString sql =
        QStringLiteral("UPDATE SPSTUD SET FAM = FAM || ' изменен' WHERE ID % 2 = 0");
    if (writeAheadLog)
        LeaveWriteAheadLog(path, sql);
    else
        LeaveInterruptedWrite(path, sql);
    FilesLeft files;
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile f(path + suffix);
        if (f.open(QIODevice::ReadOnly)) files[suffix] = f.readAll();
    }
    return made[writeAheadLog] = files;
}

const QString kOutputQuestion = QStringLiteral(
    "Открыть печатную форму для просмотра и печати? Нажмите \"Нет\", чтобы сохранить ее в "
    "файл PDF.");
// The refusal of a database name whose engine journal would not fit beside it (the name
// itself, one word a message box cannot wrap, left out), and what the user is to do.
QString tooLong(const QString& folder, const char* todo) {
    return QStringLiteral(
               "Имя выбранного файла занимает 255 байт, а имя файла базы данных в "
               "папке ") +
           folder +
           QStringLiteral(
               " может занимать не более 247 байт: рядом с базой данных ведется "
               "журнал, имя которого на 8 байт длиннее. ") +
           QString::fromUtf8(todo);
}
const QString kSavedName = QStringLiteral("Сохраняемая");
const QString kDiskName = QStringLiteral("С диска");

bool isDocument(Save save) {
    return save == Save::Pdf || save == Save::PreviewPrint || save == Save::Workbook;
}

QString extensionOf(Save save) {
    switch (save) {
        case Save::Pdf:
        case Save::PreviewPrint:
            return QStringLiteral(".pdf");
        case Save::Workbook:
            return QStringLiteral(".xlsx");
        case Save::Archive:
            return QStringLiteral(".zip");
        default:
            return QStringLiteral(".mdb");
    }
}

// A name of `bytes` bytes of UTF-8 ending in extension: Cyrillic letters of two bytes,
// a Latin one where the count is odd.
QString nameOfBytes(int bytes, const QString& extension) {
    const int stem = bytes - int(extension.toUtf8().size());
    return QString(stem / 2, QChar(0x0416)) + QString(stem % 2, QLatin1Char('x')) + extension;
}

// What stands at path, told apart as the test needs: a link by where it leads, a file by
// its mode and content, a folder by what it holds.
QString standing(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISREG(info.st_mode))
        return QStringLiteral("a file of mode %1, group %2: %3")
            .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'))
            .arg(info.st_gid)
            .arg(QString::fromLatin1(FileHash(path).toHex().left(16)));
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder holding ") +
               QDir(path)
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                   .join(QStringLiteral(", "));
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("a device %1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
    return QStringLiteral("something else");
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool workbookHolds(const QString& path, const QString& text) {
    TableGrid grid;
    ReadError error;
    if (!ReadSpreadsheetFile(path, &grid, &error)) return false;
    for (const QList<GridCell>& row : grid.rows)
        for (const GridCell& cell : row)
            if (cell.text == text) return true;
    return false;
}

// The settings record's name in a database file that is not the working one.
QString nameIn(const QString& path) {
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, false, &err);
    if (!db) return QStringLiteral("<cannot open: %1>").arg(err.description);
    return db->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString();
}

// Clicks the preview's toolbar button of the command named key.
void pressOnToolbar(QDialog* preview, const char* key) {
    QAction* action = preview->findChild<QAction*>(QString::fromLatin1(key));
    ASSERT_TRUE(action) << key;
    for (QToolBar* bar : preview->findChildren<QToolBar*>()) {
        if (QWidget* button = bar->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    FAIL() << "no button for " << key;
}

// Qt's own print dialog as a user who prints to a file fills it: the PDF file printer,
// the file's name, "Печать"; a dialog still open after that (the name refused, or not
// to be replaced) is given up with "Отмена".
void printToFile(QDialog* dialog, const QString& target) {
    QDialogButtonBox* buttons = ChoosePrintToFile(dialog, target);
    if (!buttons) return;
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    if (dialog->isVisible())
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

void pressOk(QDialog* d) {
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
}

// One save into one kind of name.
struct Case {
    Kind kind = Kind::Nothing;
    QString given;         // the name the save is given: typed, or made of the drive or copy
    QString target;        // the name it writes under: given, with the extension it adds
    QString end;           // where its content goes: the target, or the file a link leads to
    QStringList kept;      // other files the save must leave as they were
    QString reason;        // why the save is refused; empty when it writes
    bool asked = false;    // the program asks whether to replace what is there
    bool tooLong = false;  // a database's name its journal's would not fit beside
    bool working = false;  // "Сохранить как" refuses the working database in its own words
    int mode = 0600;       // the written file's permission bits
    std::optional<gid_t> group;  // and its group, where the save keeps one
    QString drive;               // the removable disk the copy goes to
    QString programFolder;       // the program folder as the restore reaches it
    bool refused() const { return tooLong || working || !reason.isEmpty(); }
};

// Why a case is not run: a kind of name the command never meets, or one this system
// cannot make.
struct Skip {
    QString why;
    bool cannotMake = false;
};

class SaveTargets : public testing::TestWithParam<SaveRow> {
protected:
    void TearDown() override {
        finish();
        SetDriveLister(nullptr);
        SetProgramFolder(TestFolder());
    }

    // A program folder of the case's own with the working database in it; on a disk
    // beside it, another database to restore.
    void start(int number, const QString& workingName) {
        folder_ = TestFile(QStringLiteral("случай %1").arg(number));
        disk_ = JoinPath(folder_, QStringLiteral("usb"));
        elsewhere_ = JoinPath(folder_, QStringLiteral("Другая папка"));
        for (const QString& f : {disk_, elsewhere_, JoinPath(folder_, QStringLiteral("Документы")),
                                 JoinPath(folder_, QStringLiteral("Копии"))})
            QDir().mkpath(f);
        SetProgramFolder(folder_);
        const QString onDisk = OpenSampleDatabase(QStringLiteral("случай %1/диск.mdb").arg(number));
        Exec(QStringLiteral("UPDATE RASP SET NAIM = ?"), {kDiskName});
        CloseTestDatabase();
        source_ = JoinPath(disk_, QStringLiteral("восстанавливаемая.mdb"));
        QFile::rename(onDisk, source_);
        working_ = OpenSampleDatabase(QStringLiteral("случай %1/").arg(number) + workingName);
        Exec(QStringLiteral("UPDATE RASP SET NAIM = ?"), {kSavedName});
        students_ = Number(QStringLiteral("SELECT count(*) FROM SPSTUD"));
        gDbReady = true;
        SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), working_);
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
        window_->setStatusText(QString());
        script_ = std::make_unique<PromptScript>();
    }

    void finish() {
        script_.reset();
        Session::SignOut();
        if (window_) window_->close();
        window_.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmHPrint")) w->close();
        for (int fd : readers_) ::close(fd);
        readers_.clear();
        ResetSharedState();
        ProcessEvents();
        for (const QString& disk : std::as_const(mounted_))
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
        mounted_.clear();
    }

    // A folder on a disk of its own that may only be read, holding an earlier file named
    // name; false where this process may not mount one.
    bool readOnlyDisk(const QString& folder, const QString& name) {
        const QByteArray at = QFile::encodeName(folder);
        QDir().mkpath(folder);
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m,mode=0755") != 0) return false;
        mounted_ << folder;
        const QString file = WriteTestFile(JoinPath(folder, name), "an earlier file");
        return ::chmod(QFile::encodeName(file).constData(), 0644) == 0 &&
               ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // A folder reached through a link: the link at `through`, to a real folder of the same
    // name under "настоящая". Returns the real folder.
    QString linkedFolder(const QString& through) {
        const QString real =
            JoinPath(JoinPath(folder_, QStringLiteral("настоящая")), QFileInfo(through).fileName());
        QDir().mkpath(real);
        ::symlink(QFile::encodeName(real).constData(), QFile::encodeName(through).constData());
        return real;
    }

    // Puts the kind of name at path (the name the save writes, extension included); sets
    // where its content goes and what else must stay. False where this system cannot make
    // it.
    bool plant(Kind kind, const QString& path, const QString& extension, Case* c) {
        const QByteArray at = QFile::encodeName(path);
        const QString journal = working_ + QStringLiteral("-journal");
        c->end = path;
        switch (kind) {
            case Kind::Nothing:
            case Kind::LongestName:
            case Kind::WorkingByName:
                return true;
            case Kind::SharedFile:
            case Kind::NoExtension:
                WriteTestFile(path, "an earlier file");
                return ::chmod(at.constData(), 0644) == 0;
            case Kind::GroupFile: {
                const std::optional<unsigned> group = AnotherGroupOfTheUser();
                if (!group) return false;
                WriteTestFile(path, "an earlier file");
                c->group = group;
                return ::chown(at.constData(), uid_t(-1), *group) == 0 &&
                       ::chmod(at.constData(), 0640) == 0;
            }
            case Kind::LinkToFile: {
                c->end = JoinPath(elsewhere_, QStringLiteral("настоящий") + extension);
                if (!QFileInfo::exists(c->end)) {
                    WriteTestFile(c->end, "an earlier file");
                    ::chmod(QFile::encodeName(c->end).constData(), 0644);
                }
                return ::symlink(QFile::encodeName(c->end).constData(), at.constData()) == 0;
            }
            case Kind::LinkToNothing:
                c->end = JoinPath(elsewhere_, QStringLiteral("новый") + extension);
                return ::symlink(QFile::encodeName(c->end).constData(), at.constData()) == 0;
            case Kind::LinkUpThroughLinkedFolder: {
                // The link's text read from the folder the user went through names a file of
                // someone else's; read from the real folder, a place with nothing in it yet.
                const QString name = QStringLiteral("вывод") + extension;
                const QString through = QFileInfo(path).absolutePath();
                const QString real = QFileInfo(through).canonicalFilePath();
                QDir().mkpath(JoinPath(QFileInfo(real).path(), QStringLiteral("Вывод")));
                c->end = JoinPath(JoinPath(QFileInfo(real).path(), QStringLiteral("Вывод")), name);
                const QString unrelated = WriteTestFile(
                    JoinPath(JoinPath(QFileInfo(through).path(), QStringLiteral("Вывод")), name),
                    "someone else's file");
                if (!c->kept.contains(unrelated)) c->kept << unrelated;
                return ::symlink(QFile::encodeName(QStringLiteral("../Вывод/") + name).constData(),
                                 at.constData()) == 0;
            }
            case Kind::LinkToDevice: {
                // The same device as /dev/null; making one takes root.
                const QString device = JoinPath(elsewhere_, QStringLiteral("устройство"));
                if (!QFileInfo::exists(device) && ::mknod(QFile::encodeName(device).constData(),
                                                          S_IFCHR | 0600, makedev(1, 3)) != 0)
                    return false;
                c->end = device;
                return ::symlink(QFile::encodeName(device).constData(), at.constData()) == 0;
            }
            case Kind::LinkLoop: {
                const QString other = path + QStringLiteral(".кольцо");
                c->kept << other;
                return ::symlink(QFile::encodeName(QFileInfo(other).fileName()).constData(),
                                 at.constData()) == 0 &&
                       ::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(),
                                 QFile::encodeName(other).constData()) == 0;
            }
            case Kind::Fifo: {
                if (::mkfifo(at.constData(), 0600) != 0) return false;
                // A reader that never reads: a writer that opens it is not held forever.
                const int reader = ::open(at.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (reader >= 0) readers_ << reader;
                return reader >= 0;
            }
            case Kind::Folder:
                WriteTestFile(JoinPath(path, QStringLiteral("внутри.txt")), "kept");
                return true;
            case Kind::ReadOnlyDisk:
                return readOnlyDisk(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
            case Kind::WorkingThroughLink:
                c->end = working_;
                return ::symlink(QFile::encodeName(working_).constData(), at.constData()) == 0;
            case Kind::WorkingByHardLink:
                return ::link(QFile::encodeName(working_).constData(), at.constData()) == 0;
            case Kind::WorkingJournal:
                c->end = journal;
                return ::symlink(QFile::encodeName(journal).constData(), at.constData()) == 0;
            case Kind::EarlierWithJournal:
            case Kind::JournalAlone:
            case Kind::EarlierWithWriteAheadLog:
            case Kind::WriteAheadLogAlone: {
                const FilesLeft& files = earlierLeftByACrash(
                    kind == Kind::EarlierWithWriteAheadLog || kind == Kind::WriteAheadLogAlone);
                for (auto it = files.begin(); it != files.end(); ++it)
                    if (!it.key().isEmpty() || earlierDatabase(kind))
                        WriteTestFile(path + it.key(), it.value());
                return !earlierDatabase(kind) || ::chmod(at.constData(), 0644) == 0;
            }
        }
        return false;
    }

    // The case of the save: its name, what is planted there, why it is refused.
    std::optional<Skip> prepare(Save save, Kind kind, Case* c) {
        c->kind = kind;
        const QString extension = extensionOf(save);
        const bool longest = kind == Kind::LongestName;
        const bool typed = isDocument(save) || save == Save::SaveAs;
        // Where the name is typed, or on the disk the copy goes to: a folder of its own
        // for the kinds that need one.
        const auto folderFor = [&](const QString& usual) {
            if (kind == Kind::ReadOnlyDisk)
                return JoinPath(folder_, QStringLiteral("Только для чтения"));
            if (kind == Kind::LinkUpThroughLinkedFolder) {
                const QString through = JoinPath(
                    folder_, QStringLiteral("Через ссылку ") + QFileInfo(usual).fileName());
                linkedFolder(through);
                return through;
            }
            // Another spelling of the working database's folder.
            if (kind == Kind::WorkingByName) return usual + QStringLiteral("/..");
            return usual;
        };
        if (save == Save::Archive) {
            // Planted at every name the archive may take in the next seconds; the kinds of
            // a name the user gives do not meet it.
            if (kind == Kind::ReadOnlyDisk || kind == Kind::NoExtension ||
                kind == Kind::WorkingByName || leftByACrash(kind))
                return Skip{QStringLiteral("the archive takes a name of its own")};
            c->target = JoinPath(folder_, QStringLiteral("Архив"));
            QDir().mkpath(c->target);
            if (kind == Kind::Nothing || kind == Kind::LongestName) return std::nullopt;
            if (kind == Kind::LinkUpThroughLinkedFolder) {
                // The archive folder reached through a link.
                const QString real =
                    linkedFolder(JoinPath(folder_, QStringLiteral("Архив ссылкой")));
                QDir().rmdir(c->target);
                ::symlink(QFile::encodeName(real).constData(),
                          QFile::encodeName(c->target).constData());
            }
            for (int s = -1; s <= 9; ++s) {
                const QString name = QFileInfo(working_).completeBaseName() + QLatin1Char('_') +
                                     QDateTime::currentDateTime().addSecs(s).toString(
                                         QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                                     extension;
                Case planted;
                if (!plant(kind, JoinPath(c->target, name), extension, &planted))
                    return Skip{QStringLiteral("cannot be made here"), true};
                archivePlanted_ << JoinPath(c->target, name) << planted.kept;
            }
            return std::nullopt;
        }
        if (kind == Kind::ReadOnlyDisk && save == Save::Restore)
            return Skip{QStringLiteral("the restore writes into the working database's folder")};
        if (leftByACrash(kind) && isDocument(save))
            return Skip{QStringLiteral("the engine keeps nothing beside a document")};
        if (save == Save::Create) {
            // The first free name of the program folder: beside an earlier database the
            // next one, and the earlier one with what is left beside it stays as it was.
            const QString first = JoinPath(folder_, QStringLiteral("tess0.mdb"));
            if (!plant(kind, first, extension, c))
                return Skip{QStringLiteral("cannot be made here"), true};
            if (earlierDatabase(kind)) {
                for (const QString& path : QStringList{first} + engineFilesBeside(first))
                    if (QFileInfo::exists(path)) c->kept << path;
                c->target = JoinPath(folder_, QStringLiteral("tess1.mdb"));
            } else {
                c->target = first;
            }
            c->given = c->end = c->target;
            return std::nullopt;
        }

        switch (save) {
            case Save::Pdf:
            case Save::PreviewPrint:
            case Save::Workbook:
                c->target = JoinPath(folderFor(JoinPath(folder_, QStringLiteral("Документы"))),
                                     longest ? nameOfBytes(255, extension)
                                             : QStringLiteral("ведомость") + extension);
                break;
            case Save::SaveAs:
                c->target = JoinPath(
                    folderFor(JoinPath(folder_, QStringLiteral("Копии"))),
                    longest ? nameOfBytes(255, extension) : QStringLiteral("копия") + extension);
                break;
            case Save::CopyToDisk:
                c->drive = folderFor(disk_);
                c->target = JoinPath(c->drive, QFileInfo(working_).fileName());
                break;
            case Save::Restore: {
                if (kind == Kind::LinkUpThroughLinkedFolder) {
                    c->programFolder = JoinPath(folder_, QStringLiteral("Через ссылку"));
                    linkedFolder(c->programFolder);
                }
                const QString name =
                    longest                     ? nameOfBytes(255, extension)
                    : kind == Kind::NoExtension ? QStringLiteral("восстанавливаемая")
                    : kind == Kind::WorkingByName ? QFileInfo(working_).fileName()
                                                  : QStringLiteral("восстанавливаемая") + extension;
                const QString onDisk = JoinPath(disk_, name);
                if (onDisk != source_ && !QFile::rename(source_, onDisk))
                    return Skip{QStringLiteral("no copy of that name"), true};
                source_ = onDisk;
                c->target = JoinPath(c->programFolder.isEmpty() ? folder_ : c->programFolder, name);
                break;
            }
            case Save::Archive:
            case Save::Create:
                break;
        }
        c->given = c->target;
        if (kind == Kind::NoExtension) {
            if (typed) {
                // Typed without the extension the save adds (in a file dialog or the print
                // dialog): the file that has it is the one written, and asked about.
                c->given = c->target.chopped(extension.size());
            } else {
                // The name written has none (as the working database or the copy has it);
                // the file beside it that has one stays.
                const QString beside = c->target + extension;
                WriteTestFile(beside, "an earlier file");
                c->kept << beside;
                c->end = c->target;
                return std::nullopt;
            }
        }
        if (kind == Kind::WorkingByName) {
            // The working database named by another spelling: the documents get their
            // extension after it and write a file of their own.
            if (isDocument(save)) {
                c->given = JoinPath(QFileInfo(c->target).path(), QFileInfo(working_).fileName());
                c->target = c->given + extension;
            } else if (save != Save::Restore && save != Save::CopyToDisk) {
                c->given = c->target =
                    JoinPath(QFileInfo(c->target).path(), QFileInfo(working_).fileName());
            }
        }
        if (!plant(kind, c->target, extension, c))
            return Skip{QStringLiteral("cannot be made here"), true};

        const bool toWorking = kind == Kind::WorkingThroughLink ||
                               kind == Kind::WorkingByHardLink ||
                               (kind == Kind::WorkingByName && !isDocument(save));
        switch (kind) {
            case Kind::LinkToDevice:
                c->reason = QStringLiteral("ссылка ведет на устройство ") +
                            QFileInfo(c->end).canonicalFilePath();
                break;
            case Kind::LinkLoop:
                c->reason = QStringLiteral(
                    "на месте файла находится ссылка, которая ведет по кругу и не приводит ни к "
                    "какому файлу");
                break;
            case Kind::Fifo:
                c->reason = QStringLiteral("на месте файла находится именованный канал");
                break;
            case Kind::Folder:
                c->reason = QStringLiteral("на месте файла находится папка");
                break;
            case Kind::ReadOnlyDisk:
                c->reason = QStringLiteral("папка ") + QFileInfo(c->target).absolutePath() +
                            QStringLiteral(" находится на диске, доступном только для чтения");
                break;
            case Kind::WorkingJournal:
                c->reason = QStringLiteral("ссылка ведет на журнал открытой рабочей базы данных ") +
                            QFileInfo(working_).canonicalFilePath() + QStringLiteral("-journal");
                break;
            default:
                break;
        }
        if (toWorking && save != Save::Restore) {
            if (save == Save::SaveAs)
                c->working = true;
            else if (kind == Kind::WorkingThroughLink)
                c->reason = QStringLiteral("ссылка ведет на файл открытой рабочей базы данных ") +
                            QFileInfo(working_).canonicalFilePath();
            else
                c->reason = QStringLiteral("это файл открытой рабочей базы данных");
        }
        if (kind == Kind::WorkingByName && save == Save::Restore) c->end = working_;

        c->tooLong = longest && (save == Save::SaveAs || save == Save::Restore);
        const bool replaces = kind == Kind::SharedFile || kind == Kind::GroupFile ||
                              kind == Kind::LinkToFile || earlierDatabase(kind) ||
                              (kind == Kind::NoExtension && typed) ||
                              (toWorking && save == Save::Restore);
        c->asked = !c->refused() && replaces;
        if (replaces) c->mode = kind == Kind::GroupFile ? 0640 : toWorking ? 0600 : 0644;
        return std::nullopt;
    }

    // The command as the user gives it, with its file dialogs and questions answered
    // (unless the caller scripted them).
    void run(Save save, const Case& c, bool answered = true) {
        // "Сводный отчет" from the report menu, "Печать" in the documents dialog.
        const auto printed = [this] {
            window_->runCommand(QStringLiteral("mnuotsvod"));
            QPushButton* print = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmHPrint") && w->isVisible())
                    print = w->findChild<QPushButton*>(QStringLiteral("Command1"));
            ASSERT_TRUE(print);
            QTest::mouseClick(print, Qt::LeftButton);
        };
        if (answered) answer(save, c);
        switch (save) {
            case Save::Pdf:
            case Save::PreviewPrint:
            case Save::Workbook:
                printed();
                break;
            case Save::SaveAs:
                window_->runCommand(QStringLiteral("mnuFileSaveAs"));
                break;
            case Save::CopyToDisk:
                window_->runCommand(QStringLiteral("mnuFileSaveTo"));
                break;
            case Save::Restore:
                if (!c.programFolder.isEmpty()) SetProgramFolder(c.programFolder);
                window_->runCommand(QStringLiteral("mnuFileOpenFrom"));
                break;
            case Save::Archive:
                window_->runCommand(QStringLiteral("mnuToolsArh"));
                break;
            case Save::Create:
                window_->runCommand(QStringLiteral("mnuFileCr"));
                break;
        }
    }

    // The answers of a user who gives the case's name and replaces what is there.
    void answer(Save save, const Case& c) {
        switch (save) {
            case Save::Pdf:
                script_->answer(vbNo).answerText(c.given);
                break;
            case Save::PreviewPrint: {
                const QString target = c.given;
                script_->answer(vbYes)
                    .drive([](QDialog* preview) { pressOnToolbar(preview, "keyPrint"); })
                    .drive([target](QDialog* dialog) { printToFile(dialog, target); });
                break;
            }
            case Save::Workbook:
                script_->answer(vbYes)
                    .drive([](QDialog* preview) { pressOnToolbar(preview, "keyExtra"); })
                    .answerText(c.given);
                break;
            case Save::SaveAs:
                script_->answerText(c.given);
                break;
            case Save::CopyToDisk:
                script_->drive(pressOk);
                break;
            case Save::Restore:
                script_->drive(pressOk).answerText(source_);
                break;
            case Save::Archive:
                break;
            case Save::Create:
                script_->answer(vbNo);  // without sample records
                break;
        }
        if (c.asked) script_->answer(vbYes);
    }

    // The messages and the status line the save should leave.
    QStringList expectedMessages(Save save, const Case& c) const {
        QStringList texts;
        if (isDocument(save)) texts << kOutputQuestion;
        if (save == Save::Create)
            texts << QStringLiteral("Заполнить новую базу данных примерами записей?");
        if (c.asked)
            texts << QStringLiteral("Файл ") + c.target +
                         (save == Save::Restore
                              ? QStringLiteral(" уже существует. Заменить его восстанавливаемой "
                                               "базой данных?")
                              : QStringLiteral(" уже существует. Заменить его?"));
        // After a colon as it is, or as a sentence of its own.
        const QString reason = c.reason + QLatin1Char('.');
        const QString sentence = c.reason.left(1).toUpper() + c.reason.mid(1) + QLatin1Char('.');
        switch (save) {
            case Save::Pdf:
            case Save::PreviewPrint:
            case Save::Workbook:
                if (!c.reason.isEmpty())
                    texts << QStringLiteral("Не удалось сохранить файл ") + c.target +
                                 QStringLiteral(": ") + reason;
                break;
            case Save::SaveAs:
                if (c.working)
                    texts << QStringLiteral(
                        "Этот файл - открытая рабочая база данных. Выберите другое имя файла.");
                else if (c.tooLong)
                    texts << tooLong(QFileInfo(c.target).absolutePath(), "Выберите имя короче.");
                else if (!c.reason.isEmpty())
                    texts << QStringLiteral("Не удалось сохранить базу данных в файл ") + c.target +
                                 QStringLiteral(". ") + sentence;
                break;
            case Save::CopyToDisk:
                texts << (c.reason.isEmpty()
                              ? QStringLiteral("База данных скопирована в файл ") + c.target +
                                    QLatin1Char('.')
                              : QStringLiteral("Не удалось скопировать базу данных в файл ") +
                                    c.target + QStringLiteral(". ") + sentence);
                break;
            case Save::Restore: {
                const QString notChanged =
                    QStringLiteral(" Восстановление отменено: рабочая база данных не изменена.");
                if (c.tooLong)
                    texts << tooLong(QFileInfo(c.target).absolutePath(),
                                     "Переименуйте файл на диске.") +
                                 notChanged;
                else if (!c.reason.isEmpty())
                    texts << QStringLiteral("Не удалось записать файл ") + c.target +
                                 QStringLiteral(": ") + reason + notChanged;
                break;
            }
            case Save::Archive:
            case Save::Create:
                break;
        }
        return texts;
    }

    QString expectedStatus(Save save, const Case& c) const {
        const bool saved = !c.refused();
        switch (save) {
            case Save::Pdf:
                return (saved ? QStringLiteral("Печатная форма сохранена: ")
                              : QStringLiteral("Печатная форма не сохранена: ")) +
                       c.target;
            case Save::PreviewPrint:
                // A name refused in the print dialog leaves it open for another.
                return saved ? QStringLiteral("Печатная форма сохранена: ") + c.target : QString();
            case Save::Workbook:
                return (saved ? QStringLiteral("Книга Excel сохранена: ")
                              : QStringLiteral("Книга Excel не сохранена: ")) +
                       c.target;
            case Save::SaveAs:
                // Asked for another name: the save is not over, the dialog came back.
                if (c.working || c.tooLong) return QString();
                return (saved ? QStringLiteral("База данных сохранена как ")
                              : QStringLiteral("База данных не сохранена: ")) +
                       c.target;
            case Save::CopyToDisk:
                return (saved ? QStringLiteral("База данных скопирована в файл ")
                              : QStringLiteral("База данных не скопирована: ")) +
                       c.target;
            case Save::Restore:
                return (saved ? QStringLiteral("База данных восстановлена: ")
                              : QStringLiteral("База данных не восстановлена: ")) +
                       c.target;
            case Save::Archive:
                return QString();  // checked with the archive's own name
            case Save::Create:
                return QStringLiteral("Создана новая база данных: ") + c.target;
        }
        return QString();
    }

    // Whether the file at path holds what the save wrote, whole.
    void expectNewContent(Save save, const QString& path) {
        switch (save) {
            case Save::Pdf:
            case Save::PreviewPrint:
                EXPECT_TRUE(PdfFileWhole(path));
                EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Сводный отчет")));
                break;
            case Save::Workbook:
                EXPECT_TRUE(workbookHolds(path, QStringLiteral("Сводный отчет")));
                break;
            case Save::SaveAs:
                EXPECT_EQ(workingName(), kSavedName);
                expectWholeDatabase(path);
                break;
            case Save::CopyToDisk:
                EXPECT_EQ(nameIn(path), kSavedName);
                expectWholeDatabase(path, false);
                break;
            case Save::Restore:
                EXPECT_EQ(workingName(), kDiskName);
                expectWholeDatabase(path);
                break;
            case Save::Create:
                expectWholeDatabase(path, true, 0);
                EXPECT_EQ(gDatabase->scalar(QStringLiteral("SELECT count(*) FROM MONTH")).toInt(),
                          12);
                break;
            case Save::Archive:
                EXPECT_EQ(JlCompress::getFileList(path),
                          QStringList{QFileInfo(working_).fileName()});
                break;
        }
    }

    // The database file at path as the engine opens it next (the working database is open
    // already): every page and every index whole, with as many students as the working
    // database has, the sample's (a new one without sample records, none); and nothing
    // beside it that the engine would play into it.
    void expectWholeDatabase(const QString& path, bool working = true,
                             std::optional<qint64> students = std::nullopt) {
        std::unique_ptr<Database> own;
        Database* db = gDatabase.get();
        if (!working) {
            DbError err;
            own = Database::open(path, false, &err);
            ASSERT_TRUE(own) << err.description.toStdString();
            db = own.get();
        }
        ASSERT_TRUE(db);
        EXPECT_TRUE(IntegrityOk(*db)) << path.toStdString();
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM SPSTUD")).toLongLong(),
                  students.value_or(students_));
        const QStringList beside = engineFilesBeside(path);
        QFile journal(beside.at(0));
        char first = 0;
        EXPECT_FALSE(journal.open(QIODevice::ReadOnly) && journal.getChar(&first) && first != 0)
            << "a journal to play back";
        EXPECT_FALSE(QFileInfo::exists(beside.at(1)));
        EXPECT_FALSE(QFileInfo::exists(beside.at(2)));
    }

    // The settings record's name in the working database.
    static QString workingName() {
        return gDatabase ? gDatabase->scalar(QStringLiteral("SELECT NAIM FROM RASP")).toString()
                         : QString();
    }

    QString workingPath() const {
        return gDatabase ? QFileInfo(gDatabase->path()).absoluteFilePath() : QString();
    }

    std::unique_ptr<PromptScript> script_;
    std::unique_ptr<frmMain> window_;
    QString folder_, disk_, elsewhere_, working_, source_;
    QList<int> readers_;
    QStringList archivePlanted_;
    QStringList mounted_;
    qint64 students_ = 0;  // in the working database, the sample's
};

}  // namespace

TEST_P(SaveTargets, WritesOnlyWhereARegularFileIsOrNoneIs) {
    const Save save = GetParam().save;
    int number = 0;
    for (const auto& row : kKinds) {
        SCOPED_TRACE(row.name);
        // A new database takes a name nothing has: the names a user gives never meet it.
        if (save == Save::Create && row.kind != Kind::Nothing && !leftByACrash(row.kind)) continue;
        finish();
        SetProgramFolder(TestFolder());
        archivePlanted_.clear();
        // The copy to a disk and the archive take the working database's name: the
        // longest it may have; the copy of a name without an extension, that name.
        const bool longestWorking =
            row.kind == Kind::LongestName && (save == Save::CopyToDisk || save == Save::Archive);
        start(++number, longestWorking ? nameOfBytes(247, QStringLiteral(".mdb"))
                        : row.kind == Kind::NoExtension && save == Save::CopyToDisk
                            ? QStringLiteral("work")
                            : QStringLiteral("work.mdb"));
        Case c;
        if (const std::optional<Skip> skip = prepare(save, row.kind, &c)) {
            if (skip->cannotMake) {
                // Only what takes a right this user lacks: a device or a disk of its own
                // take root, a group file another group of his (id -G).
                const char* why = nullptr;
                if ((row.kind == Kind::LinkToDevice || row.kind == Kind::ReadOnlyDisk) &&
                    !RunningAsRoot())
                    why = "it takes root";
                if (row.kind == Kind::GroupFile && !AnotherGroupOfTheUser())
                    why = "the user belongs to no group but his own (id -G)";
                ASSERT_TRUE(why) << "cannot make " << row.name;
                std::printf("skipped %s: %s\n", row.name, why);
            }
            continue;
        }
        const QString drive = c.drive.isEmpty() ? disk_ : c.drive;
        SetDriveLister([drive] { return QList<DriveEntry>{{drive, QStringLiteral("USB"), true}}; });
        const QStringList planted = save == Save::Archive ? archivePlanted_ : QStringList{c.target};
        QMap<QString, QString> before;
        for (const QString& path : planted + c.kept + QStringList{c.given, working_})
            before[path] = standing(path);
        if (!c.end.isEmpty()) before[c.end] = standing(c.end);

        // Qt's own boxes, which the prompt layer never sees, are noted and answered as a
        // user who goes on would answer them.
        QStringList qtBoxes;
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&qtBoxes] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                qtBoxes << box->text();
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                (yes ? yes : box->button(QMessageBox::Ok))->click();
            }
        });
        boxes.start(50);
        run(save, c);
        boxes.stop();

        QStringList messages;
        for (const PromptRecord& r : script_->records()) {
            if (r.kind != PromptKind::MessageBox) continue;
            messages << r.text;
            if (r.text.contains(QStringLiteral("Заменить"))) {
                EXPECT_EQ(r.defaultButton, vbDefaultButton2) << r.text.toStdString();
            }
        }
        EXPECT_EQ(qtBoxes, QStringList());
        EXPECT_EQ(messages, expectedMessages(save, c));
        const bool written = !c.refused();
        // A message that asks for another name brings back the dialog the name was typed
        // in, with that name (the user here closes it); any other refusal ends the save.
        QStringList fileDialogs;
        for (const PromptRecord& r : script_->records())
            if (r.kind == PromptKind::SaveFile) fileDialogs << r.defaultText;
        const bool asksAnother =
            std::any_of(messages.begin(), messages.end(),
                        [](const QString& m) { return m.contains(QStringLiteral("Выберите")); });
        if (asksAnother) {
            ASSERT_EQ(fileDialogs.size(), 2) << fileDialogs.join('|').toStdString();
            EXPECT_EQ(fileDialogs[1], c.given);
        } else {
            EXPECT_LE(fileDialogs.size(), 1) << fileDialogs.join('|').toStdString();
        }

        if (save == Save::Archive) {
            // Nothing planted is touched; the archive takes a name nothing had.
            for (const QString& path : before.keys()) EXPECT_EQ(standing(path), before[path]);
            QStringList made;
            for (const QString& name :
                 QDir(c.target).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (!planted.contains(JoinPath(c.target, name))) made << name;
            if (made.size() != 1) {
                ADD_FAILURE() << "made in the archive folder: " << made.join(", ").toStdString();
                continue;
            }
            const QString zip = JoinPath(c.target, made[0]);
            EXPECT_EQ(window_->statusText(),
                      QStringLiteral("Архивная копия базы данных создана: ") + zip);
            EXPECT_LE(made[0].toUtf8().size(), 255);
            if (row.kind != Kind::Nothing && row.kind != Kind::LongestName) {
                EXPECT_TRUE(made[0].endsWith(QStringLiteral("_2.zip"))) << made[0].toStdString();
            }
            EXPECT_EQ(PermissionBits(zip), 0600);
            expectNewContent(save, zip);
            EXPECT_EQ(TemporariesIn(c.target), QStringList());
            continue;
        }

        EXPECT_EQ(window_->statusText(), expectedStatus(save, c));
        if (!written) {
            // Left as it was, and so is the working database.
            for (const QString& path : before.keys())
                EXPECT_EQ(standing(path), before[path]) << path.toStdString();
            EXPECT_EQ(workingPath(), working_);
            EXPECT_EQ(workingName(), kSavedName);
        } else {
            // The link stays as it was; the file it leads to holds the new content, with
            // the earlier file's bits and group; nothing else is touched.
            if (c.end != c.target) {
                EXPECT_EQ(standing(c.target), before[c.target]);
            }
            EXPECT_TRUE(QFileInfo(c.end).isFile() && !QFileInfo(c.end).isSymLink())
                << standing(c.end).toStdString();
            EXPECT_EQ(PermissionBits(c.end), c.mode);
            struct stat info {};
            ::stat(QFile::encodeName(c.end).constData(), &info);
            EXPECT_EQ(info.st_gid, c.group.value_or(::getegid()));
            expectNewContent(save, c.end);
            for (const QString& path : before.keys()) {
                if (path == c.end || path == c.target) continue;
                EXPECT_EQ(standing(path), before[path]) << path.toStdString();
            }
            if (save == Save::SaveAs || save == Save::Restore || save == Save::Create) {
                EXPECT_EQ(workingPath(), c.target);
            } else {
                EXPECT_EQ(workingPath(), working_);
                EXPECT_EQ(workingName(), kSavedName);
            }
        }
        const QString targetFolder = QFileInfo(c.target).absolutePath();
        EXPECT_EQ(TemporariesIn(targetFolder) + TemporariesIn(elsewhere_) +
                      TemporariesIn(QFileInfo(c.end).absolutePath()),
                  QStringList());
        EXPECT_EQ(QDir(targetFolder)
                      .entryList({QStringLiteral("*.part"), QStringLiteral("*.bak")},
                                 QDir::AllEntries | QDir::System),
                  QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveTargets, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<SaveRow>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The saves that ask before they replace a file the user named: every one but the
// archive and a new database, which take a name nothing has, and the restore, whose
// question is whether the copy chosen on the disk is to replace the database of its name.
std::vector<SaveRow> savesThatAsk() {
    std::vector<SaveRow> rows;
    for (const SaveRow& row : kSaves)
        if (row.save != Save::Archive && row.save != Save::Restore && row.save != Save::Create)
            rows.push_back(row);
    return rows;
}

class SaveAgain : public SaveTargets {};

void pressEscape(QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }

QStringList modalDialogsOf(const PromptScript& script) {
    QStringList result;
    for (const PromptRecord& r : script.records())
        if (r.kind == PromptKind::Modal) result << r.dialogObjectName;
    return result;
}

}  // namespace

// "Нет" to the question whether to replace a file brings the user back to where he chose
// it, as the desktop's own save dialogs do: the file dialog in the same folder with the
// name he typed (the copy to a disk: the drive chooser with the drive chosen; the
// preview's print: its print dialog, still open with the name typed), where another
// name is written; Escape there ends the save with nothing written. The earlier file
// stays as it was either way. The question names the file the save writes, a typed
// name with its extension; a name typed without a folder in the print dialog goes into
// "Документы", which it proposes.
TEST_P(SaveAgain, NoToTheQuestionGoesBackToTheDialog) {
    const Save save = GetParam().save;
    const QString extension = extensionOf(save);
    int number = 0;
    for (const bool another : {true, false}) {
        SCOPED_TRACE(another ? "another name" : "Escape");
        finish();
        SetProgramFolder(TestFolder());
        start(++number, QStringLiteral("work.mdb"));
        const QString documents = JoinPath(folder_, QStringLiteral("Документы"));
        QString firstTyped, secondTyped, first, second;
        const QString disk2 = JoinPath(folder_, QStringLiteral("usb2"));
        switch (save) {
            case Save::PreviewPrint:
                firstTyped = QStringLiteral("ведомость");
                secondTyped = QStringLiteral("итог");
                first = JoinPath(documents, firstTyped + extension);
                second = JoinPath(documents, secondTyped + extension);
                break;
            case Save::Pdf:
            case Save::Workbook:
            case Save::SaveAs: {
                const QString folder =
                    save == Save::SaveAs ? JoinPath(folder_, QStringLiteral("Копии")) : documents;
                firstTyped = JoinPath(folder, QStringLiteral("ведомость"));
                secondTyped = JoinPath(folder, QStringLiteral("итог"));
                first = firstTyped + extension;
                second = secondTyped + extension;
                break;
            }
            case Save::CopyToDisk:
                QDir().mkpath(disk2);
                firstTyped = disk_;
                secondTyped = disk2;
                first = JoinPath(disk_, QStringLiteral("work.mdb"));
                second = JoinPath(disk2, QStringLiteral("work.mdb"));
                break;
            case Save::Archive:
            case Save::Restore:
            case Save::Create:
                FAIL();
        }
        WriteTestFile(first, "an earlier file");
        const QByteArray earlier = FileHash(first);
        SetDriveLister([this, disk2] {
            return QList<DriveEntry>{{disk_, QStringLiteral("USB"), true},
                                     {disk2, QStringLiteral("USB 2"), true}};
        });

        // What the dialog shows when it comes back, and the way the user leaves it.
        QString shownAgain;
        bool printDialogOpen = false;
        const auto fileDialogs = [&] {
            script_->answerText(firstTyped).answer(vbNo);
            if (another)
                script_->answerText(secondTyped);
            else
                script_->cancel();
        };
        switch (save) {
            case Save::Pdf:
                script_->answer(vbNo);
                fileDialogs();
                break;
            case Save::Workbook:
                script_->answer(vbYes).drive(
                    [](QDialog* preview) { pressOnToolbar(preview, "keyExtra"); });
                fileDialogs();
                break;
            case Save::SaveAs:
                fileDialogs();
                break;
            case Save::PreviewPrint:
                script_->answer(vbYes)
                    .drive([](QDialog* preview) { pressOnToolbar(preview, "keyPrint"); })
                    .drive([&](QDialog* dialog) {
                        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                        ASSERT_TRUE(file);
                        // Proposed: the form's title in "Документы".
                        EXPECT_EQ(QFileInfo(file->text()).absolutePath(), documents);
                        EXPECT_TRUE(file->text().endsWith(QStringLiteral(".pdf")))
                            << file->text().toStdString();
                        QDialogButtonBox* buttons = ChoosePrintToFile(dialog, firstTyped);
                        ASSERT_TRUE(buttons);
                        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                        printDialogOpen = dialog->isVisible();
                        shownAgain = file->text();
                        if (!printDialogOpen) return;
                        if (!another) return pressEscape(dialog);
                        file->setText(secondTyped);
                        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                    })
                    .answer(vbNo);
                break;
            case Save::CopyToDisk:
                script_->drive(pressOk).answer(vbNo).drive([&](QDialog* d) {
                    auto* drives = d->findChild<QComboBox*>(QStringLiteral("Drive1"));
                    ASSERT_TRUE(drives);
                    shownAgain = drives->currentData().toString();
                    if (!another) return pressEscape(d);
                    drives->setCurrentIndex(drives->findData(disk2));
                    pressOk(d);
                });
                break;
            case Save::Archive:
            case Save::Restore:
            case Save::Create:
                break;
        }
        run(save, Case{}, false);

        QStringList messages;
        QStringList dialogsShown;
        for (const PromptRecord& r : script_->records()) {
            if (r.kind == PromptKind::MessageBox) messages << r.text;
            if (r.kind == PromptKind::SaveFile) dialogsShown << r.defaultText;
        }
        QStringList expected;
        if (isDocument(save)) expected << kOutputQuestion;
        expected << QStringLiteral("Файл ") + first +
                        QStringLiteral(" уже существует. Заменить его?");
        if (save == Save::CopyToDisk && another)
            expected << QStringLiteral("База данных скопирована в файл ") + second +
                            QLatin1Char('.');
        EXPECT_EQ(messages, expected);
        switch (save) {
            case Save::PreviewPrint:
                EXPECT_TRUE(printDialogOpen);
                EXPECT_EQ(shownAgain, firstTyped);
                break;
            case Save::CopyToDisk:
                EXPECT_EQ(modalDialogsOf(*script_),
                          (QStringList{QStringLiteral("frmDrive"), QStringLiteral("frmDrive")}));
                EXPECT_EQ(shownAgain, disk_);
                break;
            default:
                ASSERT_EQ(dialogsShown.size(), 2);
                EXPECT_EQ(dialogsShown[1], firstTyped);
                break;
        }
        EXPECT_EQ(FileHash(first), earlier);
        if (another) {
            expectNewContent(save, second);
            Case written;
            written.target = second;
            EXPECT_EQ(window_->statusText(), expectedStatus(save, written));
        } else {
            EXPECT_FALSE(QFileInfo::exists(second));
            EXPECT_EQ(window_->statusText(), QString());
            EXPECT_EQ(workingPath(), working_);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveAgain, testing::ValuesIn(savesThatAsk()),
                         [](const testing::TestParamInfo<SaveRow>& info) {
                             return std::string(info.param.name);
                         });

namespace {

class TemporaryNamesTaken : public SaveTargets {};

}  // namespace

// What stands under the names the engine gives beside a save's temporary
// ("tessora-<process>-<n>.part" with "-journal", "-wal" or "-shm" added), a FIFO or a
// folder: the engine would wait on it, play it into the temporary or remove it, and the
// temporary's removal would take it along. It is left as it is, and the save takes the
// next free temporary name and writes what it always writes.
TEST_P(TemporaryNamesTaken, WhatStandsAtATemporarysJournalNameIsLeftAndPassedOver) {
    const Save save = GetParam().save;
    int number = 0;
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        finish();
        SetProgramFolder(TestFolder());
        archivePlanted_.clear();
        start(++number, QStringLiteral("work.mdb"));
        Case c;
        ASSERT_FALSE(prepare(save, Kind::Nothing, &c));
        const QString drive = c.drive.isEmpty() ? disk_ : c.drive;
        SetDriveLister([drive] { return QList<DriveEntry>{{drive, QStringLiteral("USB"), true}}; });
        // The folder the save's temporaries go to, and the number the next one takes there
        // (learned from one made now).
        const QString folder =
            save == Save::Archive ? c.target : QFileInfo(c.target).absolutePath();
        const QString made = CreateTemporaryBeside(JoinPath(folder, QStringLiteral("x")));
        ASSERT_FALSE(made.isEmpty());
        QFile::remove(made);
        const int next =
            QFileInfo(made).completeBaseName().section(QLatin1Char('-'), 2).toInt() + 1;
        QMap<QString, QString> before;
        for (int n = next; n < next + 12; ++n) {
            for (const char* ending : {"-journal", "-wal", "-shm"}) {
                const QString at = TemporaryNameIn(folder, ::getpid(), n) + QLatin1String(ending);
                if (fifo)
                    ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
                else
                    WriteTestFile(JoinPath(at, QStringLiteral("внутри.txt")), "kept");
                before[at] = standing(at);
            }
        }

        run(save, c);
        QStringList messages;
        for (const PromptRecord& r : script_->records())
            if (r.kind == PromptKind::MessageBox) messages << r.text;
        EXPECT_EQ(messages, expectedMessages(save, c));
        if (save != Save::Archive) {
            EXPECT_EQ(window_->statusText(), expectedStatus(save, c));
            expectNewContent(save, c.end);
        } else {
            EXPECT_TRUE(window_->statusText().startsWith(
                QStringLiteral("Архивная копия базы данных создана: ")))
                << window_->statusText().toStdString();
        }
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(standing(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(TemporariesIn(folder), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, TemporaryNamesTaken, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<SaveRow>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The saves whose refusals may ask for another name: a database's name, which may not be
// the working database's nor one its journal's would not fit beside.
std::vector<SaveRow> savesThatAskAnotherName() {
    std::vector<SaveRow> rows;
    for (const SaveRow& row : kSaves)
        if (row.save == Save::SaveAs) rows.push_back(row);
    return rows;
}

class SaveAnotherName : public SaveTargets {};

}  // namespace

// A refusal that asks for another name brings the user back to the file dialog with the
// name he typed, as "Нет" to the question does; another name there is saved, and the
// status line says so.
TEST_P(SaveAnotherName, ARefusalThatAsksForAnotherNameGoesBackToTheDialog) {
    const Save save = GetParam().save;
    int number = 0;
    for (const bool working : {true, false}) {
        SCOPED_TRACE(working ? "the working database" : "a name too long");
        finish();
        SetProgramFolder(TestFolder());
        start(++number, QStringLiteral("work.mdb"));
        const QString copies = JoinPath(folder_, QStringLiteral("Копии"));
        const QString typed =
            working ? working_ : JoinPath(copies, nameOfBytes(255, extensionOf(save)));
        const QString second = JoinPath(copies, QStringLiteral("итог") + extensionOf(save));
        script_->answerText(typed).answer(vbOK).answerText(second);
        run(save, Case{}, false);
        QStringList messages;
        QStringList dialogsShown;
        for (const PromptRecord& r : script_->records()) {
            if (r.kind == PromptKind::MessageBox) messages << r.text;
            if (r.kind == PromptKind::SaveFile) dialogsShown << r.defaultText;
        }
        ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
        EXPECT_TRUE(messages[0].endsWith(working ? QStringLiteral("Выберите другое имя файла.")
                                                 : QStringLiteral("Выберите имя короче.")))
            << messages[0].toStdString();
        ASSERT_EQ(dialogsShown.size(), 2);
        EXPECT_EQ(dialogsShown[1], typed);
        expectNewContent(save, second);
        Case written;
        written.target = second;
        EXPECT_EQ(window_->statusText(), expectedStatus(save, written));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveAnotherName, testing::ValuesIn(savesThatAskAnotherName()),
                         [](const testing::TestParamInfo<SaveRow>& info) {
                             return std::string(info.param.name);
                         });
