/*
 * Builds the printable attendance and grade documents as tables of text and number cells, each
 * page with heading lines, captions, rows and a count of total rows at the table's end.
 * BuildDocument checks the request (month, study period, group), reads the group's name and hands
 * one Reader to the builder for the kind asked. The Reader keeps the first read failure and makes
 * every later read return nothing, so a builder issues several reads and checks once. A builder
 * fills the Document or sets a refusal text; a build that is not ok drops its pages, and any other
 * gets the group and month or period lines in front of each page heading.
 */
#include "reports/DocumentBuilders.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "attendance/PosGrid.h"
#include "db/DataAccess.h"
#include "db/JournalRules.h"
#include "db/Options.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "grades/UspGrid.h"
#include "grades/UspStats.h"
#include "reports/RatingEngine.h"

namespace {

// Appended to the queries of current students: a SPSTUD row counts only while its prikazOtch is
// null or empty.
const QString kStudying = QStringLiteral("(SPSTUD.prikazOtch IS NULL OR SPSTUD.prikazOtch = '')");
const QString kNameCaption = QStringLiteral("ФИО студента");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// Shares and averages where nothing was graded.
const QString kNoGrades = QStringLiteral("—");

DocumentCell textCell(const QString& text) { return {text, DocumentCellKind::Text}; }

// A figure as every document shows it: digits with a decimal comma are a number,
// anything else ("X", "Зачет", empty) stays text.
DocumentCell figureCell(const QString& text) {
    // Static, so the pattern is built once. For example, "4,5" and "-3" become numbers, while
    // "4.5" (with a point) and "" stay text.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
    return {text,
            number.match(text).hasMatch() ? DocumentCellKind::Number : DocumentCellKind::Text};
}

// Hours as the journals show them: empty for none.
DocumentCell hoursCell(qint64 hours) {
    // Zero gives an empty string, which figureCell keeps as text; 6 gives the number cell "6".
    return figureCell(hours == 0 ? QString() : QString::number(hours));
}

// The documents' texts that name students, groups or teachers, whole in the school
// wording: a word switch inside a caption misses its endings ("ФИО студента" is "ФИО
// учащегося", "Итого по группе" is "Итого по классу").
const QHash<QString, QString>& schoolTexts() {
    // Keys must match the callers' literals exactly, including a trailing ": " or period, so a new
    // document text that names students, groups or teachers needs its own entry here.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("ФИО студента"), QStringLiteral("ФИО учащегося")},
        {QStringLiteral("Средний балл группы"), QStringLiteral("Средний балл класса")},
        {QStringLiteral("Студент: "), QStringLiteral("Учащийся: ")},
        {QStringLiteral("Не выбраны студенты."), QStringLiteral("Не выбраны учащиеся.")},
        {QStringLiteral("Преподаватель"), QStringLiteral("Учитель")},
        {QStringLiteral("Преподаватель не указан"), QStringLiteral("Учитель не указан")},
        {QStringLiteral("Группа"), QStringLiteral("Класс")},
        {QStringLiteral("Итого по группе"), QStringLiteral("Итого по классу")},
        {QStringLiteral("Студентов: "), QStringLiteral("Учащихся: ")},
        {QStringLiteral("Специальность, группа"), QStringLiteral("Параллель, класс")},
        {QStringLiteral("Студентов"), QStringLiteral("Учащихся")},
        {QStringLiteral("Пропущено на студента, час."),
         QStringLiteral("Пропущено на учащегося, час.")},
        {QStringLiteral("Групп: "), QStringLiteral("Классов: ")},
        {QStringLiteral("Отчет по прогулам по преподавателям/группам"),
         QStringLiteral("Отчет по прогулам по учителям/классам")},
        {QStringLiteral("Не выбрана группа."), QStringLiteral("Не выбран класс.")},
        {QStringLiteral("Группа не найдена."), QStringLiteral("Класс не найден.")},
        {QStringLiteral("Группа: "), QStringLiteral("Класс: ")},
    };
    return texts;
}

// A text of the documents in the wording in effect; a text without a school form (one
// that names none of them) stays as it is.
QString terms(const QString& text) {
    // Any nonzero gSchoolMode switches to the school wording; a text missing from the table comes
    // back unchanged as value()'s default.
    return gSchoolMode == 0 ? text : schoolTexts().value(text, text);
}

// month 0 = January.
QString monthName(int month) { return MonthName(month + 1); }

// Joins the three trimmed parts with spaces, then simplified() closes the gap an empty part
// leaves: "A", "", "B" give "A B", and three empty parts give an empty name.
QString studentName(const QVariant& fam, const QVariant& im, const QVariant& otch) {
    return QStringList{fam.toString().trimmed(), im.toString().trimmed(), otch.toString().trimmed()}
        .join(QLatin1Char(' '))
        .simplified();
}

