#pragma once
// The database engine layer: one SQLite file, opened exclusively, with the field
// kinds, checks and descriptions the rest of the program expects of its database.
//
// Values travel as QVariant: a null QVariant is Null, integers are qlonglong,
// Boolean fields read as bool, Date fields as QDate (or QDateTime when a time of day
// is kept), texts as QString. Values from users and files are always bound.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DatabaseKeptFromSaves;

// Error numbers the layer raises itself, in the numbering the program has always shown.
enum DbErrorNumber : int {
    kErrNoCurrentRecord = 3021,
    kErrReadOnly = 3027,
    kErrTableNotFound = 3078,
    kErrItemNotFound = 3265,
    kErrFieldTooSmall = 3163,
    kErrNumericOverflow = 3349,
    kErrTypeConversion = 3421,
    kErrFileExists = 3204,
    kErrFileInUse = 3045,
    kErrCannotOpen = 3024,
    kErrNotDatabase = 3343,
    kErrUpdateWithoutEdit = 3020,
    kErrDuplicateKey = 3022,
    kErrDiskFull = 3035,
    kErrDiskIo = 3043,
    kErrCorrupt = 3049,
    kErrReadOnlyFile = 3051,
    kErrUnknownField = 3061,
    kErrFieldNotUpdatable = 3164,
    kErrConstraint = 3315,
    kErrTooManyFields = 3190,
    // What the engine keeps beside a file stops its reading (a journal of an unfinished
    // write, another copy's write-ahead log): the description names it and is told alone.
    kErrLeftoverBeside = 3050,
    // Other engine failures: this base plus the engine's own primary result code.
    kErrEngineBase = 3000,
};

struct DbError {
    int number = 0;
    QString description;
    bool ok() const { return number == 0; }
    // The number and the description, as messages show them: "3022 Изменения ...".
    QString text() const { return QString::number(number) + QLatin1Char(' ') + description; }
};

// A table (or view) with more columns than a connection reads: the file is not damaged,
// but that table cannot be read.
DbError TooManyColumnsError(const QString& table, int limit);

// Field kinds with their classic type codes.
enum class FieldKind { Unknown, AutoNumber, Long, Integer, Byte, Boolean, Date, Text, Memo };

struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int type = 0;        // 4 Long, 3 Integer, 2 Byte, 1 Boolean, 8 Date, 10 Text, 12 Memo
    int size = 0;        // 4, 2, 1, 1, 8, n, 0
    int attributes = 0;  // 17 auto number, 1 fixed size, 2 variable size
    QString declaredType;
};

struct IndexInfo {
    QString name;    // as the program names it ("PrimaryKey"), not the stored name
    QString fields;  // "+F" / "-F" joined by ";"
    bool primary = false;
    bool unique = false;
};

// Maps a declared column type (as PRAGMA table_info reports it) to a field description.
// An unknown declared type gives kind Unknown with type code 0, which matches no
// defined field.
FieldInfo DescribeDeclaredType(const QString& declaredType, bool primaryKey);
// The declared type written for a field kind (without constraints).
QString DeclaredTypeFor(FieldKind kind, int size);
// Column definition (name, type, constraints) for CREATE TABLE / ADD COLUMN.
QString ColumnDefinition(const QString& name, FieldKind kind, int size);
QString KindName(FieldKind kind);
FieldKind KindFromTypeCode(int type, int attributes);

// Converts a value for storage in a field of the kind; on refusal returns false and
// fills err. Texts are checked against size, numbers against the kind's range.
bool ConvertForField(const QVariant& in, FieldKind kind, int size, const QString& fieldName,
                     QVariant* out, DbError* err);
// Turns a stored value into the value a reader sees.
QVariant ValueFromStorage(const QVariant& stored, FieldKind kind);

// Canonical date texts.
QString DateToStorage(const QDate& d);
QString DateTimeToStorage(const QDateTime& dt);
// Reads a date from text: ISO "yyyy-MM-dd[ HH:mm:ss[.zzz]]", "dd.MM.yyyy[ HH:mm[:ss]]".
QDateTime ParseDateText(const QString& text, bool* ok);

