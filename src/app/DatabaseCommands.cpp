#include "app/DatabaseCommands.h"

#include <errno.h>
#include <fcntl.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstdio>
#include <utility>

#include "app/frmDrive.h"
#include "app/frmLoginMulti.h"
#include "app/frmMain.h"
#include "db/DatabaseFile.h"
#include "db/NewDatabase.h"
#include "db/ReadErrors.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "platform/BusyWait.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

namespace {

FileCommandPointHook g_pointHook = nullptr;

void point(const char* name) {
    if (g_pointHook) g_pointHook(name);
}

const QString kFilter = QStringLiteral("Базы данных (*.mdb);;Все файлы (*)");

QString absolutePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Whether two paths name the same file (also through links, when it exists).
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString workingPath() { return gDatabase ? absolutePath(gDatabase->path()) : QString(); }

QString workingFolder() {
    return gDatabase ? QFileInfo(gDatabase->path()).absolutePath() : ProgramFolder();
}

QString dbErrorText(const DbError& e) { return QStringLiteral("Ошибка: ") + e.text(); }

// A reason of FileWriteErrorText as a sentence of its own.
QString sentence(const QString& reason) {
    return reason.isEmpty() ? reason : reason.front().toUpper() + reason.mid(1) + QLatin1Char('.');
}

// Whether a copy may be written at target (also through a link): 0, or what refuses it
// (SaveTargetRefusalAt) with the reason in error. Asked before the question whether to
// replace a file there.
int mayWriteAt(const QString& target, QString* error) {
    const int refusal = SaveTargetRefusalAt(target);
    if (refusal != 0) *error = sentence(FileWriteErrorText(refusal, target));
    return refusal;
}

// Whether anything at all has the name path, a link to no file included.
bool nameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A file name the user typed without an extension gets the database's one.
QString withDatabaseSuffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".mdb") : path;
}

// The drive the last copy to a disk or restore from one was made with, selected first
// the next time the drive chooser opens; empty after a cancelled choice.
QString g_lastDrive;

DriveResult chooseDrive() {
    const DriveResult drive = ChooseDrive({g_lastDrive});
    g_lastDrive = drive.drive;
    return drive;
}

// Restores who was signed in on a database that had to be opened again: that user
// proved the password on it in this run, so is not asked again while still there.
bool signInAgain(bool wasSignedIn, qint64 userId, const QString& name) {
    Session::SignOut();
    if (!Session::AnyUserHasPassword()) return true;
    if (wasSignedIn && Session::SignInAgain(userId, name)) return true;
    return SignInWithDialog();
}

void closeWorkingDatabase() {
    gDatabase.reset();
    gDbReady = false;
}

// Writes the file at source into a new .zip at zipPath under the name entryName.
bool writeArchive(const QString& zipPath, const QString& source, const QString& entryName) {
    QuaZip zip(zipPath);
    zip.setUtf8Enabled(true);
    QFile in(source);
    if (!zip.open(QuaZip::mdCreate) || !in.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    {
        QuaZipFile out(&zip);
        if (out.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName, source))) {
            ok = true;
            bool first = true;
            while (ok && !in.atEnd()) {
                const QByteArray chunk = in.read(1 << 20);
                ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
                if (first) point("archive half written");
                first = false;
                BusyWait::stepActive();
            }
            out.close();
            ok = ok && out.getZipError() == ZIP_OK;
        }
    }
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

// The archive holds the entry whole: every byte read back and its checksum right.
bool archiveReadsBack(const QString& zipPath, const QString& entryName, qint64 size) {
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entryName)) return false;
    qint64 read = 0;
    bool ok = false;
    {
        QuaZipFile in(&zip);
        if (in.open(QIODevice::ReadOnly)) {
            ok = true;
            while (ok && !in.atEnd()) {
                const QByteArray chunk = in.read(1 << 20);
                ok = !chunk.isEmpty();
                read += chunk.size();
                BusyWait::stepActive();
            }
            in.close();
            ok = ok && in.getZipError() == UNZ_OK;
        }
    }
    zip.close();
    return ok && read == size;
}

// The end of a restore's message once the working database is closed.
QString notReplaced(const QString& target) {
    return QStringLiteral(" Восстановление отменено: файл ") + target +
           QStringLiteral(" не заменен.");
}