// Reads only the first ten characters as an ISO date, so a stored value with a time part still
// gives its day; a null or malformed value gives an invalid QDate.
QDate dateOf(const QVariant& v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

// Placeholders for an IN list: 3 gives "?,?,?". A count of 0 gives an empty string, so each caller
// uses it only with a non-empty id list.
QString keyList(int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Reads through one connection and keeps the first failure; after it nothing more is
// read.
class Reader {
public:
    explicit Reader(Database& db) : db_(db) {}

    // Once an error is kept, returns null without touching the database, so the loops of the form
    // for (; rs && ...) read nothing; a null recordset from the database records its lastError.
    std::unique_ptr<Recordset> open(const QString& sql, const QVariantList& params = {}) {
        if (!error_.ok()) return nullptr;
        std::unique_ptr<Recordset> rs = db_.openRecordset(sql, params);
        if (!rs) fail(db_.lastError());
        return rs;
    }
    // After a shared rule that read with one statement.
    void checkLast() {
        // For calls such as SubjectsOfPeriod that read through the same Database but not through
        // open(): their failure shows only in lastError. An earlier failure stays the one kept.
        if (error_.ok() && !db_.lastError().ok()) fail(db_.lastError());
    }
    // Keeps the first failure only. A failure passed with an ok error value becomes code 3000, so
    // ok() is false after any call of fail().
    void fail(const DbError& e) {
        if (!error_.ok()) return;
        error_ = e;
        if (error_.ok()) error_ = {3000, QStringLiteral("Ошибка чтения данных")};
    }
    bool ok() const { return error_.ok(); }
    const DbError& error() const { return error_; }
    // Hands the connection to the shared builders (BuildPosGrid, BuildUspGrid, SubjectsOfPeriod,
    // RatingData::load); their failures reach the Reader only through fail() or checkLast().
    Database& db() { return db_; }

private:
    Database& db_;
    DbError error_;
};

// One row of the student list: the SPSTUD key and the full name from studentName.
struct Student {
    qint64 id = 0;
    QString name;
};

// The group's not-expelled students in the journals' order.
QList<Student> readStudents(Reader& r, qint64 groupId) {
    QList<Student> list;
    // Ordered by surname, first name, patronymic and then key, so namesakes keep a fixed order and
    // the row numbers stay the same between prints.
    auto rs = r.open(QStringLiteral("SELECT SPSTUD.ID, SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH FROM "
                                    "SPSTUD WHERE SPSTUD.IDG = ? AND ") +
                         kStudying +
                         QStringLiteral(" ORDER BY SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH, SPSTUD.ID"),
                     {groupId});
    for (; rs && !rs->eof(); rs->moveNext())
        list.append({ValKey(rs->value(0)), studentName(rs->value(1), rs->value(2), rs->value(3))});
    return list;
}

// The group's name; empty (and a refusal by the caller) when there is no such group.
bool readGroup(Reader& r, qint64 groupId, QString* name) {
    auto rs = r.open(QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG = ?"), {groupId});
    // No row and a read failure both return false; BuildDocument tells them apart by Reader::ok().
    if (!rs || rs->eof()) return false;
    *name = rs->value(0).toString().trimmed();
    return true;
}

// An unknown subject, or one read after an earlier failure, gives an empty name.
QString subjectName(Reader& r, qint64 subjectId) {
    auto rs = r.open(QStringLiteral("SELECT NAIM FROM SPPRED WHERE IDD = ?"), {subjectId});
    return rs && !rs->eof() ? rs->value(0).toString().trimmed() : QString();
}

// The request's month is 0-based: month 1 of 2024 gives 2024-02-01.
QDate monthFirst(const DocumentRequest& q) { return QDate(q.year, q.month + 1, 1); }
QDate monthLast(const DocumentRequest& q) {
    const QDate first = monthFirst(q);
    // Adds daysInMonth() − 1 days: for February 2024, 29 days give 2024-02-01 + 28 = 2024-02-29.
    return first.addDays(first.daysInMonth() - 1);
}

// The study period of the request, else the one in the options.
void requestPeriod(const DocumentRequest& q, QDate* first, QDate* last) {
    // The request's own dates count only as a valid, ordered pair; one invalid or reversed date
    // makes the whole period fall back to gPeriodStart and gPeriodEnd, which BuildDocument then
    // checks.
    if (q.periodStart.isValid() && q.periodEnd.isValid() && q.periodStart <= q.periodEnd) {
        *first = q.periodStart;
        *last = q.periodEnd;
    } else {
        *first = gPeriodStart;
        *last = gPeriodEnd;
    }
}

QString periodText(const QDate& first, const QDate& last) {
    return first.toString(kDateFormat) + QStringLiteral(" - ") + last.toString(kDateFormat);
}

// Marks 2 .. 5 of a set of grade codes: count, sum and twos.
struct Marks {
    qint64 count = 0;
    qint64 sum = 0;
    qint64 twos = 0;
    // Threes count only to tell the good students (no 2 and no 3) in the final report.
    qint64 threes = 0;
    void add(int code) {
        // Codes outside 2 .. 5 are still printed through UspGradeText but count nowhere: not in
        // count, sum, twos or threes.
        if (code < 2 || code > 5) return;
        ++count;
        sum += code;
        if (code == 2) ++twos;
        if (code == 3) ++threes;
    }
    // Empty with no marks, so an ungraded row shows a blank cell rather than a zero;
    // UspAverageText gets the raw sum and count, e.g. 4, 5 and 3 give 12 over 3.
    QString average() const { return count > 0 ? UspAverageText(sum, count) : QString(); }
};

// A student's grade per subject appended to his row (empty where he has none); the
// grades also count into the subject's and the group's figures. His own figures are
// returned.
Marks addGradeCells(const QHash<qint64, int>& codes, const QList<SubjectEntry>& subjects,
                    QList<DocumentCell>* cells, QList<Marks>* perSubject, Marks* all) {
    // Cells are appended in the order of `subjects`, so they line up with the captions built from
    // the same list; perSubject must hold one Marks per subject, indexed by position.
    Marks own;
    for (int s = 0; s < subjects.size(); ++s) {
        const auto it = codes.constFind(subjects.at(s).id);
        // A subject without a grade gets an empty text cell to keep the columns aligned.
        if (it == codes.cend()) {
            *cells << textCell(QString());
            continue;
        }
        *cells << figureCell(UspGradeText(*it));
        own.add(*it);
        (*perSubject)[s].add(*it);
        all->add(*it);
    }
    return own;
}

// The subjects of a group in a period: the journals' list, and any subject that has
// grades or absences of the group there (a subgroup's subject, a subject whose load
// ended), ordered by name.
QList<SubjectEntry> mergeSubjects(QList<SubjectEntry> listed, const QMap<qint64, QString>& more) {
    // Listed subjects keep their names; a subject of `more` is added only when its id is not
    // listed yet.
    QSet<qint64> seen;
    for (const SubjectEntry& s : listed) seen.insert(s.id);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        if (!seen.contains(it.key())) listed.append({it.key(), it.value()});
    // stable_sort keeps the listed-first order among subjects of equal name, so two subjects with
    // one name print in a fixed order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const SubjectEntry& a, const SubjectEntry& b) {
                         return CompareRussian(a.name, b.name) < 0;
                     });
    return listed;
}

// The grades of the group's students over first .. last as the grades journal shows
// them, student → subject → code: the monthly grades dated in the period, or the final
// grades of the period (UspFinalGradeDays); of several rows for one subject the later
// (UspLaterRow). *graded gets the subjects that have grades, with their names. With
// `students` given, only theirs; with `subject` (> 0), only its grades.
// Only the rows of the days asked for are read, student by student (by subject, student
// and date where one subject is asked for, else by student and date): never a
// student's grades of other months or years.
QHash<qint64, QHash<qint64, int>> readShownGrades(Reader& r, qint64 groupId, bool finalGrades,
                                                  const QDate& first, const QDate& last,
                                                  QMap<qint64, QString>* graded,
                                                  const QList<int>& students = {},
                                                  qint64 subject = 0) {
    // For final grades the days come from UspFinalGradeDays(last), not from first .. last.
    const UspRange days = finalGrades ? UspFinalGradeDays(last) : UspRange{first, last};
    // The parameters follow the placeholders' order: the group, each chosen student, the subject,
    // then the two day bounds.
    QVariantList params{groupId};
    for (int id : students) params << id;
    if (subject > 0) params << subject;
    // The upper bound is the day after days.last, compared with <, so rows of days.last that carry
    // a time part still count.
    params << days.first << days.last.addDays(1);
    struct Shown {
        // -1 is the rowid before any row of the cell is seen; UspLaterRow weighs each new rowid
        // against the one kept here.
        qint64 rowid = -1;
        int code = 0;
    };
    QHash<qint64, QHash<qint64, Shown>> shown;
    // finalGrades picks rows with nonzero USP.it, else rows with USP.it = 0; both keep USP.TEK =
    // 0.
    auto rs = r.open(
        QStringLiteral("SELECT USP.ID, USP.IDD, USP.OC, SPPRED.NAIM, USP.rowid FROM SPSTUD CROSS "
                       "JOIN USP ON USP.ID = SPSTUD.ID LEFT JOIN SPPRED ON SPPRED.IDD = USP.IDD "
                       "WHERE SPSTUD.IDG = ? AND ") +
            kStudying +
            (students.isEmpty() ? QString()
                                : QStringLiteral(" AND SPSTUD.ID IN (") +
                                      keyList(int(students.size())) + QLatin1Char(')')) +
            (subject > 0 ? QStringLiteral(" AND USP.IDD = ?") : QString()) +
            (finalGrades ? QStringLiteral(" AND USP.TEK = 0 AND USP.it <> 0")
                         : QStringLiteral(" AND USP.TEK = 0 AND USP.it = 0")) +
            QStringLiteral(" AND USP.DAT >= ? AND USP.DAT < ?"),
        params);
    for (; rs && !rs->eof(); rs->moveNext()) {
        const qint64 subject = ValKey(rs->value(1));
        // Every row read names its subject in *graded, whatever its code; a subject without a
        // SPPRED row gets an empty name from the LEFT JOIN.
        graded->insert(subject, rs->value(3).toString().trimmed());
        Shown& cell = shown[ValKey(rs->value(0))][subject];
        // The code changes only when UspLaterRow takes this row's rowid over the one kept in
        // cell.rowid, so one code stays per student and subject.
        if (UspLaterRow(ValKey(rs->value(4)), &cell.rowid)) cell.code = int(ValKey(rs->value(2)));
    }
    QHash<qint64, QHash<qint64, int>> codes;
    // Drops the rowids: callers need only student → subject → code.
    for (auto student = shown.cbegin(); student != shown.cend(); ++student)
        for (auto cell = student->cbegin(); cell != student->cend(); ++cell)
            codes[student.key()].insert(cell.key(), cell->code);
    return codes;
}

// ---- 1. the monthly attendance statement ----

void buildPosMonth(Reader& r, const DocumentRequest& q, Document& doc, QString* refusal) {
    // One month of one group; subject 0 asks the grid for all subjects.
    PosGridFilter f;
    f.monthIndex = q.month;
    f.yearText = QString::number(q.year);
    f.groupChosen = true;
    f.groupId = q.groupId;
    f.subjectId = q.subjectId > 0 ? q.subjectId : 0;
    f.useSchedule = gUseSchedule;
    f.hoursPerLesson = JournalHoursPerLesson();
    const QString subject =
        q.subjectId > 0 ? subjectName(r, q.subjectId) : QStringLiteral("Все предметы");
    // Stops after a failed subject read; the Reader already holds the error.
    if (!r.ok()) return;
    if (q.subjectId > 0) doc.subjectName = subject;
    const PosGrid g = BuildPosGrid(r.db(), f);
    if (g.refused) {
        // A refusal that still lists students, or whose status is a read error, is a failure with
        // code 3000; any other refusal status goes to the user as the refusal text.
        if (!g.studIds.isEmpty() || g.status().startsWith(QStringLiteral("Ошибка чтения")))
            r.fail({3000, g.status()});
        else
            *refusal = g.status();
        return;
    }
    // The grid layout read below: row 0 holds the day captions, student i is row i + 2, day
    // columns are 3 .. k + 2, column k + 3 holds the month's total, and the last two rows hold the
    // totals and the unexcused hours.
    const int k = g.colCount;
    DocumentPage page;
    page.heading << QStringLiteral("Предмет: ") + subject;
    page.table.captions << QStringLiteral("№") << terms(kNameCaption);
    for (int c = 3; c < k + 3; ++c) page.table.captions << g.cell(0, c).text;
    page.table.captions << QStringLiteral("Всего, час.") << QStringLiteral("Уважит., час.")
                        << QStringLiteral("Неуважит., час.");
    qint64 allExcused = 0;
    for (int i = 0; i < g.students(); ++i) {
        const int row = i + 2;
        QList<DocumentCell> cells{figureCell(QString::number(i + 1)),
                                  textCell(g.cell(row, 1).text.simplified())};
        for (int c = 3; c < k + 3; ++c) cells << figureCell(g.cell(row, c).text);
        // Total hours come from the grid text, the unexcused ones from monthUnexcused, and excused
        // is their difference: 6 total and 4 unexcused print 6, 2 and 4.
        const qint64 total = qint64(ValZero(g.cell(row, k + 3).text));
        const qint64 unexcused = g.monthUnexcused.value(i);
        // Excused hours are summed here because the grid has no row for them; the totals row
        // prints this sum.
        allExcused += total - unexcused;
        cells << hoursCell(total) << hoursCell(total - unexcused) << hoursCell(unexcused);
        page.table.rows << cells;
    }
    const int total = g.rows - 2;
    const int unexcused = g.rows - 1;
    QList<DocumentCell> totals{textCell(QString()), textCell(g.cell(total, 1).text)};
    QList<DocumentCell> unexcusedRow{textCell(QString()), textCell(g.cell(unexcused, 1).text)};
    for (int c = 3; c < k + 3; ++c) {
        totals << figureCell(g.cell(total, c).text);
        unexcusedRow << figureCell(g.cell(unexcused, c).text);
    }
    const qint64 monthTotal = qint64(ValZero(g.cell(total, k + 3).text));
    const qint64 monthUnexcused = qint64(ValZero(g.cell(unexcused, k + 3).text));
    totals << hoursCell(monthTotal) << hoursCell(allExcused) << hoursCell(monthUnexcused);
    // In the unexcused row every hour is unexcused: the month's unexcused figure goes under both
    // total and unexcused, and the excused cell stays empty.
    unexcusedRow << hoursCell(monthUnexcused) << textCell(QString()) << hoursCell(monthUnexcused);
    page.table.rows << totals << unexcusedRow;
    // totalRows counts the rows at the table's end that hold totals: here the totals row and the
    // unexcused row.
    page.table.totalRows = 2;
    doc.landscape = true;
    doc.pages << page;
}

// ---- 2. the monthly grades statement of one subject ----

UspFilters uspMonthFilters(const DocumentRequest& q) {
    UspFilters f;
    f.viewMode = 0;
    // The grid takes a 1-based month, unlike the request: request month 1 gives f.month 2.
    f.month = q.month + 1;
    f.year1 = f.year2 = q.year;
    f.groupId = q.groupId;
    f.subjectId = q.subjectId;
    f.useSchedule = gUseSchedule;
    f.periodStart = gPeriodStart;
    f.periodEnd = gPeriodEnd;
    return f;
}

void buildUspMonth(Reader& r, const DocumentRequest& q, Document& doc, QString* refusal) {
    // The statement is per subject; without one the build is refused before any read.
    if (q.subjectId <= 0) {
        *refusal = QStringLiteral("Не выбран предмет.");
        return;
    }
    const QString subject = subjectName(r, q.subjectId);
    if (!r.ok()) return;
    doc.subjectName = subject;
    const UspGridData g = BuildUspGrid(r.db(), uspMonthFilters(q));
    // A grid error becomes a read failure with code 3000, so BuildDocument drops the pages.
    if (!g.error.isEmpty()) {
        r.fail({3000, g.error});
        return;
    }
    // The monthly grades as the journal shows them: of several, the later (UspLaterRow).
    QHash<qint64, QString> monthly;
    {
        QMap<qint64, QString> graded;
        // Monthly grades of the whole group for this one subject, so each student's hash holds at
        // most that subject.
        const QHash<qint64, QHash<qint64, int>> grade = readShownGrades(
            r, q.groupId, false, monthFirst(q), monthLast(q), &graded, {}, q.subjectId);
        if (!r.ok()) return;
        for (auto student = grade.cbegin(); student != grade.cend(); ++student)
            if (student->contains(q.subjectId))
                monthly.insert(student.key(), UspGradeText(student->value(q.subjectId)));
    }
    // The lesson days: the open days, and any other day that holds a grade.
    QList<int> shown;
    // A locked column stays when any row has something other than kLockedCellText in it, so a
    // grade on a closed day still prints.
    for (int c = 0; c < g.columns.size(); ++c) {
        bool show = !g.columns.at(c).locked;
        for (int i = 0; !show && i < g.rows.size(); ++i)
            show = g.rows.at(i).value(c + 2) != kLockedCellText;
        if (show) shown << c;
    }
    DocumentPage page;
    page.heading << QStringLiteral("Предмет: ") + subject;
    page.table.captions << QStringLiteral("№") << terms(kNameCaption);
    for (int c : shown)
        page.table.captions << g.columns.at(c).first.toString(QStringLiteral("dd.MM"));
    page.table.captions << QStringLiteral("Оценка за месяц") << QStringLiteral("Средний балл");
    for (int i = 0; i < g.rows.size(); ++i) {
        const QStringList& row = g.rows.at(i);
        QList<DocumentCell> cells{figureCell(row.at(0)), textCell(row.at(1))};
        for (int c : shown) cells << figureCell(row.value(c + 2));
        // CalcUspStats with row i gives that student's figures, and with -1 below the group's; an
        // average prints only when total > 0.
        const UspStatsFigures figures = CalcUspStats(g.headers, g.rows, i).student;
        // The month grade is looked up by the student's key; a student without one gets an empty
        // cell.
        cells << figureCell(monthly.value(g.studentIds.at(i)))
              << figureCell(figures.total > 0 ? figures.average : QString());
        page.table.rows << cells;
    }
    const UspStatsFigures group = CalcUspStats(g.headers, g.rows, -1).group;
    QList<DocumentCell> totals{textCell(QString()),
                               textCell(terms(QStringLiteral("Средний балл группы")))};
    // shown.size() + 1 blanks cover the day columns and the month-grade column, so the group
    // average falls under "Средний балл".
    for (int i = 0; i < shown.size() + 1; ++i) totals << textCell(QString());
    totals << figureCell(group.total > 0 ? group.average : QString());
    page.table.rows << totals;
    page.table.totalRows = 1;
    doc.landscape = true;
    doc.pages << page;
}

// ---- 3. the grades statement by subjects ----

void buildUspBySubject(Reader& r, const DocumentRequest& q, Document& doc) {
    // Month bounds by default; with finalGrades the study period replaces them and is printed,
    // while a month statement gets its month text from BuildDocument.
    QDate first = monthFirst(q);
    QDate last = monthLast(q);
    if (q.finalGrades) {
        requestPeriod(q, &first, &last);
        doc.periodText = periodText(first, last);
    }
    const QList<Student> students = readStudents(r, q.groupId);
    QList<SubjectEntry> listed = SubjectsOfPeriod(r.db(), q.groupId, 0, first, last, gUseSchedule);
    // SubjectsOfPeriod reads outside the Reader, so its failure is picked up here.
    r.checkLast();
    QMap<qint64, QString> graded;
    const QHash<qint64, QHash<qint64, int>> grade =
        readShownGrades(r, q.groupId, q.finalGrades, first, last, &graded);
    // One check covers the reads above: after the first failure the later ones read nothing.
    if (!r.ok()) return;
    const QList<SubjectEntry> subjects = mergeSubjects(listed, graded);

    DocumentPage page;
    page.heading << (q.finalGrades ? QStringLiteral("Итоговые оценки")
                                   : QStringLiteral("Оценки за месяц"));
    page.table.captions << QStringLiteral("№") << terms(kNameCaption);
    for (const SubjectEntry& s : subjects) page.table.captions << s.name;
    // The last column counts the student's twos, the only mark counted as unsatisfactory.
    page.table.captions << QStringLiteral("Средний балл") << QStringLiteral("Неудовл. оценок");
    QList<Marks> perSubject(subjects.size());
    Marks all;
    for (int i = 0; i < students.size(); ++i) {
        const Student& st = students.at(i);
        QList<DocumentCell> cells{figureCell(QString::number(i + 1)), textCell(st.name)};
        // A student without grades gets an empty hash: a row of empty grade cells, an empty
        // average and 0 twos.
        const Marks own = addGradeCells(grade.value(st.id), subjects, &cells, &perSubject, &all);
        cells << figureCell(own.average()) << figureCell(QString::number(own.twos));
        page.table.rows << cells;
    }
    QList<DocumentCell> totals{textCell(QString()),
                               textCell(terms(QStringLiteral("Средний балл группы")))};
    for (const Marks& m : perSubject) totals << figureCell(m.average());
    totals << figureCell(all.average()) << figureCell(QString::number(all.twos));
    page.table.rows << totals;
    page.table.totalRows = 1;
    // More than 6 subject columns switch the page to landscape.
    doc.landscape = subjects.size() > 6;
    doc.pages << page;
}

// ---- 4. the report cards ----

void buildReportCards(Reader& r, const DocumentRequest& q, Document& doc, QString* refusal) {
    if (q.studentIds.isEmpty()) {
        *refusal = terms(QStringLiteral("Не выбраны студенты."));
        return;
    }
    // params holds the group and the chosen ids in the order of the IN placeholders; the hours
    // query appends its two dates after them.
    QVariantList params{q.groupId};
    for (int id : q.studentIds) params << id;
    const QString chosen = QStringLiteral(" AND SPSTUD.ID IN (") +
                           keyList(int(q.studentIds.size())) + QLatin1Char(')');
    QHash<qint64, QString> names;
    {
        auto rs = r.open(QStringLiteral("SELECT SPSTUD.ID, SPSTUD.FAM, SPSTUD.IM, SPSTUD.OTCH FROM "
                                        "SPSTUD WHERE SPSTUD.IDG = ?") +
                             chosen,
                         params);
        for (; rs && !rs->eof(); rs->moveNext())
            names.insert(ValKey(rs->value(0)),
                         studentName(rs->value(1), rs->value(2), rs->value(3)));
    }
    const QDate first = monthFirst(q);
    // The first day of the next month, the upper bound compared with < in the hours query.
    const QDate next = monthLast(q).addDays(1);
    QList<SubjectEntry> listed =
        SubjectsOfPeriod(r.db(), q.groupId, 0, first, next.addDays(-1), gUseSchedule);
    r.checkLast();
    QMap<qint64, QString> more;
    const QHash<qint64, QHash<qint64, int>> grade =
        readShownGrades(r, q.groupId, false, first, next.addDays(-1), &more, q.studentIds);
    struct Hours {
        qint64 excused = 0;
        qint64 unexcused = 0;
    };
    QHash<qint64, QHash<qint64, Hours>> hours;
    {
        auto rs = r.open(
            QStringLiteral("SELECT POS.ID, POS.IDD, sum(POS.uv), sum(POS.nuv), SPPRED.NAIM FROM "
                           "SPSTUD CROSS JOIN POS ON POS.ID = SPSTUD.ID LEFT JOIN SPPRED ON "
                           "SPPRED.IDD = POS.IDD WHERE SPSTUD.IDG = ?") +
                chosen +
                QStringLiteral(" AND POS.dat >= ? AND POS.dat < ? GROUP BY POS.ID, POS.IDD"),
            params + QVariantList{first, next});
        // Grouped by student and subject. A subject key above 0 adds its name to the subjects, so
        // a subject with absences but no load or grades still gets a row; key 0 collects the hours
        // without a subject.
        for (; rs && !rs->eof(); rs->moveNext()) {
            const qint64 subject = ValKey(rs->value(1));
            if (subject > 0) more.insert(subject, rs->value(4).toString().trimmed());
            Hours& h = hours[ValKey(rs->value(0))][subject];
            h.excused += ValKey(rs->value(2));
            h.unexcused += ValKey(rs->value(3));
        }
    }
    // One check after all the reads above.
    if (!r.ok()) return;
    const QList<SubjectEntry> subjects = mergeSubjects(listed, more);
    const QString sign = QStringLiteral(
        "Классный руководитель ____________________     "
        "Подпись родителей ____________________");
    // Pages follow the order of q.studentIds, not the order of names.
    for (int id : q.studentIds) {
        const auto name = names.constFind(id);
        if (name == names.cend()) continue;  // no longer in the group
        DocumentPage page;
        page.heading << terms(QStringLiteral("Студент: ")) + *name;
        page.table.captions << QStringLiteral("Предмет") << QStringLiteral("Оценка за месяц")
                            << QStringLiteral("Пропущено, час.")
                            << QStringLiteral("По уважительной причине")
                            << QStringLiteral("По неуважительной причине");
        const QHash<qint64, int> codes = grade.value(id);
        const QHash<qint64, Hours> own = hours.value(id);
        Hours total;
        for (const SubjectEntry& s : subjects) {
            const Hours h = own.value(s.id);
            total.excused += h.excused;
            total.unexcused += h.unexcused;
            // withoutGrades blanks the mark column but keeps the hours.
            const QString mark = q.withoutGrades || !codes.contains(s.id)
                                     ? QString()
                                     : UspGradeText(codes.value(s.id));
            // Every subject of the group gets a row, even with no grade and no hours.
            page.table.rows << QList<DocumentCell>{textCell(s.name), figureCell(mark),
                                                   hoursCell(h.excused + h.unexcused),
                                                   hoursCell(h.excused), hoursCell(h.unexcused)};
        }
        // Absences without a subject count in the totals.
        const Hours none = own.value(0);
        total.excused += none.excused;
        total.unexcused += none.unexcused;
        page.table.rows << QList<DocumentCell>{
            textCell(QStringLiteral("Итого")), textCell(QString()),
            hoursCell(total.excused + total.unexcused), hoursCell(total.excused),
            hoursCell(total.unexcused)};
        page.table.totalRows = 1;
        page.footer << terms(sign);
        doc.pages << page;
    }
    // Chosen ids that are all missing from the group leave no page and give the same refusal as an
    // empty choice.
    if (doc.pages.isEmpty()) *refusal = terms(QStringLiteral("Не выбраны студенты."));
}

// ---- 5. unexcused absences by teachers ----

void buildTruancy(Reader& r, const DocumentRequest& q, Document& doc) {
    const QDate first = monthFirst(q);
    const QDate next = monthLast(q).addDays(1);
    struct Load {
        qint64 subject = 0;
        int subgroup = 0;
        QDate start;
        QDate end;
        qint64 teacher = 0;  // SPPREP.IDP; 0 when the load names none that exists
        QString teacherName;
    };
    // Per subject, day and subgroup (the absence's, and the student's own): the
    // unexcused hours of the group's students.
    struct Absence {
        qint64 subject = 0;
        QString subjectName;
        QDate day;
        qint64 hours = 0;
        int subgroup = 0;         // POS.IDDG: 0 for the whole group or none
        int studentSubgroup = 0;  // SPSTUD.IDGG
    };
    QList<Absence> absences;
    {
        // Only rows with unexcused hours are read, summed per subject, day, absence subgroup and
        // student subgroup; substr keeps the date part, so rows of one day with different times
        // group together.
        auto rs = r.open(QStringLiteral("SELECT POS.IDD, substr(POS.dat, 1, 10) AS d, "
                                        "sum(POS.nuv), SPPRED.NAIM, coalesce(POS.IDDG, 0) AS g, "
                                        "coalesce(SPSTUD.IDGG, 0) AS sg FROM SPSTUD CROSS JOIN "
                                        "POS ON POS.ID = SPSTUD.ID LEFT JOIN SPPRED ON "
                                        "SPPRED.IDD = POS.IDD WHERE SPSTUD.IDG = ? AND ") +
                             kStudying +
                             QStringLiteral(" AND POS.dat >= ? AND POS.dat < ? AND POS.nuv > 0 "
                                            "GROUP BY POS.IDD, d, g, sg"),
                         {q.groupId, first, next});
        for (; rs && !rs->eof(); rs->moveNext())
            absences.append({ValKey(rs->value(0)), rs->value(3).toString().trimmed(),
                             QDate::fromString(rs->value(1).toString(), Qt::ISODate),
                             ValKey(rs->value(2)), int(ValKey(rs->value(4))),
                             int(ValKey(rs->value(5)))});
    }
    QList<Load> loads;
    {
        // Whole-group rows (subgroup 0 or null) come first, then rows by IDN; teacherOf keeps the
        // first of equal rows, so this order settles its ties.
        auto rs = r.open(
            QStringLiteral("SELECT SPNAGR.IDD, SPNAGR.IDGG, SPNAGR.DATNN, SPNAGR.DATKK, "
                           "SPPREP.IDP, SPPREP.FAMIO FROM SPNAGR LEFT JOIN SPPREP ON SPPREP.IDP = "
                           "SPNAGR.IDP WHERE SPNAGR.IDG = ? ORDER BY coalesce(SPNAGR.IDGG, 0), "
                           "SPNAGR.IDN"),
            {q.groupId});
        for (; rs && !rs->eof(); rs->moveNext())
            loads.append({ValKey(rs->value(0)), int(ValKey(rs->value(1))), dateOf(rs->value(2)),
                          dateOf(rs->value(3)), ValKey(rs->value(4)),
                          rs->value(5).toString().trimmed()});
    }
    if (!r.ok()) return;
    // How far a load row of the subject fits an absence: 0 best; -1 not at all. An
    // absence of subgroup s is taught by subgroup s's load, else by the whole group's;
    // one without a subgroup (a whole-group lesson, a day marked at once) by the whole
    // group's load, else by the student's own subgroup's. Nothing tells the subgroup of
    // a student in none: a subgroup's load is not his teacher's, and his hours stay
    // without a teacher rather than go to a subgroup's.
    auto fit = [](const Load& l, const Absence& a) {
        // For example, an absence of subgroup 2 fits a subgroup-2 row with 0, a whole-group row
        // with 1 and a subgroup-1 row not at all; one without a subgroup, by a student of subgroup
        // 1, fits a whole-group row with 0 and a subgroup-1 row with 1.
        if (a.subgroup > 0) return l.subgroup == a.subgroup ? 0 : l.subgroup == 0 ? 1 : -1;
        if (l.subgroup == 0) return 0;
        return a.studentSubgroup > 0 && l.subgroup == a.studentSubgroup ? 1 : -1;
    };
    // The teacher of an absence: the best fitting load row of its subject that covers
    // the day, else the best fitting row of the subject at all; the first of equals.
    auto teacherOf = [&](const Absence& a) -> const Load* {
        const Load* best = nullptr;
        int bestFit = -1;
        bool bestCovers = false;
        for (const Load& l : loads) {
            const int f = l.subject == a.subject ? fit(l, a) : -1;
            if (f < 0) continue;
            // A row without a start is open at its start, but a row needs a valid end to cover a
            // day.
            const bool covers =
                (!l.start.isValid() || l.start <= a.day) && l.end.isValid() && l.end >= a.day;
            // Keeps the current best when it covers the day and the candidate does not, or when
            // both cover alike and the candidate's fit is not strictly lower: a covering row with
            // fit 1 beats a non-covering one with fit 0.
            if (best && (bestCovers > covers || (bestCovers == covers && bestFit <= f))) continue;
            best = &l;
            bestFit = f;
            bestCovers = covers;
        }
        // The best row counts only with a teacher key and name (the LEFT JOIN gives neither for a
        // missing teacher); otherwise the hours go to key 0.
        return best && best->teacher > 0 && !best->teacherName.isEmpty() ? best : nullptr;
    };
    // Teacher (by key: two teachers may share a name) → subject → hours; key 0 holds the
    // hours without a teacher.
    struct Teacher {
        qint64 key = 0;
        QString name;
        QMap<QString, qint64> subjects;
    };
    QList<Teacher> teachers;
    QHash<qint64, int> teacherRow;
    const QString noSubject = QStringLiteral("Предмет не указан");
    for (const Absence& a : absences) {
        const Load* l = teacherOf(a);
        const qint64 key = l ? l->teacher : 0;
        // teacherRow maps a teacher key to its index in teachers, so each teacher gets one entry,
        // in the order first met.
        auto row = teacherRow.constFind(key);
        if (row == teacherRow.cend()) {
            row = teacherRow.insert(key, int(teachers.size()));
            teachers.append(
                {key, l ? l->teacherName : terms(QStringLiteral("Преподаватель не указан")), {}});
        }
        // Subjects are keyed by name: two subjects with one name add into one row, and an empty
        // name goes under noSubject.
        teachers[*row].subjects[a.subjectName.isEmpty() ? noSubject : a.subjectName] += a.hours;
    }
    // In name order; namesakes in the order of their keys.
    std::stable_sort(teachers.begin(), teachers.end(), [](const Teacher& a, const Teacher& b) {
        const int c = CompareRussian(a.name, b.name);
        return c != 0 ? c < 0 : a.key < b.key;
    });

    DocumentPage page;
    page.table.captions << terms(QStringLiteral("Преподаватель")) << QStringLiteral("Предмет")
                        << terms(QStringLiteral("Группа"))
                        << QStringLiteral("Неуважительные пропуски, час.");
    qint64 all = 0;
    for (const Teacher& t : teachers) {
        const QString& teacher = t.name;
        const QMap<QString, qint64>& subjects = t.subjects;
        QStringList names = subjects.keys();
        // QMap keys come in code-point order; CompareRussian gives the printed order.
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return CompareRussian(a, b) < 0;
        });
        qint64 own = 0;
        for (const QString& s : names) {
            own += subjects.value(s);
            page.table.rows << QList<DocumentCell>{textCell(teacher), textCell(s),
                                                   textCell(doc.groupName),
                                                   hoursCell(subjects.value(s))};
        }
        // A teacher with a single subject gets no subtotal row, as his one row is already his
        // total.
        if (names.size() > 1)
            page.table.rows << QList<DocumentCell>{textCell(QStringLiteral("Итого: ") + teacher),
                                                   textCell(QString()), textCell(QString()),
                                                   hoursCell(own)};
        all += own;
    }
    // The grand total uses figureCell, not hoursCell, so a month without unexcused hours prints 0
    // rather than an empty cell.
    page.table.rows << QList<DocumentCell>{textCell(terms(QStringLiteral("Итого по группе"))),
                                           textCell(QString()), textCell(doc.groupName),
                                           figureCell(QString::number(all))};
    page.table.totalRows = 1;
    doc.pages << page;
}

