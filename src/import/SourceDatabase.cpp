#include "import/SourceDatabase.h"

#include <mdbtools.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>
#include <limits>
#include <vector>

#include "db/DatabaseFile.h"
#include "import/ImportMemory.h"
#include "platform/DatabaseProbe.h"
#include "platform/FileLocks.h"
#include "platform/FileWrite.h"
#include "platform/Folders.h"

int SourceTable::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool SourceDatabase::hasTable(const QString& table) { return !tableName(table).isEmpty(); }

qint64 HeldRowBytes(const QVariantList& row) {
    // A list or a text is a block of the heap: its header and the allocator's own
    // bookkeeping come with every one, whatever it holds.
    constexpr qint64 kBlock = 32;
    qint64 bytes = qint64(sizeof(QVariantList)) + kBlock + row.size() * qint64(sizeof(QVariant));
    for (const QVariant& v : row) {
        if (v.typeId() == QMetaType::QString) {
            const qint64 n = static_cast<const QString*>(v.constData())->size();
            if (n > 0) bytes += kBlock + (n + 1) * qint64(sizeof(QChar));
        } else if (v.typeId() == QMetaType::QByteArray) {
            const qint64 n = static_cast<const QByteArray*>(v.constData())->size();
            if (n > 0) bytes += kBlock + n + 1;
        }
    }
    return bytes;
}

bool SourceDatabase::hold(const QVariantList& row) {
    ImportAllocates(ImportStage::Reading);
    const qint64 bytes = HeldRowBytes(row);
    if (held_ + bytes > kMaxSourceMemory) return false;
    held_ += bytes;
    return true;
}

QString SourceDatabase::tableName(const QString& table) {
    for (const QString& t : tableNames())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return t;
    return QString();
}

bool LooksLikeProgramDatabase(const QByteArray& head) {
    return head.startsWith(QByteArray("SQLite format 3\0", 16));
}