// Puts the checked copy in the place of the file a restore writes (file: the target, or
// the file its link leads to) in one rename: never over a file another connection holds,
// nor beside what the engine keeps of the earlier file's writes.
bool putInPlace(TemporaryFile& part, const QString& target, const QString& file) {
    DatabaseNameClearing name(file, true);
    if (const NameClearing state = name.clear(); state != NameClearing::Clear) {
        const bool refused = state == NameClearing::InUse || state == NameClearing::NoAccess;
        MsgBox(sentence(name.reasonText(state, target)) + notReplaced(target),
               refused ? vbExclamation : vbCritical);
        return false;
    }
    if (!part.renameTo(file)) {
        MsgBox(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ") +
                   FileWriteErrorText(part.error(), target) + QLatin1Char('.') +
                   notReplaced(target),
               vbCritical);
        return false;
    }
    return true;
}

}  // namespace

QString DatabaseFileFilter() { return kFilter; }

void SetFileCommandPointHook(FileCommandPointHook hook) { g_pointHook = hook; }

bool OpenWorkingDatabase(const QString& path, DbFileState* state) {
    gDatabase.reset();
    if (!CreateOrCheckDatabase(path, false, state)) return false;
    DbError err;
    std::unique_ptr<Database> db = Database::open(path, true, &err);
    if (!db) {
        MsgBox(QStringLiteral("Не удалось открыть базу данных ") + path + QStringLiteral(": ") +
                   err.description,
               vbCritical);
        return false;
    }
    gDatabase = std::move(db);
    return true;
}

QString WorkingPathNotKeptText(const QString& path) {
    const QString kept = GetSetting(QStringLiteral("User"), QStringLiteral("BD"), QString());
    QString text = SettingsWriteFailureText() + QStringLiteral(" Путь к рабочей базе данных ") +
                   absolutePath(path) + QStringLiteral(" не запомнен");
    if (kept.isEmpty() || sameFile(kept, path))
        return text + QStringLiteral(
                          ": при следующем запуске откройте ее командой \"Файл\" - "
                          "\"Открыть...\".");
    return text + QStringLiteral(": при следующем запуске программа откроет базу данных ") + kept +
           QStringLiteral(
               ". Чтобы продолжить работу в этой базе данных, откройте ее командой "
               "\"Файл\" - \"Открыть...\".");
}

bool KeepWorkingPath(const QString& path) {
    if (SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), absolutePath(path))) return true;
    MsgBox(WorkingPathNotKeptText(path), vbExclamation);
    return false;
}

bool SwitchWorkingDatabase(QString path, const DatabaseSwitch& how) {
    frmMain* main = TheMainWindow();
    // Every child window shows the old database; one that will not close keeps it.
    if (main && !main->closeChildWindows()) return false;

    const QString previous = workingPath();
    const bool wasSignedIn = Session::SignedIn();
    const qint64 previousUserId = Session::CurrentUserId();
    const QString previousName = Session::CurrentUserName();

    closeWorkingDatabase();
    bool ok = !how.afterClose || how.afterClose();
    if (ok) ok = how.open ? how.open(path) : OpenWorkingDatabase(path);
    if (ok && !how.opensSignedIn) {
        // The users of the new database decide who works in it.
        Session::SignOut();
        ok = !Session::AnyUserHasPassword() || SignInWithDialog();
    }
    if (ok) {
        gDbReady = true;
        KeepWorkingPath(path);
        if (main) main->DatabaseChanged();
        return true;
    }

    closeWorkingDatabase();
    if (how.undo) how.undo();
    Session::SignOut();
    if (!previous.isEmpty()) {
        if (OpenWorkingDatabase(previous) &&
            signInAgain(wasSignedIn, previousUserId, previousName)) {
            gDbReady = true;
        } else {
            closeWorkingDatabase();
            MsgBox(QStringLiteral("Не удалось снова открыть базу данных ") + previous +
                       QStringLiteral(". Откройте или создайте базу данных командами меню "
                                      "\"Файл\"."),
                   vbCritical);
        }
    }
    if (main) main->DatabaseChanged();
    return false;
}

