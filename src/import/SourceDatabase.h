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
#include <memory>

#include "platform/Database.h"

struct SourceTable {
    QStringList columns;
    QList<QVariantList> rows;
    // Column index by name without regard to case; -1 if none.
    int column(const QString& name) const;
};

// Limits kept whatever a file claims. What the rows of a source cost the whole import
// is about three and a half times what they take as read (the lists of the windows,
// the check and the merge build from them), and the largest source the limits let in
// is imported within 512 MB: a schedule of kMaxSourceRows lessons (about 540 bytes
// each as read) beside its directories, or as many students as kMaxSourceMemory holds.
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
    virtual bool readTable(const QString& table, SourceTable* out, DbError* err) = 0;
    // What the rows read so far take in memory, by the reader's own count.
    qint64 heldBytes() const { return held_; }
    // The engine's steps the reads have taken so far (0 for a Jet file).
    virtual qint64 workSteps() const { return 0; }

protected:
    // Counts a row about to be kept: false when it would take the rows read from this
    // source past kMaxSourceMemory.
    bool hold(const QVariantList& row);

    QString path_;
    qint64 held_ = 0;
};

// Whether data starts like a file of this program, or like a Jet file.
bool LooksLikeProgramDatabase(const QByteArray& head);
bool LooksLikeJetDatabase(const QByteArray& head);