class Recordset;

// What a connection to a file from elsewhere may be asked to hold, whatever the file
// says: the longest text or blob a statement reads (a stored value, or one a generated
// column or a view computes; the file's own schema is read before the limit takes), the
// longest statement (each definition of the file's schema included) and the most
// columns of a table, a view or a result; and the work of the engine: the steps of its
// virtual machine all statements on the connection may take together (0: no bound),
// since a view may compute without end and never give a row.
struct DbReadLimits {
    int valueBytes = 32768;
    int statementBytes = 100000;
    int columns = 256;
    qint64 steps = 0;
};

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates a new file, or fills an empty one the caller made for it; fails when any
    // other file (or a link) is at path.
    static std::unique_ptr<Database> create(const QString& path, DbError* err);
    // Opens an existing file; exclusive holds it for the life of this object.
    static std::unique_ptr<Database> open(const QString& path, bool exclusive, DbError* err);
    // Opens a file from elsewhere for reading only: nothing can be written through this
    // connection, its schema is not trusted to run functions of ours, and it keeps the
    // limits given. Only the thread that opened it may use it.
    static std::unique_ptr<Database> openReadOnly(const QString& path, DbError* err,
                                                  const DbReadLimits& limits = DbReadLimits());

    QString path() const { return path_; }

    // Runs one statement (or several without parameters). Returns false and sets
    // lastError() on a failure.
    bool execute(const QString& sql, const QVariantList& params = {});
    // Rows changed by the last execute.
    int rowsAffected() const { return rowsAffected_; }
    qint64 lastInsertId() const;

    // Opens a snapshot of a query. A bare table name opens the table for editing
    // (rows in stored order). Returns nullptr and sets lastError() on failure.
    std::unique_ptr<Recordset> openRecordset(const QString& sqlOrTable,
                                             const QVariantList& params = {});
    // Opens an editable recordset on one table with an optional condition and order.
    std::unique_ptr<Recordset> openTable(const QString& table, const QString& where = QString(),
                                         const QVariantList& params = {},
                                         const QString& orderBy = QString());

    // Steps through the rows of a query one at a time without keeping them: `columns`
    // gets the result's column names, `row` each row's values (as openRecordset gives
    // them) and stops the reading by returning false; `params` are bound to the query's
    // placeholders. False with lastError() on a failure.
    bool readRows(const QString& sql, QStringList* columns,
                  const std::function<bool(const QVariantList&)>& row,
                  const QVariantList& params = {});
    // The long reads of numbers (keys, marks, hours): steps through the rows one at a
    // time, each value read as a whole number by the engine (Null 0, a real its whole
    // part, a text its leading number), nothing kept. False with lastError() on a
    // failure, which is told as a recordset's is; the rows before it were given.
    bool readIntegers(const QString& sql, const QVariantList& params,
                      const std::function<void(std::span<const qint64>)>& row);

    // First value of the first row; Null when there is none or on a failure
    // (lastError() tells the two apart).
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Structure.
    QStringList tableNames();
    bool tableExists(const QString& table);
    QList<FieldInfo> fields(const QString& table);
    bool fieldInfo(const QString& table, const QString& field, FieldInfo* info);
    QList<IndexInfo> indexes(const QString& table);
    // Index names are global in SQLite; the stored name carries the table.
    static QString storedIndexName(const QString& table, const QString& index);
    static QString reportedIndexName(const QString& storedName);

    // Transactions nest through savepoints.
    bool begin();
    bool commit();
    bool rollback();
    int transactionDepth() const { return txDepth_; }

    const DbError& lastError() const { return lastError_; }
    void clearError() { lastError_ = DbError{}; }

    // The engine's steps taken on a connection opened with a bound on them (counted in
    // runs of kStepsCounted), and whether the bound stopped a statement: every statement
    // after it stops too.
    static constexpr int kStepsCounted = 1000;

    // The most the engine's journal beside a file keeps between two transactions of a
    // connection that writes (a transaction may make it as large as it needs).
    static constexpr qint64 kJournalKeptBytes = 1 << 20;
    qint64 stepsTaken() const { return steps_; }
    bool stepBoundReached() const { return stepBound_ > 0 && steps_ > stepBound_; }

    // Statements run on this connection since it was opened.
    quint64 statementCount() const { return statementCount_; }
    // Statements run on every connection of the process (a check opens one of its own).
    static quint64 totalStatementCount();
    // Counts a statement prepared on a connection of the file check, which works on the
    // bare SQLite handle.
    static void countProbeStatement();

    // Tests and benchmarks see every statement this connection runs (its text and
    // parameters) while a log is set; nullptr stops the logging.
    struct LoggedStatement {
        QString sql;
        QVariantList params;
    };
    void setStatementLog(QList<LoggedStatement>* log) { statementLog_ = log; }

    // Field descriptions per table, cached; dropped when the structure changes.
    const QList<FieldInfo>& cachedFields(const QString& table);
    void invalidateStructure();