bool LooksLikeJetDatabase(const QByteArray& head) {
    return head.size() >= 19 &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

namespace {

DbError notDatabase(const QString& path) {
    return {kErrNotDatabase,
            QStringLiteral("Не удается распознать формат базы данных \"%1\".").arg(path)};
}

DbError tooLarge(const QString& table) {
    return {kErrNotDatabase, QStringLiteral("Таблица \"%1\" слишком велика для импорта (не более "
                                            "%2 строк, %3 полей и %4 МБ данных).")
                                 .arg(table)
                                 .arg(kMaxSourceRows)
                                 .arg(kMaxSourceColumns)
                                 .arg(kMaxSourceMemory / (1024 * 1024))};
}

DbError tooLong(const QString& table) {
    return {kErrNotDatabase,
            QStringLiteral("Таблица \"%1\" читается слишком долго для импорта (не более %2 млн "
                           "шагов вычислений).")
                .arg(table)
                .arg(kMaxSourceSteps / 1000000)};
}

DbError tooManyObjects(const QString& path) {
    return {kErrNotDatabase,
            QStringLiteral("База данных \"%1\" повреждена или содержит слишком много объектов "
                           "(не более %2).")
                .arg(path)
                .arg(kMaxSourceObjects)};
}

DbError tableMissing(const QString& table) {
    return {kErrTableNotFound,
            QStringLiteral("Не удается найти входную таблицу или запрос \"%1\".").arg(table)};
}

// ---------------------------------------------------------------- program files

// The engine's own code for a value over the connection's length limit.
constexpr int kErrValueTooLong = kErrEngineBase + 18;

class ProgramSource : public SourceDatabase {
public:
    // copy: the private copy db reads in place of the file at path, kept while it is read.
    ProgramSource(std::unique_ptr<Database> db, const QString& path,
                  std::unique_ptr<TemporaryFile> copy = nullptr)
        : copy_(std::move(copy)), db_(std::move(db)) {
        path_ = path;
    }
    Kind kind() const override { return Kind::Program; }
    qint64 workSteps() const override { return db_->stepsTaken(); }
    // Tables and views alike: a view is read as the rows it gives.
    QStringList tableNames() override {
        if (!names_.isEmpty()) return names_;
        QStringList columns;
        db_->readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                     "'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                     "ORDER BY rowid"),
                      &columns, [this](const QVariantList& row) {
                          names_ << row.value(0).toString();
                          return names_.size() < kMaxSourceObjects;
                      });
        return names_;
    }
    bool readRows(const QString& table, const SourceRowFilter* filter, SourceTable* out,
                  DbError* err) override {
        *out = SourceTable();
        overLimits_ = false;
        const QString real = tableName(table);
        if (real.isEmpty()) {
            *err = tableMissing(table);
            return false;
        }
        QString quoted = real;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // Rows in stored order; a view, and a table kept without row numbers (in the
        // order of its key), are read as they come.
        const QVariant withRowid = db_->scalar(
            QStringLiteral("SELECT type = 'table' AND NOT wr FROM pragma_table_list WHERE "
                           "schema = 'main' AND name = ?"),
            {real});
        const QString select = QStringLiteral("SELECT * FROM \"%1\"").arg(quoted);
        // The columns first, before a row of them is built.
        QStringList columns;
        const bool described = db_->readRows(select + QStringLiteral(" LIMIT 0"), &columns,
                                             [](const QVariantList&) { return false; });
        if (!described && db_->stepBoundReached()) {
            *err = tooLong(real);
            return false;
        }
        if (columns.size() > kMaxSourceColumns ||
            (!described && db_->lastError().number == kErrTooManyFields)) {
            *err = TooManyColumnsError(real, kMaxSourceColumns);
            return false;
        }
        QString sql = select;
        QVariantList params;
        Chosen chosen = Chosen::Unavailable;
        if (filter && filter->wants && withRowid.toLongLong() == 1) {
            QString where;
            chosen = chooseByValues(real, columns, *filter, &where, &params);
            if (chosen == Chosen::Failed) {
                *err = db_->stepBoundReached() ? tooLong(real) : db_->lastError();
                return false;
            }
            if (chosen == Chosen::Rows) sql += QStringLiteral(" WHERE ") + where;
        }
        if (chosen == Chosen::Unavailable && filter && filter->condition) {
            const QString condition = filter->condition(columns, &params);
            if (!condition.isEmpty()) sql += QStringLiteral(" WHERE ") + condition;
        }
        if (withRowid.toLongLong() == 1) sql += QStringLiteral(" ORDER BY rowid");
        // Rows are counted as they come, never first as a whole: a view may give rows
        // without end. Rows the filter lets go count nothing.
        const qint64 heldBefore = held_;
        bool over = false;
        const bool read = db_->readRows(
            sql, &out->columns,
            [&](const QVariantList& row) {
                if (filter && filter->keep && !filter->keep(out->columns, row)) return true;
                if (out->rows.size() >= kMaxSourceRows || !hold(row)) {
                    over = true;
                    return false;
                }
                out->rows << row;
                return true;
            },
            params);
        if (!read || over) {
            *out = SourceTable();
            held_ = heldBefore;
        }
        if (!read && db_->stepBoundReached()) {
            *err = tooLong(real);
            return false;
        }
        if (over || (!read && db_->lastError().number == kErrValueTooLong)) {
            // A value too long is the file's, whatever rows are kept.
            overLimits_ = over;
            *err = tooLarge(real);
            return false;
        }
        if (!read) {
            *err = db_->lastError();
            return false;
        }
        return true;
    }

private:
    enum class Chosen { Rows, Unavailable, Failed };

    // The rows of the values the filter wants, chosen through the index of its column:
    // the index is asked for each distinct value once (Null apart), each value judged as a
    // row would hold it, and *where reads the rows holding those wanted, by their row
    // numbers. Unavailable when no index finds the column's values or it holds more than
    // kMaxChosenValues of them; Failed when the file could not be read.
    Chosen chooseByValues(const QString& table, const QStringList& columns,
                          const SourceRowFilter& filter, QString* where, QVariantList* params) {
        const auto quote = [](QString name) {
            return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        };
        QString column;
        for (const QString& c : columns)
            if (c.compare(filter.valueColumn, Qt::CaseInsensitive) == 0) column = c;
        if (column.isEmpty()) return Chosen::Unavailable;
        const QString quotedColumn = quote(column);
        const QString from = QStringLiteral(" FROM ") + quote(table);
        const QString next =
            QStringLiteral("SELECT %1%2 WHERE %1 > ? ORDER BY %1 LIMIT 1").arg(quotedColumn, from);
        // Only an index makes the questions cheap: without one each would go through the
        // whole table.
        bool indexed = false;
        QStringList planColumns;
        if (!db_->readRows(QStringLiteral("EXPLAIN QUERY PLAN ") + next, &planColumns,
                           [&](const QVariantList& row) {
                               const QString detail = row.value(3).toString();
                               if (detail.startsWith(QLatin1String("SEARCH")) &&
                                   detail.contains(QLatin1String(" INDEX ")))
                                   indexed = true;
                               return true;
                           }))
            return Chosen::Failed;
        if (!indexed) return Chosen::Unavailable;
        // The values as a row holds them: read by the column's declared kind.
        const QString declared =
            db_->scalar(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"),
                        {table, column})
                .toString();
        if (!db_->lastError().ok()) return Chosen::Failed;
        const FieldKind kind = DescribeDeclaredType(declared, false).kind;
        const QVariant hasNull = db_->scalar(
            QStringLiteral("SELECT 1%1 WHERE %2 IS NULL LIMIT 1").arg(from, quotedColumn));
        if (!db_->lastError().ok()) return Chosen::Failed;
        const bool nullWanted = !hasNull.isNull() && filter.wants(QVariant());
        // Each value as the file holds it (of whatever type), so that the next question
        // starts right after it.
        QVariantList wanted;
        QVariant value =
            db_->scalar(QStringLiteral("SELECT %1%2 WHERE %1 IS NOT NULL ORDER BY %1 LIMIT 1")
                            .arg(quotedColumn, from));
        for (int distinct = 0; !value.isNull(); value = db_->scalar(next, {value})) {
            if (++distinct > kMaxChosenValues) return Chosen::Unavailable;
            if (filter.wants(ValueFromStorage(value, kind))) wanted << value;
        }
        if (!db_->lastError().ok()) return Chosen::Failed;
        QStringList terms;
        if (nullWanted) terms << quotedColumn + QStringLiteral(" IS NULL");
        if (!wanted.isEmpty()) {
            QStringList marks(wanted.size(), QStringLiteral("?"));
            terms << quotedColumn + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) +
                         QLatin1Char(')');
        }
        *where = terms.isEmpty()
                     ? QStringLiteral("0")
                     : QStringLiteral("rowid IN (SELECT rowid") + from + QStringLiteral(" WHERE ") +
                           terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        *params = wanted;
        return Chosen::Rows;
    }

    std::unique_ptr<TemporaryFile> copy_;
    std::unique_ptr<Database> db_;
    QStringList names_;
};

