#pragma once
// The college-size database the benchmarks run on: generated once per size, seed and
// schema into the build folder ("bench-cache" beside the executable), then copied for
// each benchmark so that a benchmark that writes never changes the cached file.
//
//     CollegeDatabase college(scale);     // scale 1: 2,000 students; 5: 10,000
//     if (!college.ok()) return state.SkipWithError("no college database");
//     ... gDatabase is the working copy ...

#include <QString>
#include <QTemporaryDir>

#include "CollegeGenerator.h"

constexpr quint32 kCollegeSeed = 20230315;

// The cached file of the default college times scale, generated on first use (well under
// a minute at scale 1). Empty on a failure, which is written to stderr.
QString CollegeDatabasePath(int scale, quint32 seed = kCollegeSeed);
// The counts written beside the cached file when it was generated (empty if unknown).
QString CollegeDatabaseCounts(int scale, quint32 seed = kCollegeSeed);
// The same college as a schedule program hands it over to the lessons import: its
// directories, teaching load and lessons (of no timetable project), without absences
// and grades; cached beside it the same way, generated on first use.
QString CollegeSchedulePath(int scale, quint32 seed = kCollegeSeed);

// A working copy of the cached college in a temporary program folder with a settings
// file of its own. With open set, the copy is opened exclusively as gDatabase, and the
// options of its settings record are put in effect as the main window would. The destructor closes
// and removes it.
class CollegeDatabase {
public:
    explicit CollegeDatabase(int scale, bool open = true, quint32 seed = kCollegeSeed);
    ~CollegeDatabase();
    CollegeDatabase(const CollegeDatabase&) = delete;
    CollegeDatabase& operator=(const CollegeDatabase&) = delete;

    bool ok() const { return ok_; }
    // The working copy and the program folder it lives in.
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }
    // Opens the working copy as gDatabase (when constructed without open).
    bool open();

private:
    QTemporaryDir dir_;
    QString path_;
    bool ok_ = false;
};

// The college at one size copied once per run and kept open, for the benchmarks that
// only read: an operation and its floor then run on the same file through the same
// connection, whatever order the runner interleaves their repetitions in (a fresh copy
// per repetition measured the copy as much as the operation). While a SharedCollege
// lives the copy is gDatabase, with its options in effect; when it ends the connection
// is put aside open, not closed.
// A benchmark that writes and puts back what it wrote names a copy of its own (copy): it
// then keeps its working copy from one repetition to the next, never copied again.
class SharedCollege {
public:
    explicit SharedCollege(int scale, const QString& copy = QString());
    ~SharedCollege();
    SharedCollege(const SharedCollege&) = delete;
    SharedCollege& operator=(const SharedCollege&) = delete;

    bool ok() const { return ok_; }
    // Closes and removes every shared copy (at the end of the run).
    static void releaseAll();

private:
    int scale_;
    QString copy_;
    bool ok_ = false;
};

// A new program database without rows of a college, in a temporary program folder with a
// settings file of its own, opened as gDatabase: for benchmarks that write rows of their
// own (an unusually big group, a teacher with thousands of loads). The destructor closes
// and removes it.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool ok() const { return ok_; }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
