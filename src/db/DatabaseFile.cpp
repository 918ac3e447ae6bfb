/*
 * Turns the look at a database file into what the user sees, and makes new database files.
 * VerifyDatabaseFile runs ProbeDatabaseFile at the opening depth, reports a set-aside write-ahead
 * log and any bad state, and returns the state. DatabaseFileProblemText and
 * DatabaseFileProblemIcon give one message and one icon per state. CreateOrCheckDatabase chooses
 * between CreateDatabaseFile, which builds tables, indexes and the settings row one statement at a
 * time, and the check in CheckDatabaseFile. Paths shown to the user are as given, while files and
 * folders beside the database are found from the resolved target of a link.
 */
#include "db/DatabaseFile.h"

#include <QFileInfo>

#include "db/SharedState.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"

namespace {

// The engine's file of that ending beside the database at path (beside the file a link
// leads to).
QString besideFile(const QString& path, const char* ending) {
    // canonicalFilePath resolves links and is empty when nothing exists at path, and then path is
    // used as given: "/d/base.db" with the ending "-journal" gives "/d/base.db-journal".
    const QString real = QFileInfo(path).canonicalFilePath();
    return (real.isEmpty() ? path : real) + QLatin1String(ending);
}

}  // namespace

// Shows the error's own text after a fixed lead; every failure of the create mode is reported this
// way.
void ReportCreateFailure(const DbError& e) {
    MsgBox(QStringLiteral("Произошла непредвиденная ошибка при создании файла базы данных: ") +
               e.text(),
           vbCritical);
}

bool CreateOrCheckDatabase(const QString& path, bool createNew, DbFileState* state) {
    // State starts as Sound, so the create mode always leaves it Sound, and only the check mode
    // may change it.
    if (state) *state = DbFileState::Sound;
    // Creating uses only the core table definitions; no check or upgrade follows.
    if (createNew) return CreateDatabaseFile(path, CoreTables());
    return CheckDatabaseFile(path, state);
}

QString DatabaseFileProblemText(const QString& path, DbFileState state) {
    // Endings shared by the texts of several states.
    const QString cannotGoOn = QStringLiteral(" Продолжение работы с этим файлом невозможно.");
    const QString cannotSave = QStringLiteral(
        " Программа не сможет сохранить в базе данных ни одного изменения, поэтому работа с "
        "ней невозможна.");
    switch (state) {
        // Sound has no text: the switch ends and the empty text is returned.
        case DbFileState::Sound:
            break;
        case DbFileState::Missing:
            return QStringLiteral("Файл базы данных ") + path + QStringLiteral(" не найден!");
        case DbFileState::Folder:
            return QStringLiteral("По пути ") + path +
                   QStringLiteral(" находится папка, а не файл базы данных.");
        case DbFileState::Unreadable:
            return QStringLiteral("Нет доступа к файлу базы данных ") + path +
                   QStringLiteral(": файл недоступен для чтения.");
        case DbFileState::Empty:
            return QStringLiteral("Файл базы данных ") + path +
                   QStringLiteral(" пуст (0 байт): в нем нет данных.") + cannotGoOn;
        case DbFileState::NotDatabase:
            return QStringLiteral("Файл ") + path +
                   QStringLiteral(" не является базой данных программы \"") + kProgramTitle +
                   QStringLiteral("\".");
        case DbFileState::Damaged:
            return QStringLiteral("Файл базы данных ") + path + QStringLiteral(" поврежден.") +
                   cannotGoOn +
                   QStringLiteral(" Восстановите базу данных из архивной или резервной копии.");
        case DbFileState::InUse:
            return QStringLiteral("Для открытия базы данных: ") + path +
                   QStringLiteral(
                       " требуется монопольный доступ. Закройте все программы, использующие эту "
                       "базу данных, после чего запустите программу \"") +
                   kProgramTitle + QStringLiteral("\" заново.");
        case DbFileState::ReadOnlyFile:
            return QStringLiteral("Файл базы данных ") + path +
                   QStringLiteral(" доступен только для чтения.") + cannotSave;
        case DbFileState::ReadOnlyFolder: {
            // Through a link: the folder of the file it leads to, where the journal goes.
            const QString real = QFileInfo(path).canonicalFilePath();
            // The folder named is that of the resolved file, while the database is named as given,
            // so a link placed in another folder shows both paths.
            return QStringLiteral("Папка ") +
                   QFileInfo(real.isEmpty() ? path : real).absolutePath() +
                   QStringLiteral(", в которой находится база данных ") + path +
                   QStringLiteral(", недоступна для записи.") + cannotSave;
        }
        case DbFileState::NameTooLong:
            // Starts from DatabaseNameTooLongText for path and adds the advice to rename.
            return DatabaseNameTooLongText(path) +
                   QStringLiteral(" Переименуйте файл так, чтобы его имя стало короче.");
        case DbFileState::NoWriteRights:
            return QStringLiteral("Нет прав на запись в файл базы данных ") + path +
                   QStringLiteral(
                       " или в его папку. Без записи программа не может открыть эту базу "
                       "данных.");
        case DbFileState::ForeignJournal:
            return QStringLiteral("Файл базы данных ") + path +
                   QStringLiteral(
                       " принадлежит другому пользователю и не был закрыт после сбоя. Откройте "
                       "его от имени владельца, чтобы программа могла его восстановить.");
        case DbFileState::EngineFileTaken: {
            // What stands there now, beside the file a link leads to.
            const QString real = QFileInfo(path).canonicalFilePath();
            QString thing;
            // EngineNameTaken is asked about the resolved path and fills thing; both go into
            // EngineNameTakenText to name what stands under the engine's name.
            const QString name = EngineNameTaken(real.isEmpty() ? path : real, &thing);
            return QStringLiteral("Базу данных ") + path + QStringLiteral(" открыть нельзя: ") +
                   EngineNameTakenText(name, thing) +
                   QStringLiteral(
                       ". Переименуйте или перенесите то, что находится под этим "
                       "именем.");
        }
        // JournalNotFitting and UnfinishedWrite both name the -journal file beside the resolved
        // path. Only the explanation differs, and both say that the files were left unchanged.
        case DbFileState::JournalNotFitting:
            return QStringLiteral("Файл базы данных ") + path +
                   QStringLiteral(
                       " открыть нельзя: рядом с ним находится журнал незавершенной "
                       "записи ") +
                   besideFile(path, "-journal") +
                   QStringLiteral(
                       ", который не подходит к этому файлу (примененный к копии файла, журнал "
                       "повреждает базу данных). Файл и журнал оставлены без изменений. Если "
                       "файл был заменен другой копией базы данных, перенесите журнал в другую "
                       "папку.");
        case DbFileState::UnfinishedWrite:
            return QStringLiteral("Файл базы данных ") + path +
                   QStringLiteral(
                       " прочитать нельзя: рядом с ним находится журнал незавершенной "
                       "записи ") +
                   besideFile(path, "-journal") +
                   QStringLiteral(
                       " (запись в файл была прервана). Файл и журнал оставлены без изменений.");
        // This state names the -wal file beside the resolved path instead of the journal.
        case DbFileState::StrayWriteAheadLog:
            return QStringLiteral("Файл базы данных ") + path +
                   QStringLiteral(
                       " открыть нельзя: рядом с ним находится журнал упреждающей "
                       "записи ") +
                   besideFile(path, "-wal") +
                   QStringLiteral(
                       ", который не относится к этому файлу. Файл и журнал оставлены без "
                       "изменений. Перенесите журнал в другую папку.");
    }
    return QString();
}

