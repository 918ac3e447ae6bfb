#include "db/NewDatabase.h"

#include <errno.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <mutex>

#include "db/DatabaseFile.h"
#include "db/SharedState.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"

// The sample texts are compiled into the core library; a static library needs its
// resources registered by hand.
static void registerSampleResources() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(resources); });
}

namespace {

SampleTextHook g_sampleTextHook = nullptr;

// The sample tables in the order they are written, each with the fields its text holds
// per row. Keys in the texts are row positions, so the directories come first.
struct SampleTable {
    const char* table;
    const char* fields;
};

constexpr SampleTable kSampleTables[] = {
    {"SPPREP", "FAMIO,MEMO,TABNOM"},
    {"SPGRUP", "IDO,MEMO,IDP,IG,KURS,FINAL,NAIM"},
    {"SPPRED", "Naim,KOD,MEMO"},
    {"SPOTD", "Naim,KOD,SOKR"},
    {"SPNAGR", "IDP,IDG,IDD,IDT,CHSEM,DATNN,DATKK,CH,IDGG,MEMO,PRAKT,WITHD,IDZ,IDNN,NO_CALC"},
    {"SPSTUD", "IDG,IDGG,D_R,DOC,KURS,POL,FAM,IM,OTCH,MEMO,ADR,TEL"},
    {"UROKI", "DAT,UR,IDP,IDG,IDGG,IDA,IDD,IDN,IDR,ZP,MORE,HAND"},
    {"USP", "ID,IDD,OC,DAT,it,TEK"},
    {"POS", "ID,uv,nuv,dat,UR,IDD,IDDG"},
    {"RASP",
     "SelKab,LockOR,DATR,URNUL,PrZap,NAIM,DIR_D,DIR_FIO,OTV_D,OTV_FIO,DIR_P,OTV_P,TIME_P,DEL_STR,"
     "ULAST,UDAY,NO_CALC,ADR,AUD_GR,MNJ,AvtSave,Uroki,APPMAJOR,APPMINOR,APPREVISION"},
};

constexpr int kErrOverflow = 6;
constexpr int kErrFileNotFound = 53;
constexpr int kMaxFileCounter = 32767;

QString builtInSampleText(const QString& table) {
    registerSampleResources();
    QFile file(QStringLiteral(":/sample/") + table + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// Writes one table's sample rows through a table recordset, so every value is converted
// and checked as any other write. The settings table has its row already: it is edited.
bool writeSampleTable(Database& db, const SampleTable& sample, DbError* err) {
    const QString table = QString::fromLatin1(sample.table);
    QString text = builtInSampleText(table);
    if (g_sampleTextHook) text = g_sampleTextHook(table, text);
    if (text.isNull()) {
        *err = {kErrFileNotFound,
                QStringLiteral("Не найдены образцы записей таблицы ") + table + QLatin1Char('.')};
        return false;
    }
    const QStringList values = text.split(QLatin1Char('\''));
    const QStringList fields = QString::fromLatin1(sample.fields).split(QLatin1Char(','));
    const int fieldCount = int(fields.size());
    const int rows = int(values.size()) / fieldCount;

    std::unique_ptr<Recordset> rs = db.openTable(table);
    if (!rs) {
        *err = db.lastError();
        return false;
    }
    const bool editFirstRow = table == QLatin1String("RASP") && rs->recordCount() > 0;
    for (int r = 0; r < rows; ++r) {
        if (!(editFirstRow ? rs->edit() : rs->addNew())) {
            *err = rs->error();
            return false;
        }
        for (int f = 0; f < fieldCount; ++f) {
            const QString& value = values.at(r * fieldCount + f);
            if (value.isEmpty()) continue;  // an empty value leaves the field alone
            if (!rs->setValue(fields.at(f), value)) {
                *err = rs->error();
                return false;
            }
        }
        if (!rs->update()) {
            *err = rs->error();
            return false;
        }
    }
    return true;
}

// All sample tables in one transaction: a failure leaves none of them written.
bool writeSampleRecords(Database& db, DbError* err) {
    Transaction tx(&db);
    if (!tx.active()) {
        *err = db.lastError();
        return false;
    }
    for (const SampleTable& sample : kSampleTables)
        if (!writeSampleTable(db, sample, err)) return false;
    if (!tx.commit()) {
        *err = db.lastError();
        return false;
    }
    return true;
}

// The first "tess<N>.mdb" of the program folder that no file has, counting on from
// *counter; false past the last number.
bool nextFreeName(int* counter, QString* path) {
    const QString folder = ProgramFolder();
    for (;; ++*counter) {
        if (*counter > kMaxFileCounter) return false;
        *path = JoinPath(folder, QStringLiteral("tess%1.mdb").arg(*counter));
        if (!QFileInfo::exists(*path) && !QFileInfo(*path).isSymLink()) return true;
    }
}

DbError overflow() { return {kErrOverflow, QStringLiteral("Переполнение")}; }

// A failure of the system's on the new file, in the engine's numbering, with the
// system's reason.
DbError fileError(int error, const QString& path) {
    QString reason = FileWriteErrorText(error, path);
    if (!reason.isEmpty()) reason[0] = reason.at(0).toUpper();
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return {kErrDiskFull, reason};
        case EIO:
            return {kErrDiskIo, reason};
        case EEXIST:
            return {kErrFileExists, reason};
        default:
            return {kErrCannotOpen, reason};
    }
}

bool failNewDatabase(const DbError& err) {
    // The closing full stop, unless the description ends in one of its own.
    const QString text = err.text();
    MsgBox(QStringLiteral("Произошла ошибка при создании файла базы данных. Ошибка: ") + text +
               (text.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")),
           vbExclamation);
    return false;
}

}  // namespace

void SetSampleTextHook(SampleTextHook hook) { g_sampleTextHook = hook; }

bool CreateNewDatabase(QString& path, bool noSampleData) {
    gDatabase.reset();

    // No path: the first free "tess<N>.mdb" of the program folder, and the next free one
    // when another copy of the program takes that name first.
    const bool nameChosenHere = path.isEmpty();
    int counter = 0;
    if (nameChosenHere && !nextFreeName(&counter, &path)) return failNewDatabase(overflow());
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        ReportCreateFailure({kErrFileExists, QStringLiteral("База данных уже существует.")});
        return failNewDatabase({});
    }

    // What the engine left beside the name, of a file no longer there, goes first: it
    // would be played into the new file. Anything else there is named before the file is
    // built.
    DbError notCleared;
    const auto nameCleared = [&path, &notCleared] {
        DatabaseNameClearing name(path, false);
        const NameClearing state = name.clear();
        if (state == NameClearing::Clear) return true;
        QString reason = name.reasonText(state, path);
        reason[0] = reason.at(0).toUpper();
        notCleared = {kErrCannotOpen, reason};
        return false;
    };
    if (!nameCleared()) return failNewDatabase(notCleared);

    // The file is built under a short temporary name of this process beside the final one
    // and takes the final name only when complete: an interrupted creation leaves no file
    // that looks like a database, two copies never meet in one temporary, and the next
    // start clears what a killed one left.
    TemporaryFile part(path);
    if (!part.create()) return failNewDatabase(fileError(part.error(), path));
    const auto fail = [](const DbError& err) {
        gDatabase.reset();
        return failNewDatabase(err);
    };
    if (!CreateOrCheckDatabase(part.path(), true)) return fail({});
    if (!CreateOrCheckDatabase(part.path(), false)) return fail({});
    DbError err;
    if (!noSampleData) {
        std::unique_ptr<Database> db = Database::open(part.path(), true, &err);
        if (!db) return fail(err);
        if (!writeSampleRecords(*db, &err)) return fail(err);
    }
    // Never over a file: one that took the name meanwhile stays, and the new database
    // takes the next free name. Where the file system can only rename over a name, the
    // name is looked up under the start lock, which every copy of the program holds while
    // it names a database in the program folder.
    FolderLock namers(ProgramFolder(), StartLockName());
    bool namersBusy = false;
    const auto keepNamersOut = [&namers, &namersBusy] {
        namersBusy = !namers.acquire(kStartLockWaitMs);
        return !namersBusy;
    };
    // Looked at again just before the file takes the name.
    if (!nameCleared()) return fail(notCleared);
    while (!part.moveToFreeName(path, keepNamersOut)) {
        if (namersBusy) {
            // Something else under the lock's name is named, as it is.
            QString why = namers.blockedText();
            if (!why.isEmpty()) why[0] = why.at(0).toUpper();
            return fail({kErrCannotOpen,
                         !why.isEmpty() ? why
                                        : QStringLiteral("Другая копия программы сейчас открывает "
                                                         "базу данных в папке ") +
                                              ProgramFolder()});
        }
        if (part.error() != EEXIST) return fail(fileError(part.error(), path));
        if (!nameChosenHere)
            return fail({kErrFileExists, QStringLiteral("База данных уже существует.")});
        if (!nextFreeName(&counter, &path)) return fail(overflow());
        if (!nameCleared()) return fail(notCleared);
    }

    // A file that cannot be opened once in place is no new database: it goes, and the
    // next creation takes its name again.
    const auto failInPlace = [&path](const DbError& e) {
        gDatabase.reset();
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path);
        return failNewDatabase(e);
    };
    gDatabase = Database::open(path, true, &err);
    if (!gDatabase) return failInPlace(err);
    // The settings record must be there to be read.
    if (!gDatabase->openTable(QStringLiteral("RASP"))) return failInPlace(gDatabase->lastError());
    return true;
}