// ---- 6. the final report of a group over the study period ----

void buildFinalReport(Reader& r, const DocumentRequest& q, Document& doc) {
    QDate first;
    QDate last;
    requestPeriod(q, &first, &last);
    doc.periodText = periodText(first, last);
    const QList<Student> students = readStudents(r, q.groupId);
    QList<SubjectEntry> listed = SubjectsOfPeriod(r.db(), q.groupId, 0, first, last, gUseSchedule);
    r.checkLast();
    QMap<qint64, QString> graded;
    const QHash<qint64, QHash<qint64, int>> grade =
        readShownGrades(r, q.groupId, true, first, last, &graded);
    QHash<qint64, QPair<qint64, qint64>> hours;  // excused, unexcused
    {
        // Hours per student over the whole period, with the day after `last` as the upper bound
        // compared with <.
        auto rs = r.open(QStringLiteral("SELECT POS.ID, sum(POS.uv), sum(POS.nuv) FROM SPSTUD "
                                        "CROSS JOIN POS ON POS.ID = SPSTUD.ID WHERE SPSTUD.IDG = "
                                        "? AND ") +
                             kStudying +
                             QStringLiteral(" AND POS.dat >= ? AND POS.dat < ? GROUP BY POS.ID"),
                         {q.groupId, first, last.addDays(1)});
        for (; rs && !rs->eof(); rs->moveNext())
            hours.insert(ValKey(rs->value(0)), {ValKey(rs->value(1)), ValKey(rs->value(2))});
    }
    if (!r.ok()) return;
    const QList<SubjectEntry> subjects = mergeSubjects(listed, graded);

    DocumentPage page;
    page.table.captions << QStringLiteral("№") << terms(kNameCaption)
                        << QStringLiteral("Пропущено, час.") << QStringLiteral("Уважит., час.")
                        << QStringLiteral("Неуважит., час.");
    for (const SubjectEntry& s : subjects) page.table.captions << s.name;
    page.table.captions << QStringLiteral("Средний балл");
    qint64 excused = 0;
    qint64 unexcused = 0;
    // Progress and quality count the students with marks only, as the summary does.
    qint64 withMarks = 0;
    qint64 good = 0;     // no 2 and no 3
    qint64 failing = 0;  // at least one 2
    QList<Marks> perSubject(subjects.size());
    Marks all;
    for (int i = 0; i < students.size(); ++i) {
        const Student& st = students.at(i);
        const QPair<qint64, qint64> h = hours.value(st.id);
        excused += h.first;
        unexcused += h.second;
        QList<DocumentCell> cells{figureCell(QString::number(i + 1)), textCell(st.name),
                                  hoursCell(h.first + h.second), hoursCell(h.first),
                                  hoursCell(h.second)};
        const Marks own = addGradeCells(grade.value(st.id), subjects, &cells, &perSubject, &all);
        cells << figureCell(own.average());
        // A student without marks adds to neither withMarks, good nor failing, but still counts in
        // the students footer line.
        if (own.count > 0) {
            ++withMarks;
            if (own.twos == 0 && own.threes == 0) ++good;
            if (own.twos > 0) ++failing;
        }
        page.table.rows << cells;
    }
    QList<DocumentCell> totals{textCell(QString()), textCell(QStringLiteral("Итого")),
                               hoursCell(excused + unexcused), hoursCell(excused),
                               hoursCell(unexcused)};
    for (const Marks& m : perSubject) totals << figureCell(m.average());
    totals << figureCell(all.average());
    page.table.rows << totals;
    page.table.totalRows = 1;
    // Both shares are over withMarks: 20 students with marks, 2 of them with a two and 5 with only
    // fours and fives, give progress from 18 of 20 and quality from 5 of 20; with no marks at all
    // both show kNoGrades.
    const auto percent = [withMarks](qint64 part) {
        return withMarks > 0 ? ShareText(part, withMarks) + QStringLiteral(" %") : kNoGrades;
    };
    page.footer << terms(QStringLiteral("Студентов: ")) + QString::number(students.size())
                << QStringLiteral("Успеваемость: ") + percent(withMarks - failing)
                << QStringLiteral("Качество: ") + percent(good);
    doc.landscape = true;
    doc.pages << page;
}

