/*
 * Lists the engine's plan steps by running EXPLAIN QUERY PLAN. JournalReads attaches its log to
 * the database while alive; plans() detaches it, plans each logged statement naming POS or USP,
 * and compares each plan's first step.
 */
#include "support/QueryPlans.h"

#include <QRegularExpression>
#include <memory>

QString FirstPlanStep(Database& db, const QString& sql, const QVariantList& params) {
    // value(0) gives an empty string when no plan could be read.
    return PlanSteps(db, sql, params).value(0);
}

QStringList PlanSteps(Database& db, const QString& sql, const QVariantList& params) {
    QStringList steps;
    std::unique_ptr<Recordset> rs =
        db.openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    for (; rs && !rs->eof(); rs->moveNext())
        steps << rs->value(QStringLiteral("detail")).toString();
    return steps;
}

JournalReads::JournalReads(Database& db) : db_(db) { db_.setStatementLog(&log_); }

JournalReads::~JournalReads() {
    // plans() has already detached the log if it was called.
    if (logging_) db_.setStatementLog(nullptr);
}

JournalPlans JournalReads::plans(const QString& firstStep) {
    // The plans' own statements are not logged.
    db_.setStatementLog(nullptr);
    logging_ = false;
    // The word boundaries keep longer names that merely contain POS or USP from counting.
    static const QRegularExpression bigTable(QStringLiteral("\\b(POS|USP)\\b"));
    JournalPlans p;
    p.statements = int(log_.size());
    for (const Database::LoggedStatement& s : log_) {
        if (!bigTable.match(s.sql).hasMatch()) continue;
        ++p.reads;
        const QString first = FirstPlanStep(db_, s.sql, s.params);
        p.firsts << first;
        if (!first.startsWith(firstStep)) p.wrong << first + QStringLiteral(" | ") + s.sql;
    }
    return p;
}
