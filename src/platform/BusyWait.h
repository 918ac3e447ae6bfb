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

#include <QElapsedTimer>
#include <QString>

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
