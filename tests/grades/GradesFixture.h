#pragma once
// A small college for the grades tests: groups, subjects, students, loads, lessons and
// grades written straight into an empty database, and a stand-in main window.

#include <gtest/gtest.h>

#include <QDate>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/Shell.h"
#include "support/DbFixture.h"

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

// The main window's part the journal needs: the message line, the working year and the
// Action menu with its items; commands run are recorded.
class JournalShell : public Shell {
public:
    JournalShell();
    ~JournalShell() override;
    void setStatusText(const QString& text) override { status = text; }
    QString statusText() const override { return status; }
    int workMonth() const override { return 10; }
    int workYear() const override { return 2022; }
    QMdiArea* mdiArea() override { return nullptr; }
    void showChild(QWidget* w) override;
    QMenu* actionMenu() override { return &menu; }
    bool runCommand(const QString& name) override;
    QAction* item(const char* name) const;

    QString status;
    QMenu menu;
    QStringList commands;
    std::function<void(const QString&)> onCommand;
};

// An empty database with the study period 1 September 2022 .. 30 June 2023 set in the
// settings record and in the shared state; the schedule option off.
class GradesTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void setPeriod(const QDate& start, const QDate& end);
};