bool CopyWorkingDatabase(const QString& target, QString* error) {
    if (!gDatabase) {
        *error = QStringLiteral("Нет открытой базы данных.");
        return false;
    }
    // Never the working database or its journal, by whatever name.
    if (mayWriteAt(target, error) != 0) return false;
    const QFileInfo info(target);
    if (!info.absoluteDir().exists()) {
        *error = QStringLiteral("Папка ") + info.absolutePath() + QStringLiteral(" не найдена.");
        return false;
    }
    // The copy is made beside the target, checked, and takes its place only then, in one
    // step: a failure never leaves half a file under the target's name, nor removes a
    // file that was there. A target that is a link gets the copy in the file it leads to.
    const QString file = SaveTargetOf(info.absoluteFilePath());
    TemporaryFile part(file);
    // Made empty and private first: the engine fills an empty file and keeps its mode.
    if (!part.create()) {
        *error = sentence(FileWriteErrorText(part.error(), target));
        return false;
    }
    if (!gDatabase->execute(QStringLiteral("VACUUM INTO ?"), {part.path()})) {
        *error = dbErrorText(gDatabase->lastError());
        return false;
    }
    point("copy written");
    const DbFileProbe probe = ProbeDatabaseFile(part.path(), false);
    if (!probe.ok()) {
        *error = QStringLiteral("Копия не прошла проверку: ") +
                 DatabaseFileProblemText(part.path(), probe.state);
        return false;
    }
    // What the engine keeps beside the name belongs to the file there: it is played back
    // into that file or removed first, so that nothing of it is played into the copy.
    DatabaseNameClearing name(file, true);
    if (const NameClearing state = name.clear(); state != NameClearing::Clear) {
        *error = sentence(name.reasonText(state, target));
        return false;
    }
    if (!part.renameTo(file)) {
        *error = QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ") +
                 FileWriteErrorText(part.error(), target) + QLatin1Char('.');
        return false;
    }
    return true;
}

bool CompactWorkingDatabase(QString* error) {
    if (!gDatabase) {
        *error = QStringLiteral("Нет открытой базы данных.");
        return false;
    }
    if (!gDatabase->execute(QStringLiteral("VACUUM"))) {
        *error = dbErrorText(gDatabase->lastError());
        return false;
    }
    return true;
}

QString ArchiveFolder() { return ProgramPlacePath(ProgramPlace::Archive); }

