/*
 * Finds or builds the cached benchmark databases and gives each benchmark a working copy of one.
 * cachedName keys each cached file by kind, scale, seed, generator version and a hash of the
 * program's schema SQL, so a schema change leads to a new file. generated writes a missing file
 * under a per-process name and then renames it into place. CollegeDatabase copies the cached file
 * into a temporary program folder and can open it as gDatabase. SharedCollege keeps one such copy
 * per scale and name in a process-wide map and parks its open connection between uses, while
 * ScratchDatabase creates an empty database instead. The program folder and settings file they
 * point at are process-wide, and each destructor clears both.
 */
#include "CollegeDb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "db/DataAccess.h"
#include "db/NewDatabase.h"
#include "db/Options.h"
#include "db/Schema.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

namespace {

// Bumped whenever the generator writes different rows.
constexpr int kGeneratorVersion = 3;

// The schema as the program creates and upgrades it: a change regenerates the cache.
QString schemaFingerprint() {
    // The text joins every CREATE TABLE, ADD COLUMN and CREATE INDEX statement in the order the
    // lists give them, so a change in any statement or in their order changes the hash.
    QByteArray text;
    for (const QList<TableDef>* list : {&CoreTables(), &LaterTables(), &ExtraTables()})
        for (const TableDef& t : *list) text += CreateTableSql(t).toUtf8();
    for (const QList<AddedFieldsDef>* list : {&AddedFields(), &WidenedFields(), &ExtraFields()})
        for (const AddedFieldsDef& a : *list)
            for (const FieldDef& f : a.fields) text += AddColumnSql(a.table, f).toUtf8();
    for (const SpeedIndexDef& ix : SpeedIndexes())
        text += CreateIndexSql(ix.table, ix.index).toUtf8();
    // Only the first 10 hex digits of the SHA-1 are kept, which is enough to tell schemas apart in
    // a file name.
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(10));
}

// The folder sits beside the executable, so every run of the same build shares one cache.
QString cacheFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-cache"));
}

// For scale 2 and seed 7 this gives "college-x2-seed7-v3-" followed by the 10-digit fingerprint
// and ".mdb" inside bench-cache.
QString cachedName(int scale, quint32 seed, const char* kind = "college") {
    return QDir(cacheFolder())
        .filePath(QStringLiteral("%1-x%2-seed%3-v%4-%5.mdb")
                      .arg(QString::fromLatin1(kind))
                      .arg(scale)
                      .arg(seed)
                      .arg(kGeneratorVersion)
                      .arg(schemaFingerprint()));
}

// The cached file, generated at `size` when it is not there yet; `finish` works on the
// new file before it takes its name.
QString generated(const QString& cached, int scale, const CollegeSize& size, quint32 seed,
                  const std::function<bool(const QString&)>& finish = nullptr) {
    // A cached file that exists is taken as complete, because a file only gets this name by the
    // rename at the end.
    if (QFileInfo::exists(cached)) return cached;
    if (!QDir().mkpath(cacheFolder())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(cacheFolder()));
        return QString();
    }
    // Written under a name of this process and renamed, so a parallel run never reads
    // half a file. The create and check of the schema need a program folder.
    const QString part =
        cached + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    // A leftover part file of the same process id is removed first, since GenerateCollegeDatabase
    // refuses a path that already exists.
    QFile::remove(part);
    // The settings file points into a throwaway folder only while generating, and it is cleared
    // again below whether generation worked or not.
    QTemporaryDir settingsDir;
    SetSettingsFile(QDir(settingsDir.path()).filePath(QStringLiteral("tessora.ini")));
    QElapsedTimer timer;
    timer.start();
    CollegeCounts counts;
    QString error;
    // finish runs only after generation succeeded, and always on the part file. If finish returns
    // false, the whole generation counts as failed.
    const bool made =
        GenerateCollegeDatabase(part, size, seed, &counts, &error) && (!finish || finish(part));
    SetSettingsFile(QString());
    if (!made) {
        std::fprintf(stderr, "college database x%d: %s\n", scale, qPrintable(error));
        return QString();
    }
    // The counts go beside the cached name for CollegeDatabaseCounts to read later. If this file
    // cannot be opened, generation still succeeds.
    QFile info(cached + QStringLiteral(".txt"));
    if (info.open(QIODevice::WriteOnly | QIODevice::Truncate))
        info.write(counts.toText().toUtf8() + '\n');
    std::fprintf(stderr, "college database x%d generated in %.1f s: %s\n", scale,
                 double(timer.elapsed()) / 1000.0, qPrintable(counts.toText()));
    // If the rename fails but the cached file now exists, a parallel run finished first: its file
    // is used and this part file is dropped.
    if (!QFile::rename(part, cached) && !QFileInfo::exists(cached)) {
        QFile::remove(part);
        return QString();
    }
    // After a successful rename the part name no longer exists, so this remove only matters on the
    // path where the other run's file won.
    QFile::remove(part);
    return cached;
}

}  // namespace

QString CollegeDatabasePath(int scale, quint32 seed) {
    return generated(cachedName(scale, seed), scale, CollegeSize::atScale(scale), seed);
}

