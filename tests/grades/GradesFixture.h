#pragma once
// A small college for the grades tests: groups, subjects, students, loads, lessons and
// grades written straight into an empty database, and the main window as the journal
// meets it.

#include <gtest/gtest.h>

#include <QDate>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "support/DbFixture.h"
#include "support/FakeShell.h"

qint64 AddGroup(const QString& name);
qint64 AddSubject(const QString& name);
qint64 AddStudent(qint64 group, const QString& fam, int subgroup = 0,
                  const QString& expelled = QString());
qint64 AddLoad(qint64 group, qint64 subject, const QDate& from, const QDate& to, int subgroup = 0);
qint64 AddLesson(qint64 group, qint64 subject, const QDate& day, int subgroup = 0);
void AddGrade(qint64 student, qint64 subject, int code, const QDate& day, bool final, bool lesson);

// The USP rows of a student as "OC it TEK yyyy-MM-dd", in stored order.
QStringList GradeRows(qint64 student);
int UspRowCount();

// The main window as the grades journal meets it: October 2022, the Action menu with
// its items, the journal shown on its own, every command known; installed while it
// lives.
FakeShellSetup JournalShellSetup();

// An empty database with the study period 1 September 2022 .. 30 June 2023 set in the
// settings record and in the shared state; the schedule option off.
class GradesTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void setPeriod(const QDate& start, const QDate& end);
};
