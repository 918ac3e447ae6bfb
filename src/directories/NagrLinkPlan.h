#pragma once
// The plan of linking teaching loads that are taught together (one classroom, one
// time), or of taking them out of their link, computed without a window from the
// selected loads; applied in one transaction.

#include <QList>
#include <QString>

#include "db/CommandPlan.h"
#include "platform/Database.h"

// A selected load and its link number (0: in no link), in the list's order.
struct LoadSelection {
    qint64 key = 0;
    qint64 link = 0;
};

struct NagrLinkPlan {
    enum Mode { Refused, Link, Unlink };
    Mode mode = Refused;
    // The questions in order; the last one may be the refusal that stops the command.
    QList<CommandPrompt> prompts;
    DbError error;  // a check that could not be read; nothing may be written
    int selected = 0;

    // Link: every load ends with the link number `target`; the members of the other
    // links of the selection move over whole, the unlinked loads join.
    qint64 target = 0;
    QList<qint64> mergedLinks;
    QList<qint64> joiningLoads;

    // Unlink: the loads leave `leftLink`, which is dissolved when a single load remains.
    QList<qint64> leavingLoads;
    qint64 leftLink = 0;
};

// Reads what the decision needs (the link's size, the lessons of the loads and their
// links, the parameters of the loads to link) in a few queries.
NagrLinkPlan PlanNagrLink(const QList<LoadSelection>& rows);

// Writes the plan in one transaction; false (and the error) when nothing was stored.
bool ApplyNagrLink(const NagrLinkPlan& plan, DbError* error);

// The number of loads in a link; 0 when it cannot be read.
int NagrLinkSize(qint64 link);