QString ArchiveWorkingDatabase(QString* error) {
    if (!gDatabase) {
        *error = QStringLiteral("Нет открытой базы данных.");
        return QString();
    }
    const QString folder = ArchiveFolder();
    if (!MakePrivateFolder(folder)) {
        *error = QStringLiteral("Не удалось создать папку ") + folder + QLatin1Char('.');
        return QString();
    }
    const QFileInfo db(gDatabase->path());
    const QString time = QLatin1Char('_') + QDateTime::currentDateTime().toString(
                                                QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // A name nothing has yet (the archive replaces nothing, and writes through no link),
    // within the 255 bytes a file system gives a name: a long database name is cut.
    QString zipPath;
    for (int n = 1; zipPath.isEmpty() || nameTaken(zipPath); ++n) {
        const QString tail = time + (n > 1 ? QLatin1Char('_') + QString::number(n) : QString()) +
                             QStringLiteral(".zip");
        zipPath = JoinPath(
            folder, NameWithinBytes(db.completeBaseName(), 255 - int(tail.toUtf8().size())) + tail);
    }

    // The archive is written under a temporary name beside its final one, read back
    // whole, and takes its final name only then: an interrupted run never leaves half
    // an archive under an archive's name.
    TemporaryFile copy(zipPath);
    if (!copy.create()) {
        *error = QStringLiteral("Не удалось создать файл в папке ") + folder + QLatin1Char('.');
        return QString();
    }
    if (!CopyWorkingDatabase(copy.path(), error)) return QString();
    TemporaryFile part(zipPath);
    const bool ok = part.create() && writeArchive(part.path(), copy.path(), db.fileName()) &&
                    archiveReadsBack(part.path(), db.fileName(), QFileInfo(copy.path()).size()) &&
                    part.renameTo(zipPath);
    if (!ok) {
        *error = QStringLiteral("Не удалось записать архив ") + zipPath + QLatin1Char('.');
        return QString();
    }
    return zipPath;
}

// ---- commands ----

std::optional<bool> AskSampleRecords() {
    switch (MsgBox(QStringLiteral("Заполнить новую базу данных примерами записей?"),
                   vbYesNoCancel | vbQuestion | vbDefaultButton2)) {
        case vbYes:
            return true;
        case vbNo:
            return false;
        default:
            return std::nullopt;
    }
}

void CreateDatabaseCommand() {
    // Only "Да" and "Нет" create: a cancelled question leaves everything as it was.
    const std::optional<bool> samples = AskSampleRecords();
    if (!samples) return;
    DatabaseSwitch how;
    how.open = [samples = *samples](QString& path) { return CreateNewDatabase(path, !samples); };
    QString path;
    if (SwitchWorkingDatabase(path, how)) {
        // The file made, also where the settings could not keep its name.
        ShowStatus(QStringLiteral("Создана новая база данных: ") + workingPath());
    }
}

void OpenDatabaseCommand() {
    const QString path =
        GetOpenFileName(QStringLiteral("Открыть базу данных"), workingFolder(), kFilter);
    if (path.isEmpty()) return;
    // A file that cannot be used is told before any window closes.
    if (!sameFile(path, workingPath()) && VerifyDatabaseFile(path) != DbFileState::Sound) return;
    if (SwitchWorkingDatabase(path)) ShowStatus(QStringLiteral("Открыта база данных: ") + path);
}

void SaveDatabaseAsCommand() {
    if (!gDatabase) return;
    const auto failed = [](const QString& target, const QString& message) {
        ShowStatus(QStringLiteral("База данных не сохранена: ") + target);
        MsgBox(message, vbCritical);
    };
    const auto notSaved = [](const QString& target, const QString& error) {
        return QStringLiteral("Не удалось сохранить базу данных в файл ") + target +
               QStringLiteral(". ") + error;
    };
    SaveTargetChoice choice;
    choice.choose = [](const QString& chosen) {
        return GetSaveFileName(QStringLiteral("Сохранить базу данных как"),
                               chosen.isEmpty() ? workingFolder() : chosen, kFilter);
    };
    choice.fileOf = [](const QString& chosen) { return absolutePath(withDatabaseSuffix(chosen)); };
    // What may not be written is told before the question whether to replace it; a
    // message that asks for another name brings the file dialog back with the name typed.
    choice.mayWrite = [&](const QString& target) {
        QString error;
        if (const int refusal = mayWriteAt(target, &error)) {
            if (refusal != kTargetIsOpenDatabase) {
                failed(target, notSaved(target, error));
                return SaveTargetVerdict::Refused;
            }
            MsgBox(QStringLiteral("Этот файл - открытая рабочая база данных. Выберите другое "
                                  "имя файла."),
                   vbExclamation);
            return SaveTargetVerdict::ChooseAgain;
        }
        if (const QString tooLong = DatabaseNameTooLongText(target); !tooLong.isEmpty()) {
            MsgBox(tooLong + QStringLiteral(" Выберите имя короче."), vbCritical);
            return SaveTargetVerdict::ChooseAgain;
        }
        return SaveTargetVerdict::Write;
    };
    const QString target = ChooseSaveTarget(choice);
    if (target.isEmpty()) return;
    BusyWait wait(QStringLiteral("Сохранение базы данных…"), WaitServes::Painting);
    QString error;
    bool copied = false;
    wait.runAside([&] { copied = CopyWorkingDatabase(target, &error); });
    if (!copied) return failed(target, notSaved(target, error));
    const bool saved = SwitchWorkingDatabase(target);
    wait.end();
    if (saved) ShowStatus(QStringLiteral("База данных сохранена как ") + target);
}

void CopyDatabaseToDiskCommand() {
    if (!gDatabase) return;
    const auto failed = [](const QString& target, const QString& error) {
        ShowStatus(QStringLiteral("База данных не скопирована: ") + target);
        MsgBox(QStringLiteral("Не удалось скопировать базу данных в файл ") + target +
                   QStringLiteral(". ") + error,
               vbCritical);
    };
    // The drive chooser is the dialog the copy's file is chosen in: its name is the
    // working database's.
    SaveTargetChoice choice;
    choice.choose = [](const QString&) {
        const DriveResult drive = chooseDrive();
        return drive.chosen ? drive.drive : QString();
    };
    choice.fileOf = [](const QString& drive) {
        return JoinPath(drive, QFileInfo(gDatabase->path()).fileName());
    };
    // What may not be replaced is told before the question whether to replace it.
    choice.mayWrite = [&failed](const QString& target) {
        QString error;
        if (mayWriteAt(target, &error) == 0) return SaveTargetVerdict::Write;
        failed(target, error);
        return SaveTargetVerdict::Refused;
    };
    const QString target = ChooseSaveTarget(choice);
    if (target.isEmpty()) return;
    BusyWait wait(QStringLiteral("Копирование базы данных на съемный диск…"), WaitServes::Painting);
    QString error;
    bool copied = false;
    wait.runAside([&] { copied = CopyWorkingDatabase(target, &error); });
    if (!copied) {
        wait.end();
        failed(target, error);
        return;
    }
    wait.end();
    ShowStatus(QStringLiteral("База данных скопирована в файл ") + target);
    MsgBox(QStringLiteral("База данных скопирована в файл ") + target + QLatin1Char('.'),
           vbInformation);
}

void RestoreDatabaseFromDiskCommand() {
    const DriveResult drive = chooseDrive();
    if (!drive.chosen) return;
    const QString source = GetOpenFileName(
        QStringLiteral("Восстановить базу данных со съемного диска"), drive.drive, kFilter);
    if (source.isEmpty()) return;
    BusyWait wait(QStringLiteral("Восстановление базы данных со съемного диска…"),
                  WaitServes::Painting);
    const QString target = JoinPath(ProgramFolder(), QFileInfo(source).fileName());
    // Whatever ends the restore but the restored database, the status line says so.
    bool restored = false;
    const auto closing = qScopeGuard([&restored, &target] {
        ShowStatus((restored ? QStringLiteral("База данных восстановлена: ")
                             : QStringLiteral("База данных не восстановлена: ")) +
                   target);
    });
    // A file already in the program folder is simply opened.
    if (sameFile(source, target)) {
        restored = SwitchWorkingDatabase(target);
        return;
    }
    // A link in the program folder: the file it leads to is restored, the link stays.
    const QString file = SaveTargetOf(target);
    const QString notChanged =
        QStringLiteral(" Восстановление отменено: рабочая база данных не изменена.");
    const auto writeFailed = [&](int error) {
        MsgBox(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ") +
                   FileWriteErrorText(error, target) + QLatin1Char('.') + notChanged,
               vbCritical);
    };
    // The working database itself is what a restore may replace, once it is closed and
    // the user agreed; nothing else a save may not write, its journal included.
    if (const int refusal = SaveTargetRefusalAt(target);
        refusal != 0 && refusal != kTargetIsOpenDatabase)
        return writeFailed(refusal);
    if (const QString tooLong = DatabaseNameTooLongText(file); !tooLong.isEmpty()) {
        // The name itself, one word the box cannot wrap, is left out: its length says it.
        MsgBox(tooLong + QStringLiteral(" Переименуйте файл на диске.") + notChanged, vbCritical);
        return;
    }

    // The disk's copy is read whole into a temporary of this process beside the file, as
    // the engine reads it (what it keeps beside the copy played in, the program's own
    // journal mode, nothing left beside it), and checked first: a damaged one replaces
    // nothing.
    TemporaryFile part(file);
    if (!part.create()) return writeFailed(part.error());
    QString unreadable;
    int writeError = 0;
    DbFileProbe probe;
    QString problem;
    wait.runAside([&] {
        probe = ReadAsEngineInto(source, part.path(), &unreadable, &writeError);
        if (probe.ok()) problem = DatabaseStructureProblem(part.path());
    });
    if (!unreadable.isEmpty()) {
        MsgBox(QStringLiteral("Не удалось прочитать файл ") + unreadable +
                   QStringLiteral(". Проверьте носитель."),
               vbCritical);
        return;
    }
    if (writeError != 0) return writeFailed(writeError);
    if (!probe.ok()) {
        MsgBox(DatabaseFileProblemText(source, probe.state) + notChanged, vbCritical);
        return;
    }
    // A sound file of the engine that is no database of this program replaces nothing.
    if (!problem.isEmpty()) {
        MsgBox(QStringLiteral("Копию базы данных ") + source +
                   QStringLiteral(" восстановить нельзя. ") + problem + notChanged,
               vbCritical);
        return;
    }
    point("restore copy checked");
    if (!ConfirmReplace(target, QStringLiteral(" восстанавливаемой базой данных"))) return;

    DatabaseSwitch how;
    how.opensSignedIn = true;
    how.open = [&](QString& path) {
        // Checked, brought up to date and signed in to while still the copy: a failure or
        // a cancelled sign-in up to here leaves every file as it was.
        if (!OpenWorkingDatabase(part.path())) return false;
        Session::SignOut();
        if (Session::AnyUserHasPassword() && !SignInWithDialog()) return false;
        closeWorkingDatabase();
        // Which file a copy of the program works in is decided under the start lock: no
        // copy starting meanwhile opens the file between its replacement and its opening.
        FolderLock lock(ProgramFolder(), StartLockName());
        if (!lock.acquire(kStartLockWaitMs)) {
            // Something else under the lock's name, or a lock file this user may not
            // open, is named, as it is.
            if (!lock.blockedBy().isEmpty())
                MsgBox(sentence(lock.blockedText()) + notReplaced(target), vbCritical);
            else if (lock.fileRefused())
                MsgBox(sentence(lock.fileRefusedText()) + notReplaced(target), vbCritical);
            else
                MsgBox(QStringLiteral("Другая копия программы сейчас открывает базу данных в "
                                      "папке ") +
                           ProgramFolder() + QLatin1Char('.') + notReplaced(target),
                       vbExclamation);
            return false;
        }
        if (!putInPlace(part, target, file)) return false;
        return OpenWorkingDatabase(path);
    };
    restored = SwitchWorkingDatabase(target, how);
}

void CompactDatabaseCommand() {
    BusyWait wait(QStringLiteral("Сжатие базы данных…"), WaitServes::Painting);
    QString error;
    bool compacted = false;
    wait.runAside([&] { compacted = CompactWorkingDatabase(&error); });
    wait.end();
    if (!compacted) {
        MsgBox(QStringLiteral("Не удалось сжать базу данных. ") + error, vbCritical);
        return;
    }
    ShowStatus(QStringLiteral("База данных сжата."));
}

QString ArchiveDatabaseCommand() {
    BusyWait wait(QStringLiteral("Архивирование базы данных…"), WaitServes::Painting);
    QString error;
    QString path;
    wait.runAside([&] { path = ArchiveWorkingDatabase(&error); });
    wait.end();
    if (path.isEmpty()) {
        ShowStatus(QStringLiteral("Архивная копия базы данных не создана."));
        MsgBox(QStringLiteral("Не удалось создать архивную копию базы данных. ") + error,
               vbCritical);
        return QString();
    }
    ShowStatus(QStringLiteral("Архивная копия базы данных создана: ") + path);
    return path;
}

void CheckDatabaseCommand() {
    if (!gDatabase) return;
    const QString path = absolutePath(gDatabase->path());
    QStringList findings;
    DbError failure;
    {
        BusyWait wait(QStringLiteral("Проверка базы данных…"), WaitServes::Painting);
        // What the check finds it tells in its own words. Every page, and every index
        // against its table (a quick check leaves that out).
        const ReadErrorsReportedHere ownWords;
        wait.runAside([&] {
            if (std::unique_ptr<Recordset> rs =
                    gDatabase->openRecordset(QStringLiteral("PRAGMA integrity_check"))) {
                for (; !rs->eof(); rs->moveNext()) findings << rs->value(0).toString();
            } else {
                failure = gDatabase->lastError();
            }
        });
    }
    if (failure.ok() && findings == QStringList{QStringLiteral("ok")}) {
        const QString text = QStringLiteral("Проверка базы данных ") + path +
                             QStringLiteral(" завершена: ошибок не найдено.");
        ShowStatus(text);
        MsgBox(text, vbInformation);
        return;
    }
    const QString detail =
        failure.ok() ? findings.mid(0, 3).join(QStringLiteral("; ")) : failure.text();
    const QString text =
        QStringLiteral("Файл базы данных ") + path + QStringLiteral(" поврежден: ") + detail +
        QStringLiteral(" Восстановите базу данных из архивной или резервной копии.");
    ShowStatus(text);
    MsgBox(text, vbCritical);
}
