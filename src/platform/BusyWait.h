#pragma once
// The wait of a long piece of work: a document built; a database compacted, copied,
// archived, checked or restored. Once the work has taken the delay, the wait cursor and
// the work's text in the status line ("Подготовка документа…"); from then on the windows
// are painted again now and then while it works, and keys and clicks wait until it is
// done. A prompt takes the wait away while it is up (the cursor and the status line as
// they were before the wait); work that goes on after it shows the wait again once it
// has taken the delay anew. At the end the cursor and the status line are as they were,
// but for a text put in the status line meanwhile, which stays.
//
// The wait learns that the work goes on from the rows a read steps through, from the
// database engine while it works through a statement, and from the work itself where it
// does something else (stepActive()).
//
// Work that may take minutes on a large file or a slow disk runs aside (runAside()): on
// a thread of its own, while this one keeps the windows answering the desktop.

#include <QElapsedTimer>
#include <QString>
#include <functional>

// What a wait serves between the steps of its work.
enum class WaitServes {
    // The windows' events but keys and clicks (timers, queued calls, painting), between
    // the rows the work reads: work that only reads.
    Events,
    // Painting only: work that changes, copies or replaces the database, which nothing
    // else may read meanwhile.
    Painting,
};

class BusyWait {
public:
    BusyWait(QString text, WaitServes serves);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    // A moment between two steps of the work, outside the database engine: the wait is
    // shown once the delay is over, and the windows are served.
    void step();
    // The work is over (done or refused): the cursor and the status line as they were.
    void end();

    // Runs work on a thread of its own and, until it is done, serves the windows on this
    // one: they are painted whenever the system asks, the window manager's questions are
    // answered at once, and the wait shows once the delay is over. Keys, clicks and the
    // like given to any window meanwhile are dropped, not kept for afterwards, a request
    // to close a window is refused, and timers and the program's watches of other
    // processes wait until the work is done: nothing the user or a timer starts runs
    // while the work holds the database. What the windows had queued runs before the
    // work starts. The work must touch no window, prompt or wait (a step it reports is
    // ignored); a read of the database that fails in it is told once it is done, on this
    // thread. Without windows the work simply runs here.
    void runAside(const std::function<void()>& work);

    // step() of the wait of the work under way, if any.
    static void stepActive();

private:
    friend class BusyWaitPause;
    static void onRows();
    static void onEngine();
    // A step from inside the database engine: nothing but painting.
    void engineStep();
    // Shows the wait once the work has taken the delay; whether it is shown.
    bool shownByNow();
    void show();
    void hide();
    void paintWindows();
    // The windows served once while the work runs aside.
    void serveAside();

    QString text_;
    WaitServes serves_;
    QElapsedTimer clock_;
    qint64 served_ = -1;   // when the windows were served between two steps
    qint64 painted_ = -1;  // when they were painted from inside the engine
    QString before_;
    BusyWait* outer_ = nullptr;
    bool shown_ = false;
    bool serving_ = false;
    bool ended_ = false;
    int paused_ = 0;
};

// While a prompt is up: every wait taken away; afterwards the work shows its wait again
// once it has taken the delay anew. The prompt layer holds one around each prompt.
class BusyWaitPause {
public:
    BusyWaitPause();
    ~BusyWaitPause();
    BusyWaitPause(const BusyWaitPause&) = delete;
    BusyWaitPause& operator=(const BusyWaitPause&) = delete;
};

// How long work runs before its wait shows: 300 ms unless a test sets another delay.
void SetBusyWaitDelay(int milliseconds);