// This is the same college without journals. Once generated, every lesson's IDR is set to 0,
// replacing the 1 the generator writes.
QString CollegeSchedulePath(int scale, quint32 seed) {
    CollegeSize size = CollegeSize::atScale(scale);
    size.journals = false;
    return generated(cachedName(scale, seed, "schedule"), scale, size, seed,
                     [](const QString& path) {
                         DbError err;
                         // The connection is a local unique_ptr, so it closes when the lambda
                         // returns, before generated renames the file.
                         const std::unique_ptr<Database> db = Database::open(path, true, &err);
                         return db && db->execute(QStringLiteral("UPDATE UROKI SET IDR = 0"));
                     });
}

// This reads only the college kind's counts. It returns empty when that file was never generated
// or cannot be read.
QString CollegeDatabaseCounts(int scale, quint32 seed) {
    QFile info(cachedName(scale, seed) + QStringLiteral(".txt"));
    if (!info.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(info.readAll()).trimmed();
}

CollegeDatabase::CollegeDatabase(int scale, bool openIt, quint32 seed) {
    const QString cached = CollegeDatabasePath(scale, seed);
    // When this returns early, ok_ stays false and the global folder and settings file are left
    // untouched.
    if (cached.isEmpty() || !dir_.isValid()) return;
    SetProgramFolder(dir_.path());
    SetSettingsFile(QDir(dir_.path()).filePath(QStringLiteral("tessora.ini")));
    path_ = QDir(dir_.path()).filePath(QStringLiteral("college.mdb"));
    // The benchmark works on a copy, so whatever it writes never reaches the cached file.
    if (!QFile::copy(cached, path_)) return;
    // The copy is made owner-readable and writable whatever mode the cached file has.
    QFile(path_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // With openIt false, ok_ only reports that the copy was made.
    ok_ = !openIt || open();
}

bool CollegeDatabase::open() {
    // The previous global connection is closed before the new open.
    gDatabase.reset();
    DbError err;
    gDatabase = Database::open(path_, true, &err);
    if (!gDatabase) return false;
    Options stored;
    // gDbReady is set only after the settings record has been read, and the options are applied
    // after that.
    if (!ReadSettingsRecord(gDatabase.get(), stored)) return false;
    gDbReady = true;
    ApplyOptions(stored, true);
    return true;
}

// The body closes the connection first, because the QTemporaryDir member deletes the folder only
// after the body has run.
CollegeDatabase::~CollegeDatabase() {
    gDatabase.reset();
    SetSettingsFile(QString());
    SetProgramFolder(QString());
}

namespace {

// college owns the temporary folder and its file for the whole run. parked holds the open
// connection between two SharedCollege lifetimes.
struct SharedCopy {
    std::unique_ptr<CollegeDatabase> college;
    std::unique_ptr<Database> parked;  // the open connection while no benchmark holds it
};

// A function-local static map, keyed by scale and copy name, so each named copy gets a file of its
// own.
std::map<std::pair<int, QString>, SharedCopy>& sharedCopies() {
    static std::map<std::pair<int, QString>, SharedCopy> copies;
    return copies;
}

}  // namespace

SharedCollege::SharedCollege(int scale, const QString& name) : scale_(scale), copy_(name) {
    SharedCopy& copy = sharedCopies()[{scale, name}];
    // The copy is made only on the first use of a key. If that fails, the entry is reset so a
    // later construction tries again.
    if (!copy.college) {
        copy.college = std::make_unique<CollegeDatabase>(scale, false);
        if (!copy.college->ok()) {
            copy.college.reset();
            return;
        }
    }
    // The globals are set on every construction, because the previous SharedCollege destructor
    // cleared them.
    SetProgramFolder(copy.college->folder());
    SetSettingsFile(QDir(copy.college->folder()).filePath(QStringLiteral("tessora.ini")));
    // The first use opens the copy. Every later use takes over the parked connection instead of
    // opening the file again.
    if (!copy.parked) {
        ok_ = copy.college->open();
        return;
    }
    gDatabase = std::move(copy.parked);
    // Other benchmarks change the shared options between two uses.
    Options stored;
    // If reading the settings fails, ok_ stays false and gDbReady is not set here.
    ok_ = ReadSettingsRecord(gDatabase.get(), stored);
    if (ok_) {
        gDbReady = true;
        ApplyOptions(stored, true);
    }
}

SharedCollege::~SharedCollege() {
    // The connection is parked only when this use succeeded. Otherwise the reset below closes it.
    if (ok_) sharedCopies()[{scale_, copy_}].parked = std::move(gDatabase);
    gDatabase.reset();
    SetSettingsFile(QString());
    SetProgramFolder(QString());
}

void SharedCollege::releaseAll() {
    for (auto& [scale, copy] : sharedCopies()) {
        // The parked connection is closed before the CollegeDatabase that owns its folder is
        // destroyed.
        copy.parked.reset();
        copy.college.reset();
    }
    sharedCopies().clear();
}

ScratchDatabase::ScratchDatabase() {
    if (!dir_.isValid()) return;
    SetProgramFolder(dir_.path());
    SetSettingsFile(QDir(dir_.path()).filePath(QStringLiteral("tessora.ini")));
    QString path = QDir(dir_.path()).filePath(QStringLiteral("scratch.mdb"));
    // ok_ takes the result of CreateNewDatabase on scratch.mdb inside the temporary folder.
    ok_ = CreateNewDatabase(path, true);
}

ScratchDatabase::~ScratchDatabase() {
    // The connection is closed before the QTemporaryDir member removes the folder.
    gDatabase.reset();
    SetSettingsFile(QString());
    SetProgramFolder(QString());
}