// ---- 7. the summary report of the whole college ----

void buildSummary(Reader& r, const DocumentRequest& q, Document& doc) {
    QDate first;
    QDate last;
    requestPeriod(q, &first, &last);
    doc.periodText = periodText(first, last);
    RatingQuery query;
    query.periodStart = first;
    // periodEnd gets the day after the period's last day.
    query.periodEnd = last.addDays(1);
    query.gradeKind = RatingGradeKind::Month;
    query.countLessons = false;
    // The month grades the journal shows, as every other document counts them.
    query.shownMonthGrades = true;
    const RatingData data = RatingData::load(r.db(), query);
    // A failed load reports the connection's lastError; fail() turns an ok one into code 3000.
    if (!data.ok()) {
        r.fail(r.db().lastError());
        return;
    }
    // Average, progress and quality count the students with marks only; a student
    // without any is in the students and the hours alone.
    struct Sums {
        qint64 groups = 0;
        qint64 students = 0;
        qint64 hours = 0;
        // Counts of fives, fours, threes and twos in that order, as the weights 5, 4, 3, 2 in
        // cells() show.
        qint64 grades[4] = {};
        qint64 graded = 0;
        qint64 good = 0;
        qint64 failing = 0;
        void add(const RatingGroup& g) {
            ++groups;
            students += g.students;
            hours += g.excused + g.unexcused;
            for (int k = 0; k < 4; ++k) grades[k] += g.grades[k];
            graded += g.gradedStudents;
            // The rating counts a student without marks as good; here he is not counted.
            good += g.goodStudents - (g.students - g.gradedStudents);
            failing += g.failingStudents;
        }
        QList<DocumentCell> cells(const QString& name) const {
            const qint64 count = grades[0] + grades[1] + grades[2] + grades[3];
            // The average from the counts: 10 fives and 10 threes give a sum of 80 over 20 marks,
            // an average of 4.
            const qint64 sum = 5 * grades[0] + 4 * grades[1] + 3 * grades[2] + 2 * grades[3];
            return {textCell(name),
                    figureCell(QString::number(students)),
                    figureCell(QString::number(hours)),
                    figureCell(QuotientText(hours, students, 1)),
                    figureCell(count > 0 ? UspAverageText(sum, count) : kNoGrades),
                    figureCell(graded > 0 ? ShareText(graded - failing, graded) : kNoGrades),
                    figureCell(graded > 0 ? ShareText(good, graded) : kNoGrades)};
        }
    };
    DocumentPage page;
    page.heading << QStringLiteral("Средний балл, успеваемость и качество — по оценкам за месяц");
    page.table.captions << terms(QStringLiteral("Специальность, группа"))
                        << terms(QStringLiteral("Студентов")) << QStringLiteral("Пропущено, час.")
                        << terms(QStringLiteral("Пропущено на студента, час."))
                        << QStringLiteral("Средний балл") << QStringLiteral("Успеваемость, %")
                        << QStringLiteral("Качество, %");
    Sums college;
    for (const RatingSpeciality& speciality : data.specialities()) {
        // Scans all groups for each speciality; a group counts only under the speciality whose key
        // it carries.
        QList<const RatingGroup*> groups;
        for (const RatingGroup& g : data.groups())
            if (g.speciality == speciality.key) groups << &g;
        // A speciality without groups gets no row.
        if (groups.isEmpty()) continue;
        Sums own;
        for (const RatingGroup* g : groups) own.add(*g);
        // The speciality row's index is recorded before it is appended, marking that row as a
        // heading row of the table.
        page.table.headingRows << int(page.table.rows.size());
        page.table.rows << own.cells(speciality.name.trimmed());
        for (const RatingGroup* g : groups) {
            // Each group gets its own Sums for its row and adds once into the college's; the
            // speciality's Sums stays apart, so no group counts twice in the total.
            Sums one;
            one.add(*g);
            page.table.rows << one.cells(QStringLiteral("    ") + g->name.trimmed());
            college.add(*g);
        }
    }
    page.table.rows << college.cells(QStringLiteral("Итого по учебному заведению"));
    page.table.totalRows = 1;
    // college.groups counts the groups that got a row.
    page.footer << terms(QStringLiteral("Групп: ")) + QString::number(college.groups);
    doc.pages << page;
}