// ---------------------------------------------------------------- Jet files

class JetSource : public SourceDatabase {
public:
    JetSource(MdbHandle* mdb, QByteArray buffer) : mdb_(mdb), buffer_(std::move(buffer)) {
        mdb_set_date_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
        mdb_set_shortdate_fmt(mdb_, "%Y-%m-%d");
        mdb_set_boolean_fmt_numbers(mdb_);
    }
    // Lists the user's tables; false when the catalog holds more objects than a real
    // file would.
    bool readCatalog() {
        // The catalog is the table MSysObjects on page 2. It is read here rather than
        // by libmdb's own catalog reader, which also parses every object's property
        // blob and loops without end on a blob whose record claims length 0: the
        // properties are not needed to read rows.
        MdbCatalogEntry catalog{};
        catalog.mdb = mdb_;
        catalog.object_type = MDB_TABLE;
        catalog.table_pg = 2;
        qstrncpy(catalog.object_name, "MSysObjects", sizeof catalog.object_name);
        MdbTableDef* def = mdb_read_table(&catalog);
        if (!def) return true;  // no catalog: no tables
        struct Freer {
            MdbTableDef* def;
            ~Freer() { mdb_free_tabledef(def); }
        } freer{def};
        if (!mdb_read_columns(def)) return true;
        std::vector<std::vector<char>> buffers(4, std::vector<char>(MDB_BIND_SIZE + 1, 0));
        const char* names[] = {"Id", "Name", "Type", "Flags"};
        for (int i = 0; i < 4; ++i)
            if (mdb_bind_column_by_name(def, const_cast<char*>(names[i]), buffers[i].data(),
                                        nullptr) < 1)
                return true;
        mdb_rewind_table(def);
        int objects = 0;
        while (mdb_fetch_row(def)) {
            if (++objects > kMaxSourceObjects) return false;
            const int type = std::atoi(buffers[2].data());
            if ((type & 0x7F) != MDB_TABLE) continue;
            auto entry = std::make_unique<MdbCatalogEntry>();
            entry->mdb = mdb_;
            qstrncpy(entry->object_name, buffers[1].data(), sizeof entry->object_name);
            entry->object_type = MDB_TABLE;
            entry->table_pg = std::strtoul(buffers[0].data(), nullptr, 10) & 0x00FFFFFF;
            entry->flags = int(std::strtol(buffers[3].data(), nullptr, 10));
            const QString name = QString::fromUtf8(entry->object_name);
            // The engine's own tables (and the hidden ones behind attachment fields)
            // are no data of the user's.
            if (mdb_is_system_table(entry.get()) ||
                name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
                (name.startsWith(QLatin1String("f_")) && name.endsWith(QLatin1String("_Data"))))
                continue;
            names_ << name;
            entries_.push_back(std::move(entry));
        }
        return true;
    }
    ~JetSource() override { mdb_close(mdb_); }
    Kind kind() const override { return Kind::Jet; }
    QStringList tableNames() override { return names_; }

