#pragma once
// Another database file to import from, opened for reading only: a file of this
// program (SQLite) or a legacy Jet .mdb file (read through libmdb). The file's header,
// not its name, tells the two apart. Both list their tables and read a named table
// into typed values: integers as qlonglong, flags as bool, dates as QDate or QDateTime,
// texts as QString, Null as an invalid QVariant.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/Database.h"

struct SourceTable {
    QStringList columns;
    QList<QVariantList> rows;
    // Column index by name without regard to case; -1 if none.
    int column(const QString& name) const;
};

// Limits kept whatever a file claims. They count the rows a read keeps: a whole table,
// or the rows of it a filter takes (the lessons of a period), never the rows let go as
// they are read. What the rows of a source cost the whole import is about three and a
// half times what they take as read (the lists of the windows, the check and the merge
// build from them), and the largest source the limits let in is imported within 512 MB:
// a schedule of kMaxSourceRows lessons (about 540 bytes each as read) beside its
// directories, or as many students as kMaxSourceMemory holds.
inline constexpr int kMaxSourceRows = 200000;
inline constexpr int kMaxSourceColumns = 256;
// What the rows read from one source may take in memory together, each value counted
// with what holding it costs (an empty text costs as much as a number).
inline constexpr qint64 kMaxSourceMemory = 128LL * 1024 * 1024;
inline constexpr int kMaxSourceObjects = 20000;  // entries of a Jet file's catalog
// The steps of the engine's virtual machine all reads of one source (a file of this
// program) may take: a schedule of kMaxSourceRows lessons beside its directories takes
// 3.5 million, a table of kMaxSourceMemory a few million more, so that only a view that
// computes without end (or as good as) reaches it, after a few seconds.
inline constexpr qint64 kMaxSourceSteps = 100000000;

// What holding one row of values read from a source costs in memory.
qint64 HeldRowBytes(const QVariantList& row);

// The rows of a table a read keeps, and so the only ones it counts against the limits:
// those `keep` takes, each as it is read, with the table's columns. On a file of this
// program `condition`, when set, spares the engine the rows no filter would keep: given
// the table's columns it returns a condition on them, its values put in *params (an
// empty text: every row); it lets through at least every row `keep` takes.
//
// Where the rows are chosen by the values of one column (`valueColumn`: the lessons by
// their date), `wants` says for a value of it (as a row holds it, Null among them)
// whether the rows holding it are to be read. On a file of this program whose index
// finds that column's values, the index is asked once for each of its distinct values and
// only the rows of the values wanted are read, in stored order, without `condition`;
// elsewhere (a view, no such index, a column of very many values, a Jet file) the
// reading goes through the table with `condition`. `keep` judges every row read either
// way.
struct SourceRowFilter {
    std::function<QString(const QStringList& columns, QVariantList* params)> condition;
    std::function<bool(const QStringList& columns, const QVariantList& row)> keep;
    QString valueColumn;
    std::function<bool(const QVariant& value)> wants;
};

// The most distinct values of a column the index is asked for before a reading by
// values goes through the table instead (a schedule of three study years holds a few
// hundred dates; every row a value of its own would make the questions cost more than
// the reading).
inline constexpr int kMaxChosenValues = 10000;

class SourceDatabase {
public:
    enum class Kind { Program, Jet };
    virtual ~SourceDatabase() = default;

    // Opens a file by its header; nullptr with err filled when it is neither kind or
    // cannot be opened.
    static std::unique_ptr<SourceDatabase> open(const QString& path, DbError* err);
    // A Jet file held in memory (the fuzz target reads it so).
    static std::unique_ptr<SourceDatabase> openJetBuffer(const QByteArray& data, DbError* err);

    virtual Kind kind() const = 0;
    QString path() const { return path_; }
    virtual QStringList tableNames() = 0;
    bool hasTable(const QString& table);
    // The real spelling of a table's name (tables are found without regard to case).
    QString tableName(const QString& table);
    // Every row of a table, in stored order. False with err filled when the table is
    // missing, cannot be read, or would take the rows read from this source past the
    // limits.
    bool readTable(const QString& table, SourceTable* out, DbError* err) {
        return readRows(table, nullptr, out, err);
    }
    // The rows of a table the filter keeps, in stored order; the same failures.
    bool readTable(const QString& table, const SourceRowFilter& filter, SourceTable* out,
                   DbError* err) {
        return readRows(table, &filter, out, err);
    }
    // Whether the last read failed for the rows it kept passing kMaxSourceRows or
    // kMaxSourceMemory.
    bool overLimits() const { return overLimits_; }
    // What the rows read so far take in memory, by the reader's own count.
    qint64 heldBytes() const { return held_; }
    // The engine's steps the reads have taken so far (0 for a Jet file).
    virtual qint64 workSteps() const { return 0; }

protected:
    // A table's rows, all of them or those the filter (when given) keeps.
    virtual bool readRows(const QString& table, const SourceRowFilter* filter, SourceTable* out,
                          DbError* err) = 0;
    // Counts a row about to be kept: false when it would take the rows read from this
    // source past kMaxSourceMemory.
    bool hold(const QVariantList& row);

    QString path_;
    qint64 held_ = 0;
    bool overLimits_ = false;
};

// Whether data starts like a file of this program, or like a Jet file.
bool LooksLikeProgramDatabase(const QByteArray& head);
bool LooksLikeJetDatabase(const QByteArray& head);