private:
    friend class Recordset;
    // A prepared statement with its parameters bound, taken from a small cache and given
    // back when it goes out of scope. Every statement run is counted.
    class Statement;

    Database() = default;
    // An existing file opened with the engine's flags, not yet configured.
    static std::unique_ptr<Database> openExisting(const QString& path, int flags, DbError* err);
    // readOnly: a connection opened for reading only on purpose (a source to import from).
    bool configure(bool exclusive, DbError* err, bool readOnly = false);
    void setError(DbErrorNumber number, const QString& description);
    void setSqliteError(int rc);
    // The engine's progress callback on a connection with a bound on its steps.
    static int countSteps(void* connection);
    // Prepares (from the cache) a statement and binds params; nullptr on failure.
    sqlite3_stmt* takeStatement(const QString& sql, const QVariantList& params);
    void giveBack(sqlite3_stmt* stmt);
    // The same, its text (as it was taken by) given.
    void giveBack(sqlite3_stmt* stmt, const QString& sql);
    void dropStatementCache();
    void countStatement();
    // Steps a statement to its end; records the rows changed or the error.
    bool runToEnd(sqlite3_stmt* st);

    sqlite3* db_ = nullptr;
    QString path_;
    DbError lastError_;
    int rowsAffected_ = 0;
    int txDepth_ = 0;
    quint64 statementCount_ = 0;
    qint64 stepBound_ = 0;
    qint64 steps_ = 0;
    QList<LoggedStatement>* statementLog_ = nullptr;
    QHash<QString, sqlite3_stmt*> stmtCache_;
    QHash<QString, QList<FieldInfo>> fieldCache_;
    // A file held exclusively is no save's target while it is held.
    std::unique_ptr<DatabaseKeptFromSaves> keptFromSaves_;
};

// A snapshot of rows with a current position; when opened on one table it can add,
// edit and delete rows.
class Recordset {
public:
    ~Recordset();

    bool isEditable() const { return !table_.isEmpty(); }
    QString table() const { return table_; }

    bool eof() const { return pos_ >= rows_.size() || rows_.isEmpty(); }
    bool bof() const { return pos_ < 0 || rows_.isEmpty(); }
    int recordCount() const;
    int position() const { return pos_; }
    void moveFirst() { pos_ = 0; }
    void moveLast() { pos_ = int(rows_.size()) - 1; }
    void moveNext() {
        if (pos_ < rows_.size()) ++pos_;
    }
    void movePrevious() {
        if (pos_ >= 0) --pos_;
    }
    void move(int absolutePosition) { pos_ = absolutePosition; }

    int fieldCount() const { return int(columns_.size()); }
    QString fieldName(int i) const;
    // Column index by name (case-insensitive); "TABLE.FIELD" picks the column that
    // comes from that table. -1 when there is none.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Value of the current row (or of the edit buffer while adding or editing).
    // A missing field or no current row gives an invalid QVariant and sets error().
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    QVariant operator[](const QString& name) const { return value(name); }