    bool readRows(const QString& table, const SourceRowFilter* filter, SourceTable* out,
                  DbError* err) override {
        *out = SourceTable();
        overLimits_ = false;
        int index = -1;
        for (int i = 0; i < names_.size(); ++i)
            if (names_.at(i).compare(table, Qt::CaseInsensitive) == 0) index = i;
        if (index < 0) {
            *err = tableMissing(table);
            return false;
        }
        MdbTableDef* def = mdb_read_table(entries_.at(size_t(index)).get());
        if (!def) {
            *err = notDatabase(path_);
            return false;
        }
        struct Freer {
            MdbTableDef* def;
            ~Freer() { mdb_free_tabledef(def); }
        } freer{def};
        if (!mdb_read_columns(def)) {
            *err = notDatabase(path_);
            return false;
        }
        const unsigned int n = def->num_cols;
        if (n > unsigned(kMaxSourceColumns)) {
            *err = TooManyColumnsError(names_.at(index), kMaxSourceColumns);
            return false;
        }
        // A whole table is refused by the count its catalog claims; a filtered one is read
        // through, and only the rows kept count.
        if (!filter && def->num_rows > unsigned(kMaxSourceRows)) {
            overLimits_ = true;
            *err = tooLarge(names_.at(index));
            return false;
        }
        std::vector<std::vector<char>> buffers(n, std::vector<char>(MDB_BIND_SIZE + 1, 0));
        std::vector<int> lengths(n, 0);
        std::vector<int> types(n, 0);
        for (unsigned int i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
            out->columns << QString::fromUtf8(col->name);
            types[i] = col->col_type;
            mdb_bind_column(def, int(i) + 1, buffers[i].data(), &lengths[i]);
        }
        mdb_rewind_table(def);
        const qint64 heldBefore = held_;
        auto refuse = [&] {
            overLimits_ = true;
            *err = tooLarge(names_.at(index));
            *out = SourceTable();
            held_ = heldBefore;
            return false;
        };
        while (mdb_fetch_row(def)) {
            if (!filter && out->rows.size() >= kMaxSourceRows) return refuse();
            QVariantList row;
            row.reserve(int(n));
            for (unsigned int i = 0; i < n; ++i) {
                const int len = qBound(0, lengths[i], MDB_BIND_SIZE);
                const QString text = QString::fromUtf8(buffers[i].data(), len);
                row << typedValue(types[i], text, len);
            }
            if (filter && filter->keep && !filter->keep(out->columns, row)) continue;
            if (out->rows.size() >= kMaxSourceRows || !hold(row)) return refuse();
            out->rows << row;
        }
        return true;
    }

private:
    static QVariant typedValue(int type, const QString& text, int len) {
        if (type == MDB_BOOL) return text.trimmed() == QLatin1String("1");
        if (len == 0) return QVariant();
        switch (type) {
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT: {
                bool ok = false;
                const qlonglong v = text.trimmed().toLongLong(&ok);
                return ok ? QVariant(v) : QVariant(text);
            }
            case MDB_MONEY:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_NUMERIC: {
                QString s = text.trimmed();
                s.replace(QLatin1Char(','), QLatin1Char('.'));
                bool ok = false;
                const double v = s.toDouble(&ok);
                return ok ? QVariant(v) : QVariant(text);
            }
            case MDB_DATETIME: {
                // libmdb writes a day 0 for the day before the first of a month
                // ("1900-01-00" for a bare time of day): count days from the first.
                static const QRegularExpression re(
                    QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
                const auto m = re.match(text.trimmed());
                if (!m.hasMatch()) return QVariant(text);
                const QDate first(m.captured(1).toInt(), m.captured(2).toInt(), 1);
                const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                                 m.captured(6).toInt());
                if (!first.isValid() || !time.isValid()) return QVariant(text);
                const QDateTime dt(first.addDays(m.captured(3).toInt() - 1), time);
                if (dt.time() == QTime(0, 0)) return dt.date();
                return dt;
            }
            default:
                return text;
        }
    }

    MdbHandle* mdb_;
    QByteArray buffer_;  // the file's bytes when it was opened from memory
    QStringList names_;
    std::vector<std::unique_ptr<MdbCatalogEntry>> entries_;  // tables read keep pointers here
};

}  // namespace

