#pragma once
// Which table a journal read starts from. The absences (POS) and grades (USP) of the
// whole college are large; a read for one group or a few students must find those
// students first and then their rows by index, never walk the subject's or the
// month's rows of every group.
//
//     JournalReads reads(*gDatabase);
//     BuildSomething(*gDatabase, ...);
//     const JournalPlans p = reads.plans();
//     EXPECT_GE(p.reads, 1);
//     EXPECT_TRUE(p.wrong.isEmpty()) << p.wrong.join('\n').toStdString();

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Database.h"

struct JournalPlans {
    int statements = 0;  // every statement logged
    int reads = 0;       // those reading POS or USP
    QStringList firsts;  // the first step of each of those plans, in order
    QStringList wrong;   // "first step | statement" of those that start elsewhere
};

// The first step of the plan the engine chooses for sql with its parameters (empty if it
// cannot be planned).
QString FirstPlanStep(Database& db, const QString& sql, const QVariantList& params);
// Every step of that plan, in order.
QStringList PlanSteps(Database& db, const QString& sql, const QVariantList& params);

// Logs the statements db runs while it lives; plans() checks that every one of them that
// reads POS or USP begins with a step starting with firstStep.
class JournalReads {
public:
    explicit JournalReads(Database& db);
    ~JournalReads();
    JournalReads(const JournalReads&) = delete;
    JournalReads& operator=(const JournalReads&) = delete;

    JournalPlans plans(const QString& firstStep = QStringLiteral("SEARCH SPSTUD USING"));

private:
    Database& db_;
    QList<Database::LoggedStatement> log_;
    bool logging_ = true;
};