    // Editing, as the classic recordsets did: addNew()/edit(), setValue(), update().
    bool addNew();
    bool edit();
    // A text longer than its field's size is refused, unless it is no longer than `room`
    // (UTF-16 units): the room a text of an older file takes that is given back where it
    // came from, whole or edited, though the field is declared narrower.
    bool setValue(const QString& name, const QVariant& v, qsizetype room = 0);
    bool update();
    void cancelUpdate();
    bool remove();  // deletes the current row
    bool isEditing() const { return mode_ != Mode::None; }
    // Key (rowid) of the row last added or changed by update().
    qint64 lastModified() const { return lastModified_; }

    const DbError& error() const { return error_; }

    // Re-reads the rows from the database, keeping the position when it can.
    bool requery();

private:
    friend class Database;
    explicit Recordset(Database* db) : db_(db) {}
    bool load(const QString& sql, const QVariantList& params);
    void fail(DbErrorNumber number, const QString& description) const;
    // Set error() and return false when the recordset is read-only / has no current row.
    bool requireEditable() const;
    bool requireCurrentRow() const;

    struct Column {
        QString name;         // as the query names it
        QString originTable;  // the table it comes from, if any
        QString originName;
        FieldKind kind = FieldKind::Unknown;
    };
    enum class Mode { None, Adding, Editing };

    Database* db_;
    QString sql_;
    QVariantList params_;
    QString table_;  // editable when set; column 0 is then the rowid
    std::vector<Column> columns_;
    QList<QVariantList> rows_;
    std::vector<bool> deleted_;  // rows removed through this recordset
    int pos_ = 0;
    Mode mode_ = Mode::None;
    QVariantList buffer_;
    std::vector<bool> dirty_;
    std::vector<int> room_;  // per column: the longest text setValue let in
    qint64 lastModified_ = 0;
    mutable DbError error_;
};

// Runs a block of writes as one: commits on commit(), rolls back otherwise.
class Transaction {
public:
    explicit Transaction(Database* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool active() const { return active_; }
    bool commit();
    void rollback();

private:
    Database* db_;
    bool active_ = false;
};

// A read of the file that failed because the file could not be read (damaged pages, an
// I/O error), as the rows or the value a query was to give: told to the hook, which
// decides how the user hears of it. Only reads report here (a recordset's rows, the
// numbers of readIntegers, a single value); a failed write is the caller's to report.
// nullptr: nobody is told. Gives back the hook it replaces.
using ReadFailureHook = void (*)(Database* db, const DbError& error);
ReadFailureHook SetReadFailureHook(ReadFailureHook hook);

// Called as a read steps through its rows (a recordset's load, readIntegers): before
// its first row and every 256 rows after, between two rows, never inside the engine.
// A long action keeps its window painted through it. nullptr: none.
using ReadProgressHook = void (*)();
void SetReadProgressHook(ReadProgressHook hook);

// Called now and then while the engine works through a statement on any connection
// (every Database::kStepsCounted steps of its virtual machine), from inside the engine:
// a long action shows through it that it is busy, and the hook must not use any
// connection. nullptr: none.
using EngineProgressHook = void (*)();
void SetEngineProgressHook(EngineProgressHook hook);
// Has the engine call that hook on a bare connection (the file check opens its own).
void FollowEngineProgress(sqlite3* db);

// ---- fault injection, for tests ----
// Once armed, the statements run on every connection are counted (a rollback is never
// counted: it is how a failure is undone); the nth, 1-based, fails with the SQLite
// result code before it runs, as an I/O error, a full disk or a busy file would make
// it fail, and the hook disarms. n = 0 only counts. The program itself never arms it.
void ArmStatementFault(quint64 n, int sqliteCode);
void DisarmStatementFault();
// Statements counted since the hook was last armed.
quint64 StatementsSinceArmed();

// The Russian, case-insensitive text order, also registered as the SQLite collation
// "RU". Returns <0, 0, >0.
int CompareRussian(const QString& a, const QString& b);