namespace {

// Whether the file of this program at path can be read without anything made or changed
// beside it. A journal of an unfinished write stops the reading (it would have to be
// played into the file first), as does another copy's write-ahead log beside a file that
// keeps none; a file in the write-ahead log's mode is read from a private copy in the
// program folder (*copy), where the engine plays its log in and makes the log's index.
bool readAsItStands(const QString& path, DbError* err, std::unique_ptr<TemporaryFile>* copy) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const EngineLeftovers left = EngineLeftoversBeside(canonical.isEmpty() ? path : canonical);
    DbFileState stop = DbFileState::Sound;
    if (!left.journal.isEmpty())
        stop = DbFileState::UnfinishedWrite;
    else if (left.strayLog())
        stop = DbFileState::StrayWriteAheadLog;
    if (stop != DbFileState::Sound) {
        *err = {kErrLeftoverBeside, DatabaseFileProblemText(path, stop)};
        return false;
    }
    if (!left.walMode) return true;
    *copy = std::make_unique<TemporaryFile>(JoinPath(ProgramFolder(), QFileInfo(path).fileName()));
    QString unreadable;
    int writeError = 0;
    const bool made = (*copy)->create();
    const DbFileProbe read = made
                                 ? ReadAsEngineInto(path, (*copy)->path(), &unreadable, &writeError)
                                 : DbFileProbe{DbFileState::Unreadable, {}};
    if (read.ok()) return true;
    if (!unreadable.isEmpty())
        *err = {kErrCannotOpen, QStringLiteral("Не удается открыть файл \"%1\".").arg(unreadable)};
    else if (!made || writeError != 0)
        *err = {kErrCannotOpen,
                QStringLiteral("Не удалось создать копию файла для чтения в папке ") +
                    ProgramFolder() + QStringLiteral(": ") +
                    FileWriteErrorText(made ? writeError : (*copy)->error(), ProgramFolder()) +
                    QLatin1Char('.')};
    else
        *err = {kErrLeftoverBeside, DatabaseFileProblemText(path, read.state)};
    copy->reset();
    return false;
}

}  // namespace

std::unique_ptr<SourceDatabase> SourceDatabase::open(const QString& path, DbError* err) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *err = {kErrCannotOpen, QStringLiteral("Не удается открыть файл \"%1\".").arg(path)};
        return nullptr;
    }
    const QByteArray head = file.read(32);
    file.close();
    if (LooksLikeProgramDatabase(head)) {
        DbReadLimits limits;
        // The engine reads the file's whole schema before its first statement, so a
        // table the import does not read must not make the file unreadable: the
        // connection keeps the engine's own ceiling, and a table read is held to
        // kMaxSourceColumns when it is read.
        limits.columns = std::numeric_limits<int>::max();
        limits.steps = kMaxSourceSteps;
        // The engine's reading of a file writes beside it what it keeps there (a log's
        // index, a journal played back): the file is read as it stands, or from a copy.
        std::unique_ptr<TemporaryFile> copy;
        if (!readAsItStands(path, err, &copy)) return nullptr;
        std::unique_ptr<Database> db =
            Database::openReadOnly(copy ? copy->path() : path, err, limits);
        if (!db) return nullptr;
        return std::make_unique<ProgramSource>(std::move(db), path, std::move(copy));
    }
    if (LooksLikeJetDatabase(head)) {
        MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!mdb) {
            *err = notDatabase(path);
            return nullptr;
        }
        auto source = std::make_unique<JetSource>(mdb, QByteArray());
        source->path_ = path;
        if (!source->readCatalog()) {
            *err = tooManyObjects(path);
            return nullptr;
        }
        return source;
    }
    *err = notDatabase(path);
    return nullptr;
}

std::unique_ptr<SourceDatabase> SourceDatabase::openJetBuffer(const QByteArray& data,
                                                              DbError* err) {
    if (!LooksLikeJetDatabase(data)) {
        *err = notDatabase(QString());
        return nullptr;
    }
    // libmdb reads the buffer in place; the source keeps it alive.
    QByteArray copy(data.constData(), data.size());
    MdbHandle* mdb = mdb_open_buffer(copy.data(), size_t(copy.size()), MDB_NOFLAGS);
    if (!mdb) {
        *err = notDatabase(QString());
        return nullptr;
    }
    auto source = std::make_unique<JetSource>(mdb, std::move(copy));
    if (!source->readCatalog()) {
        *err = tooManyObjects(QString());
        return nullptr;
    }
    return source;
}