QString titleOf(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::PosMonth:
            return QStringLiteral("Ведомость посещаемости за месяц");
        case DocumentKind::UspMonth:
            return QStringLiteral("Ведомость успеваемости за месяц");
        case DocumentKind::UspBySubject:
            return QStringLiteral("Ведомость успеваемости по предметам");
        case DocumentKind::ReportCards:
            return QStringLiteral("Табель успеваемости за месяц");
        case DocumentKind::Truancy:
            return QStringLiteral("Отчет по прогулам по преподавателям/группам");
        case DocumentKind::FinalReport:
            return QStringLiteral("Итоговый отчет");
        case DocumentKind::Summary:
            return QStringLiteral("Сводный отчет");
    }
    // Reached only for a value outside the kinds listed above.
    return QString();
}

bool needsMonth(DocumentKind kind) {
    // These two kinds always cover a study period, never a month.
    return kind != DocumentKind::FinalReport && kind != DocumentKind::Summary;
}

}  // namespace

QString DocumentMonthText(int month, int year) {
    // The month is 0-based like the requests': (0, 2024) gives MonthName(1) followed by " 2024".
    return monthName(month) + QLatin1Char(' ') + QString::number(year);
}

QString Document::madeText() const {
    return QStringLiteral("Дата составления: ") + made.toString(kDateFormat);
}