// Both names come from the probe: logFound is where the log stood, and logSetAside is where it now
// is.
QString LogSetAsideText(const QString& path, const DbFileProbe& probe) {
    return QStringLiteral("Рядом с файлом базы данных ") + path +
           QStringLiteral(" находился журнал упреждающей записи ") + probe.logFound +
           QStringLiteral(
               ", который не относится к этому файлу. Журнал не применен к базе данных и "
               "сохранен под именем ") +
           probe.logSetAside + QLatin1Char('.');
}

int DatabaseFileProblemIcon(DbFileState state) {
    // Only InUse gets the exclamation icon; every other state, Sound included, gets the critical
    // one.
    return state == DbFileState::InUse ? vbExclamation : vbCritical;
}

DbFileState VerifyDatabaseFile(const QString& path, bool forWriting) {
    // forWriting goes straight to the probe.
    const DbFileProbe probe = ProbeDatabaseFile(path, forWriting, DbProbeDepth::Opening);
    // The set-aside notice is shown first and regardless of the state, so a sound file can still
    // bring up this one message.
    if (!probe.logSetAside.isEmpty()) MsgBox(LogSetAsideText(path, probe), vbExclamation);
    // Any other state gets its text and icon here once, so callers need not report it again.
    if (!probe.ok())
        MsgBox(DatabaseFileProblemText(path, probe.state), DatabaseFileProblemIcon(probe.state));
    // The state is returned whether or not a message was shown.
    return probe.state;
}

bool CreateDatabaseFile(const QString& path, const QList<TableDef>& tables) {
    DbError err;
    // A failure to create the file is reported, and nothing else is attempted.
    std::unique_ptr<Database> db = Database::create(path, &err);
    if (!db) {
        ReportCreateFailure(err);
        return false;
    }
    // One statement at a time: a failure leaves the tables made before it.
    for (const TableDef& t : tables) {
        // A definition without fields is skipped together with its indexes, since a table needs at
        // least one column.
        if (t.fields.isEmpty()) continue;
        if (!db->execute(CreateTableSql(t))) {
            ReportCreateFailure(db->lastError());
            return false;
        }
        // Each table's indexes follow right after it, so a failed index leaves its table in the
        // file with only the indexes made before the failure.
        for (const IndexDef& ix : t.indexes) {
            if (!db->execute(CreateIndexSql(t.name, ix))) {
                ReportCreateFailure(db->lastError());
                return false;
            }
        }
    }
    // The single settings row goes into RASP. If RASP cannot be opened, the database's last error
    // is reported instead of the recordset's.
    std::unique_ptr<Recordset> rs = db->openTable(QStringLiteral("RASP"));
    if (!rs || !rs->addNew() || !rs->update()) {
        ReportCreateFailure(rs ? rs->error() : db->lastError());
        return false;
    }
    // True only after every table, every index and the settings row were written.
    return true;
}