DocumentBuild BuildDocument(Database& db, const DocumentRequest& q) {
    DocumentBuild build;
    Document& doc = build.document;
    // Kind, title, institution and date are set before any check, so a refused build still carries
    // them.
    doc.kind = q.kind;
    doc.title = terms(titleOf(q.kind));
    doc.institution = CurrentOptions().instName.trimmed();
    doc.made = QDate::currentDate();

    // UspBySubject with finalGrades covers a period, so it skips the month check like the two
    // period reports.
    if (needsMonth(q.kind) && !(q.kind == DocumentKind::UspBySubject && q.finalGrades)) {
        if (q.month < 0 || q.month > 11) {
            build.refusal = QStringLiteral("Не выбран месяц.");
            return build;
        }
        if (q.year < 1 || q.year > 9999) {
            build.refusal = QStringLiteral("Неверный год.");
            return build;
        }
        doc.periodText = DocumentMonthText(q.month, q.year);
    }
    // overPeriod also picks the heading word below: "Период" for these kinds, "Месяц" for the
    // others.
    const bool overPeriod = q.kind == DocumentKind::FinalReport ||
                            q.kind == DocumentKind::Summary ||
                            (q.kind == DocumentKind::UspBySubject && q.finalGrades);
    if (overPeriod) {
        QDate first;
        QDate last;
        requestPeriod(q, &first, &last);
        // Checks the period requestPeriod settles on, so an invalid period in the options refuses
        // the build when the request gives none.
        if (!first.isValid() || !last.isValid() || first > last) {
            build.refusal = QStringLiteral("Не задан учебный период.");
            return build;
        }
    }
    Reader r(db);
    // The summary covers the whole college and needs no group.
    if (q.kind != DocumentKind::Summary) {
        if (q.groupId <= 0) {
            build.refusal = terms(QStringLiteral("Не выбрана группа."));
            return build;
        }
        if (!readGroup(r, q.groupId, &doc.groupName)) {
            // After a read failure no refusal is set and build.error carries the failure; a
            // missing group without a failure gets the refusal text.
            if (r.ok()) build.refusal = terms(QStringLiteral("Группа не найдена."));
            build.error = r.error();
            return build;
        }
    }
    switch (q.kind) {
        case DocumentKind::PosMonth:
            buildPosMonth(r, q, doc, &build.refusal);
            break;
        case DocumentKind::UspMonth:
            buildUspMonth(r, q, doc, &build.refusal);
            break;
        case DocumentKind::UspBySubject:
            buildUspBySubject(r, q, doc);
            break;
        case DocumentKind::ReportCards:
            buildReportCards(r, q, doc, &build.refusal);
            break;
        case DocumentKind::Truancy:
            buildTruancy(r, q, doc);
            break;
        case DocumentKind::FinalReport:
            buildFinalReport(r, q, doc);
            break;
        case DocumentKind::Summary:
            buildSummary(r, q, doc);
            break;
    }
    // The Reader's first failure, from any builder, becomes the build's error.
    build.error = r.error();
    // A build that is not ok keeps no pages, even ones a builder added before it stopped.
    if (!build.ok()) {
        doc.pages.clear();
        return build;
    }
    // Every page names its group and month (or period) under the title.
    QStringList common;
    // The summary has no group name, so only its period line is added.
    if (!doc.groupName.isEmpty()) common << terms(QStringLiteral("Группа: ")) + doc.groupName;
    if (!doc.periodText.isEmpty())
        common << (overPeriod ? QStringLiteral("Период: ") : QStringLiteral("Месяц: ")) +
                      doc.periodText;
    // The common lines go before each builder's own heading lines.
    for (DocumentPage& page : doc.pages) page.heading = common + page.heading;
    return build;
}
