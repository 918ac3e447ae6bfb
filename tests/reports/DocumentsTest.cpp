// The documents of the journals: figures counted by hand on a small college, the
// same figures as the journals' own grids, the printed and saved copies, refusals and
// failures.
#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include "attendance/PosGrid.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "grades/UspGrid.h"
#include "import/SpreadsheetReader.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentFixture.h"
#include "reports/DocumentRender.h"
#include "reports/DocumentXlsx.h"
#include "reports/Documents.h"
#include "support/BadFiles.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/QueryPlans.h"
#include "support/TestSupport.h"

namespace {

class DocumentsTest : public testing::Test {
protected:
    void SetUp() override {
        OpenDocumentFixture();
        ASSERT_TRUE(gDatabase);
    }
    void TearDown() override { ResetSharedState(); }

    static DocumentRequest request(DocumentKind kind, int subject = -1) {
        return FixtureRequest(kind, subject);
    }
    static Document build(const DocumentRequest& q) {
        const DocumentBuild b = BuildDocument(*gDatabase, q);
        EXPECT_TRUE(b.ok()) << b.refusal.toStdString() << b.error.description.toStdString();
        return b.document;
    }
};

QStringList cells(const QList<DocumentCell>& row) {
    QStringList texts;
    for (const DocumentCell& c : row) texts << c.text;
    return texts;
}

QStringList rowOf(const DocumentTable& t, int r) { return cells(t.rows.value(r)); }

// The days of September as the attendance statement shows them: X on a day without a
// lesson, the hours on the others.
QStringList september(const QMap<int, QString>& hours, const QList<int>& open) {
    QStringList days;
    for (int d = 1; d <= 30; ++d) days << (open.contains(d) ? hours.value(d) : QStringLiteral("X"));
    return days;
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of the printed line that holds `name`, from the name on.
QStringList printedRow(const QString& text, const QString& name) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int at = int(line.indexOf(name));
        if (at >= 0) return line.mid(at + name.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return {QStringLiteral("<no line with ") + name + QLatin1Char('>')};
}

QStringList nonEmpty(QStringList texts) {
    texts.removeAll(QString());
    return texts;
}

// The raw XML of a workbook's first sheet.
QString sheetXml(const QString& path) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) return QString();
    if (!zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml"))) return QString();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// The document saved as a workbook and read back by the import's reader.
TableGrid SavedWorkbook(const Document& doc, const QString& xlsx) {
    TableGrid grid;
    QString error;
    EXPECT_TRUE(WriteDocumentXlsx(doc, xlsx, &error)) << error.toStdString();
    ReadError readError;
    EXPECT_TRUE(ReadSpreadsheetFile(xlsx, &grid, &readError))
        << readError.description.toStdString();
    return grid;
}

// The workbook's row of the table's captions: after the institution, the title, the
// heading lines and a blank row.
int CaptionRow(const Document& doc) { return 2 + int(doc.pages.first().heading.size()) + 1; }

// Every cell of the table's rows stands in the workbook as the document holds it.
void ExpectRowsReadBack(const DocumentTable& t, const TableGrid& grid, int captionRow) {
    for (int r = 0; r < t.rows.size(); ++r)
        for (int col = 0; col < t.rows[r].size(); ++col) {
            const GridCell* cell = grid.cell(captionRow + 1 + r, col + 1);
            EXPECT_EQ(cell ? cell->text : QString(), t.rows[r][col].text) << r << ' ' << col;
        }
}

}  // namespace

// ---- the figures ----

TEST_F(DocumentsTest, AttendanceStatementOfEverySubject) {
    const Document doc = build(request(DocumentKind::PosMonth));
    EXPECT_EQ(doc.title, QStringLiteral("Ведомость посещаемости за месяц"));
    EXPECT_EQ(doc.groupName, QStringLiteral("П-11"));
    EXPECT_EQ(doc.periodText, QStringLiteral("Сентябрь 2023"));
    ASSERT_EQ(doc.pages.size(), 1);
    const DocumentPage& page = doc.pages.first();
    EXPECT_EQ(page.heading,
              (QStringList{"Группа: П-11", "Месяц: Сентябрь 2023", "Предмет: Все предметы"}));
    const DocumentTable& t = page.table;
    ASSERT_EQ(t.captions.size(), 35);
    EXPECT_EQ(t.captions.mid(32), (QStringList{"Всего, час.", "Уважит., час.", "Неуважит., час."}));
    const QList<int> open{4, 5, 6, 11, 12};
    // The expelled student is not listed; a student without a patronymic has no blank.
    ASSERT_EQ(t.rows.size(), 5);
    QList<int> everyDay;
    for (int d = 1; d <= 30; ++d) everyDay << d;
    const QList<QStringList> expected = {
        QStringList{"1", "Аксенов Иван Петрович"} + september({{4, "2"}, {11, "2"}}, open) +
            QStringList{"4", "2", "2"},
        QStringList{"2", "Белова Анна"} + september({{5, "2"}, {6, "2"}}, open) +
            QStringList{"4", "", "4"},
        QStringList{"3", "Вершинин Олег Ильич"} + september({{12, "4"}}, open) +
            QStringList{"4", "2", "2"},
        QStringList{"", "Итого за день, час."} +
            september({{4, "2"}, {5, "2"}, {6, "2"}, {11, "2"}, {12, "4"}}, everyDay) +
            QStringList{"12", "4", "8"},
    };
    for (int r = 0; r < expected.size(); ++r) EXPECT_EQ(rowOf(t, r), expected[r]) << r;
    EXPECT_EQ(rowOf(t, 4).mid(32), (QStringList{"8", "", "8"}));
    EXPECT_EQ(t.totalRows, 2);
    EXPECT_EQ(t.rows[0][5].kind, DocumentCellKind::Number);
    EXPECT_EQ(t.rows[0][2].kind, DocumentCellKind::Text);  // "X"
}

TEST_F(DocumentsTest, AttendanceAndGradesStatementsAgreeWithTheJournals) {
    for (int subject : {-1, kMaths, kPhysics}) {
        SCOPED_TRACE(subject);
        const Document doc = build(request(DocumentKind::PosMonth, subject));
        PosGridFilter f;
        f.monthIndex = 8;
        f.yearText = QStringLiteral("2023");
        f.groupChosen = true;
        f.groupId = kFixtureGroup;
        f.subjectId = subject > 0 ? subject : 0;
        f.useSchedule = true;
        const PosGrid g = BuildPosGrid(*gDatabase, f);
        ASSERT_FALSE(g.refused);
        const DocumentTable& t = doc.pages.first().table;
        ASSERT_EQ(t.rows.size(), g.rows - 2);
        for (int r = 2; r < g.rows; ++r)
            for (int c = 3; c < g.cols - 3; ++c)
                EXPECT_EQ(t.rows[r - 2][c - 1].text, g.cell(r, c).text) << r << ' ' << c;
        for (int r = 2; r < g.rows - 1; ++r)  // the month's hours
            EXPECT_EQ(t.rows[r - 2][g.cols - 4].text, g.cell(r, g.cols - 3).text) << r;
    }
    for (int subject : {kMaths, kPhysics}) {
        SCOPED_TRACE(subject);
        const Document doc = build(request(DocumentKind::UspMonth, subject));
        UspFilters f;
        f.month = 9;
        f.year1 = f.year2 = 2023;
        f.groupId = kFixtureGroup;
        f.subjectId = subject;
        f.useSchedule = true;
        f.periodStart = kStudyStart;
        f.periodEnd = kStudyEnd;
        const UspGridData g = BuildUspGrid(*gDatabase, f);
        const DocumentTable& t = doc.pages.first().table;
        ASSERT_EQ(t.rows.size(), g.rows.size() + 1);
        // Every lesson day of the journal is a column of the statement, with the same
        // cells.
        int shown = 0;
        for (int c = 0; c < g.columns.size(); ++c) {
            const int at = int(t.captions.indexOf(g.columns[c].first.toString("dd.MM")));
            if (g.columns[c].locked && at < 0) continue;
            ASSERT_GE(at, 0) << c;
            ++shown;
            for (int r = 0; r < g.rows.size(); ++r)
                EXPECT_EQ(t.rows[r][at].text, g.rows[r][c + 2]) << r << ' ' << c;
        }
        EXPECT_EQ(shown, t.captions.size() - 4);
    }
}

TEST_F(DocumentsTest, GradesStatementOfTheMonth) {
    const Document doc = build(request(DocumentKind::UspMonth, kMaths));
    const DocumentPage& page = doc.pages.first();
    EXPECT_EQ(page.heading.last(), QStringLiteral("Предмет: Математика"));
    const DocumentTable& t = page.table;
    // The lesson days, and the 7th: no lesson, but a grade.
    EXPECT_EQ(t.captions, (QStringList{"№", "ФИО студента", "04.09", "06.09", "07.09", "11.09",
                                       "Оценка за месяц", "Средний балл"}));
    ASSERT_EQ(t.rows.size(), 4);
    EXPECT_EQ(rowOf(t, 0),
              (QStringList{"1", "Аксенов Иван Петрович", "5", "4", "X", "", "5", "4,5"}));
    EXPECT_EQ(rowOf(t, 1), (QStringList{"2", "Белова Анна", "3", "", "X", "2", "3", "2,5"}));
    EXPECT_EQ(rowOf(t, 2), (QStringList{"3", "Вершинин Олег Ильич", "", "5", "4", "", "4", "4,5"}));
    EXPECT_EQ(rowOf(t, 3), (QStringList{"", "Средний балл группы", "", "", "", "", "", "3,83"}));
    EXPECT_EQ(t.rows[0][7].kind, DocumentCellKind::Number);
}

TEST_F(DocumentsTest, GradesStatementBySubjects) {
    struct Case {
        bool finalGrades;
        QString heading;
        QList<QStringList> rows;
    };
    const QList<Case> cases = {
        {false,
         "Месяц: Сентябрь 2023",
         {{"1", "Аксенов Иван Петрович", "5", "4", "4,5", "0"},
          {"2", "Белова Анна", "3", "2", "2,5", "1"},
          {"3", "Вершинин Олег Ильич", "4", "Зачет", "4", "0"},
          {"", "Средний балл группы", "4", "3", "3,6", "1"}}},
        {true,
         "Период: 01.09.2023 - 30.06.2024",
         {{"1", "Аксенов Иван Петрович", "5", "5", "5", "0"},
          {"2", "Белова Анна", "4", "3", "3,5", "0"},
          {"3", "Вершинин Олег Ильич", "2", "4", "3", "1"},
          {"", "Средний балл группы", "3,67", "4", "3,83", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalGrades);
        DocumentRequest q = request(DocumentKind::UspBySubject);
        q.finalGrades = c.finalGrades;
        const Document doc = build(q);
        const DocumentTable& t = doc.pages.first().table;
        EXPECT_EQ(doc.pages.first().heading[1], c.heading);
        EXPECT_EQ(t.captions, (QStringList{"№", "ФИО студента", "Математика", "Физика",
                                           "Средний балл", "Неудовл. оценок"}));
        ASSERT_EQ(t.rows.size(), c.rows.size());
        for (int r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowOf(t, r), c.rows[r]) << r;
    }
}

TEST_F(DocumentsTest, ReportCardsOfTheChosenStudentsInTheirOrder) {
    for (bool withoutGrades : {false, true}) {
        SCOPED_TRACE(withoutGrades);
        DocumentRequest q = request(DocumentKind::ReportCards);
        q.studentIds = {3, 1, 5};  // 5 is of another group: no card
        q.withoutGrades = withoutGrades;
        const Document doc = build(q);
        EXPECT_FALSE(doc.savesAsSpreadsheet());
        ASSERT_EQ(doc.pages.size(), 2);
        const QString grade = withoutGrades ? QString() : QStringLiteral("4");
        EXPECT_EQ(doc.pages[0].heading, (QStringList{"Группа: П-11", "Месяц: Сентябрь 2023",
                                                     "Студент: Вершинин Олег Ильич"}));
        const DocumentTable& first = doc.pages[0].table;
        EXPECT_EQ(first.captions,
                  (QStringList{"Предмет", "Оценка за месяц", "Пропущено, час.",
                               "По уважительной причине", "По неуважительной причине"}));
        EXPECT_EQ(rowOf(first, 0), (QStringList{"Математика", grade, "", "", ""}));
        EXPECT_EQ(rowOf(first, 1),
                  (QStringList{"Физика", withoutGrades ? "" : "Зачет", "4", "2", "2"}));
        EXPECT_EQ(rowOf(first, 2), (QStringList{"Итого", "", "4", "2", "2"}));
        const DocumentTable& second = doc.pages[1].table;
        EXPECT_EQ(doc.pages[1].heading.last(), QStringLiteral("Студент: Аксенов Иван Петрович"));
        EXPECT_EQ(rowOf(second, 0),
                  (QStringList{"Математика", withoutGrades ? "" : "5", "4", "2", "2"}));
        EXPECT_EQ(rowOf(second, 1), (QStringList{"Физика", withoutGrades ? "" : "4", "", "", ""}));
        EXPECT_TRUE(
            doc.pages[1].footer.first().startsWith(QStringLiteral("Классный руководитель")));
    }
}

TEST_F(DocumentsTest, TruancyByTeachersThroughTheTeachingLoad) {
    const Document doc = build(request(DocumentKind::Truancy));
    const DocumentTable& t = doc.pages.first().table;
    EXPECT_EQ(t.captions,
              (QStringList{"Преподаватель", "Предмет", "Группа", "Неуважительные пропуски, час."}));
    // Physics of September is Сидорова's: Орлов's load starts in January. The expelled
    // student's four hours count nowhere.
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(rowOf(t, 0), (QStringList{"Петров П.П.", "Математика", "П-11", "4"}));
    EXPECT_EQ(rowOf(t, 1), (QStringList{"Сидорова А.А.", "Физика", "П-11", "4"}));
    EXPECT_EQ(rowOf(t, 2), (QStringList{"Итого по группе", "", "П-11", "8"}));
}

// "Астрономия" is taught to subgroup 1 by Павлов and to subgroup 2 by Волков: each
// subgroup's unexcused hours go to its own teacher, the subgroup told by the absence
// (or, for a day marked at once without one, by the student's own subgroup). Physics
// has one load for the whole group, which covers both subgroups.
TEST_F(DocumentsTest, TruancyChargesEachSubgroupToItsOwnTeacher) {
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (4, 'Астрономия')"));
    Exec(QStringLiteral(
        "INSERT INTO SPPREP (IDP, FAMIO) VALUES (4, 'Павлов Р.А.'), (5, 'Волков С.А.')"));
    Exec(
        QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, IDGG, DATNN, DATKK) VALUES "
                       "(4, 1, 4, 1, '2023-09-01', '2024-06-30'), "
                       "(5, 1, 4, 2, '2023-09-01', '2024-06-30')"));
    Exec(QStringLiteral("UPDATE SPSTUD SET IDGG = 1 WHERE ID = 1"));
    Exec(QStringLiteral("UPDATE SPSTUD SET IDGG = 2 WHERE ID IN (2, 3)"));
    auto absence = [](int student, int subject, int day, int hours, const QVariant& subgroup,
                      const QVariant& lesson) {
        Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD, IDDG) VALUES "
                            "(?, 0, ?, ?, ?, ?, ?)"),
             {student, hours, QDate(2023, 9, day), lesson, subject, subgroup});
    };
    // One lesson day of both subgroups.
    absence(1, 4, 13, 2, 1, 3);
    absence(2, 4, 13, 4, 2, 3);
    // A day marked at once: no lesson and no subgroup.
    absence(3, 4, 14, 2, QVariant(), QVariant());
    // Physics of subgroup 1 at a lesson of the whole group's load.
    absence(1, kPhysics, 5, 2, 1, 2);

    const Document doc = build(request(DocumentKind::Truancy));
    const DocumentTable& t = doc.pages.first().table;
    ASSERT_EQ(t.rows.size(), 5);
    EXPECT_EQ(rowOf(t, 0), (QStringList{"Волков С.А.", "Астрономия", "П-11", "6"}));
    EXPECT_EQ(rowOf(t, 1), (QStringList{"Павлов Р.А.", "Астрономия", "П-11", "2"}));
    EXPECT_EQ(rowOf(t, 2), (QStringList{"Петров П.П.", "Математика", "П-11", "4"}));
    EXPECT_EQ(rowOf(t, 3), (QStringList{"Сидорова А.А.", "Физика", "П-11", "6"}));
    EXPECT_EQ(rowOf(t, 4), (QStringList{"Итого по группе", "", "П-11", "18"}));
}

TEST_F(DocumentsTest, FinalReportOverTheStudyPeriod) {
    const Document doc = build(request(DocumentKind::FinalReport));
    const DocumentPage& page = doc.pages.first();
    EXPECT_EQ(page.heading, (QStringList{"Группа: П-11", "Период: 01.09.2023 - 30.06.2024"}));
    const DocumentTable& t = page.table;
    EXPECT_EQ(t.captions, (QStringList{"№", "ФИО студента", "Пропущено, час.", "Уважит., час.",
                                       "Неуважит., час.", "Математика", "Физика", "Средний балл"}));
    ASSERT_EQ(t.rows.size(), 4);
    EXPECT_EQ(rowOf(t, 0),
              (QStringList{"1", "Аксенов Иван Петрович", "6", "2", "4", "5", "5", "5"}));
    EXPECT_EQ(rowOf(t, 1), (QStringList{"2", "Белова Анна", "4", "", "4", "4", "3", "3,5"}));
    EXPECT_EQ(rowOf(t, 2), (QStringList{"3", "Вершинин Олег Ильич", "4", "2", "2", "2", "4", "3"}));
    EXPECT_EQ(rowOf(t, 3), (QStringList{"", "Итого", "14", "4", "10", "3,67", "4", "3,83"}));
    // Progress: without a 2; quality: without a 2 or a 3.
    EXPECT_EQ(page.footer,
              (QStringList{"Студентов: 3", "Успеваемость: 66,7 %", "Качество: 33,3 %"}));
}

// "История" is taught by two teaching loads, one per semester, so a student has a
// final grade dated in December and one in June. The journal's "Итог" shows the June
// one (the last month of the study year), and of two rows of one cell the later; the
// statement by subjects and the final report print the same grades.
TEST_F(DocumentsTest, FinalGradesAreTheOnesTheJournalShows) {
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (3, 'История')"));
    Exec(
        QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, DATNN, DATKK) VALUES "
                       "(1, 1, 3, '2023-09-01', '2023-12-31'), "
                       "(2, 1, 3, '2024-01-01', '2024-06-30')"));
    const QDate december(2023, 12, 29);
    const QDate june(2024, 6, 20);
    auto finalGrade = [](int student, int mark, const QDate& day) {
        Exec(QStringLiteral(
                 "INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (?, 3, ?, ?, -1, 0)"),
             {student, mark, day});
    };
    finalGrade(1, 5, june);  // stored before the first semester's
    finalGrade(1, 4, december);
    finalGrade(2, 3, december);
    finalGrade(2, 2, june);  // a failing year grade
    finalGrade(3, 3, june);
    finalGrade(3, 4, june.addDays(8));  // entered again: the later row

    UspFilters f;
    f.viewMode = 2;
    f.year1 = 2023;
    f.year2 = 2024;
    f.groupId = kFixtureGroup;
    f.subjectId = 3;
    f.useSchedule = true;
    f.periodStart = kStudyStart;
    f.periodEnd = kStudyEnd;
    const UspGridData g = BuildUspGrid(*gDatabase, f);
    ASSERT_TRUE(g.error.isEmpty());
    QStringList shown;
    for (const QStringList& row : g.rows) shown << row.last();
    EXPECT_EQ(g.headers.last(), QStringLiteral("Итог"));
    EXPECT_EQ(shown, (QStringList{"5", "2", "4"}));

    DocumentRequest bySubject = request(DocumentKind::UspBySubject);
    bySubject.finalGrades = true;
    const Document statement = build(bySubject);
    const DocumentTable& t = statement.pages.first().table;
    EXPECT_EQ(t.captions, (QStringList{"№", "ФИО студента", "История", "Математика", "Физика",
                                       "Средний балл", "Неудовл. оценок"}));
    ASSERT_EQ(t.rows.size(), 4);
    EXPECT_EQ(rowOf(t, 0), (QStringList{"1", "Аксенов Иван Петрович", "5", "5", "5", "5", "0"}));
    EXPECT_EQ(rowOf(t, 1), (QStringList{"2", "Белова Анна", "2", "4", "3", "3", "1"}));
    EXPECT_EQ(rowOf(t, 2), (QStringList{"3", "Вершинин Олег Ильич", "4", "2", "4", "3,33", "1"}));
    EXPECT_EQ(rowOf(t, 3),
              (QStringList{"", "Средний балл группы", "3,67", "3,67", "4", "3,78", "2"}));

    const DocumentPage page = build(request(DocumentKind::FinalReport)).pages.first();
    const DocumentTable& report = page.table;
    ASSERT_EQ(report.captions.value(5), QStringLiteral("История"));
    ASSERT_EQ(report.rows.size(), 4);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(report.rows[r][5].text, shown[r]) << r;
        EXPECT_EQ(t.rows[r][2].text, shown[r]) << r;
    }
    EXPECT_EQ(rowOf(report, 1),
              (QStringList{"2", "Белова Анна", "4", "", "4", "2", "4", "3", "3"}));
    EXPECT_EQ(rowOf(report, 3),
              (QStringList{"", "Итого", "14", "4", "10", "3,67", "3,67", "4", "3,78"}));
    // Two students with a 2 now: progress one of three.
    EXPECT_EQ(page.footer,
              (QStringList{"Студентов: 3", "Успеваемость: 33,3 %", "Качество: 33,3 %"}));
}

// A monthly grade entered again is stored as a second row; the journal shows the later
// one, and so do the statement of the month and the report card.
TEST_F(DocumentsTest, MonthlyGradesAreTheOnesTheJournalShows) {
    Exec(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) VALUES (1, ?, 3, ?, 0, 0)"),
         {kMaths, QDate(2023, 9, 30)});

    UspFilters f;
    f.viewMode = 1;
    f.year1 = 2023;
    f.groupId = kFixtureGroup;
    f.subjectId = kMaths;
    f.useSchedule = true;
    f.periodStart = kStudyStart;
    f.periodEnd = kStudyEnd;
    const UspGridData g = BuildUspGrid(*gDatabase, f);
    ASSERT_TRUE(g.error.isEmpty());
    const int september = int(g.headers.indexOf(QStringLiteral("Сентябрь")));
    ASSERT_GE(september, 0) << g.headers.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g.rows[0][september], QStringLiteral("3"));

    const DocumentTable month = build(request(DocumentKind::UspMonth, kMaths)).pages.first().table;
    const int column = int(month.captions.indexOf(QStringLiteral("Оценка за месяц")));
    ASSERT_GE(column, 0);
    EXPECT_EQ(month.rows[0][column].text, QStringLiteral("3"));

    DocumentRequest cards = request(DocumentKind::ReportCards);
    cards.studentIds = {1};
    const DocumentTable card = build(cards).pages.first().table;
    EXPECT_EQ(rowOf(card, 0), (QStringList{"Математика", "3", "4", "2", "2"}));
}

TEST_F(DocumentsTest, SummaryOfTheWholeCollege) {
    const Document doc = build(request(DocumentKind::Summary));
    EXPECT_TRUE(doc.groupName.isEmpty());
    const DocumentTable& t = doc.pages.first().table;
    EXPECT_EQ(t.captions, (QStringList{"Специальность, группа", "Студентов", "Пропущено, час.",
                                       "Пропущено на студента, час.", "Средний балл",
                                       "Успеваемость, %", "Качество, %"}));
    ASSERT_EQ(t.rows.size(), 6);
    EXPECT_EQ(rowOf(t, 0), (QStringList{"Программирование", "5", "16", "3,2", "3,86", "80", "80"}));
    EXPECT_EQ(rowOf(t, 1), (QStringList{"    П-11", "3", "14", "4,7", "3,6", "66,7", "66,7"}));
    EXPECT_EQ(rowOf(t, 2), (QStringList{"    П-21", "2", "2", "1", "4,5", "100", "100"}));
    // Э-11's one student has no mark: no average, progress or quality, and the totals
    // count the five students with marks (one of them failing).
    EXPECT_EQ(rowOf(t, 3), (QStringList{"Экономика", "1", "0", "0", "—", "—", "—"}));
    EXPECT_EQ(rowOf(t, 4), (QStringList{"    Э-11", "1", "0", "0", "—", "—", "—"}));
    EXPECT_EQ(rowOf(t, 5),
              (QStringList{"Итого по учебному заведению", "6", "16", "2,7", "3,86", "80", "80"}));
    EXPECT_EQ(doc.pages.first().heading,
              (QStringList{"Период: 01.09.2023 - 30.06.2024",
                           "Средний балл, успеваемость и качество — по оценкам за месяц"}));
    EXPECT_EQ(t.headingRows, (QList<int>{0, 3}));
}

// The school wording gives every document whole captions of its own, not college
// captions with words switched inside them.
TEST_F(DocumentsTest, SchoolWording) {
    gSchoolMode = 1;
    DocumentRequest cards = request(DocumentKind::ReportCards);
    cards.studentIds = {1};
    struct Case {
        DocumentRequest q;
        QString title;
        QStringList captions;  // the first ones
        int totalsAt;          // the name cell of the last row, and its text
        QString totals;
        QStringList heading;  // lines among the heading
        QStringList footer;   // the first lines
    };
    const QStringList name{"№", "ФИО учащегося"};
    const QString months = QStringLiteral("Месяц: Сентябрь 2023");
    const QList<Case> cases = {
        {request(DocumentKind::PosMonth),
         "Ведомость посещаемости за месяц",
         name,
         1,
         "в т.ч. неуважительных, час.",
         {"Класс: П-11", months, "Предмет: Все предметы"},
         {}},
        {request(DocumentKind::UspMonth, kMaths),
         "Ведомость успеваемости за месяц",
         name,
         1,
         "Средний балл класса",
         {"Класс: П-11", months, "Предмет: Математика"},
         {}},
        {request(DocumentKind::UspBySubject),
         "Ведомость успеваемости по предметам",
         name,
         1,
         "Средний балл класса",
         {"Класс: П-11", months, "Оценки за месяц"},
         {}},
        {cards,
         "Табель успеваемости за месяц",
         {"Предмет", "Оценка за месяц"},
         0,
         "Итого",
         {"Класс: П-11", months, "Учащийся: Аксенов Иван Петрович"},
         {}},
        {request(DocumentKind::Truancy),
         "Отчет по прогулам по учителям/классам",
         {"Учитель", "Предмет", "Класс", "Неуважительные пропуски, час."},
         0,
         "Итого по классу",
         {"Класс: П-11", months},
         {}},
        {request(DocumentKind::FinalReport),
         "Итоговый отчет",
         name + QStringList{"Пропущено, час."},
         1,
         "Итого",
         {"Класс: П-11", "Период: 01.09.2023 - 30.06.2024"},
         {"Учащихся: 3"}},
        {request(DocumentKind::Summary),
         "Сводный отчет",
         {"Параллель, класс", "Учащихся", "Пропущено, час.", "Пропущено на учащегося, час."},
         0,
         "Итого по учебному заведению",
         {"Период: 01.09.2023 - 30.06.2024"},
         {"Классов: 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.q.kind));
        const Document doc = build(c.q);
        ASSERT_FALSE(doc.pages.isEmpty());
        const DocumentPage& page = doc.pages.first();
        EXPECT_EQ(doc.title, c.title);
        EXPECT_EQ(page.table.captions.mid(0, c.captions.size()), c.captions);
        EXPECT_EQ(page.table.rows.last().value(c.totalsAt).text, c.totals);
        for (const QString& line : c.heading)
            EXPECT_TRUE(page.heading.contains(line)) << line.toStdString();
        EXPECT_EQ(page.footer.mid(0, c.footer.size()), c.footer);
    }
    // The refusals that name a group or students.
    DocumentRequest noGroup = request(DocumentKind::FinalReport);
    noGroup.groupId = -1;
    DocumentRequest goneGroup = request(DocumentKind::Truancy);
    goneGroup.groupId = 99;
    cards.studentIds = {5};  // of another group
    EXPECT_EQ(BuildDocument(*gDatabase, noGroup).refusal, QStringLiteral("Не выбран класс."));
    EXPECT_EQ(BuildDocument(*gDatabase, goneGroup).refusal, QStringLiteral("Класс не найден."));
    EXPECT_EQ(BuildDocument(*gDatabase, cards).refusal, QStringLiteral("Не выбраны учащиеся."));
}

TEST_F(DocumentsTest, RequestsThatCannotBeBuiltAreRefusedWithoutReading) {
    struct Case {
        DocumentRequest q;
        QString refusal;
    };
    DocumentRequest noGroup = request(DocumentKind::PosMonth);
    noGroup.groupId = -1;
    DocumentRequest goneGroup = request(DocumentKind::Truancy);
    goneGroup.groupId = 99;
    DocumentRequest noMonth = request(DocumentKind::UspBySubject);
    noMonth.month = -1;
    DocumentRequest badYear = request(DocumentKind::PosMonth);
    badYear.year = 2200;
    DocumentRequest noCards = request(DocumentKind::ReportCards);
    DocumentRequest noPeriod = request(DocumentKind::Summary);
    noPeriod.periodEnd = QDate(2023, 1, 1);  // before its start, and none in the options
    gPeriodStart = gPeriodEnd = QDate();
    const QList<Case> cases = {
        {noGroup, "Не выбрана группа."},
        {goneGroup, "Группа не найдена."},
        {noMonth, "Не выбран месяц."},
        {badYear, "Ошибка: неверный год."},
        {request(DocumentKind::UspMonth, -1), "Не выбран предмет."},
        {noCards, "Не выбраны студенты."},
        {noPeriod, "Не задан учебный период."},
    };
    for (const Case& c : cases) {
        const DocumentBuild b = BuildDocument(*gDatabase, c.q);
        EXPECT_EQ(b.refusal, c.refusal);
        EXPECT_TRUE(b.document.pages.isEmpty());
    }
}

TEST_F(DocumentsTest, EveryDocumentQueryStartsFromTheGroupsStudents) {
    DocumentRequest cards = request(DocumentKind::ReportCards);
    cards.studentIds = {1, 2};
    DocumentRequest finals = request(DocumentKind::UspBySubject);
    finals.finalGrades = true;
    for (const DocumentRequest& q :
         {request(DocumentKind::PosMonth), request(DocumentKind::PosMonth, kMaths),
          request(DocumentKind::UspMonth, kMaths), request(DocumentKind::UspBySubject), finals,
          cards, request(DocumentKind::Truancy), request(DocumentKind::FinalReport)}) {
        SCOPED_TRACE(int(q.kind));
        JournalReads reads(*gDatabase);
        const DocumentBuild b = BuildDocument(*gDatabase, q);
        ASSERT_TRUE(b.ok());
        const JournalPlans p = reads.plans();
        // A few statements, whatever the size of the group.
        EXPECT_LE(p.statements, 8);
        EXPECT_GE(p.reads, 1);
        EXPECT_TRUE(p.wrong.isEmpty()) << p.wrong.join(QLatin1Char('\n')).toStdString();
    }
}

// The grades a document prints are read by the days it covers, student by student:
// by subject, student and date where one subject is asked for, else by student and
// date. Never every grade a student has had in the years the file keeps.
TEST_F(DocumentsTest, GradesAreReadOnlyForTheDaysTheDocumentCovers) {
    DocumentRequest cards = request(DocumentKind::ReportCards);
    cards.studentIds = {1, 2};
    DocumentRequest finals = request(DocumentKind::UspBySubject);
    finals.finalGrades = true;
    const QString bySubject = QStringLiteral("ixUspIddIdDat (IDD=? AND ID=? AND DAT>? AND DAT<?)");
    const QString byStudent = QStringLiteral("ixUspIdDat (ID=? AND DAT>? AND DAT<?)");
    const QList<std::pair<DocumentRequest, QString>> cases = {
        {request(DocumentKind::UspMonth, kMaths), bySubject},
        {request(DocumentKind::UspBySubject), byStudent},
        {finals, byStudent},
        {cards, byStudent},
        {request(DocumentKind::FinalReport), byStudent},
    };
    for (const auto& [q, index] : cases) {
        SCOPED_TRACE(int(q.kind));
        QList<Database::LoggedStatement> log;
        gDatabase->setStatementLog(&log);
        const DocumentBuild b = BuildDocument(*gDatabase, q);
        gDatabase->setStatementLog(nullptr);
        ASSERT_TRUE(b.ok());
        int reads = 0;
        for (const Database::LoggedStatement& s : log) {
            // The monthly and final grades (lesson grades are the grid's, by subject).
            if (!s.sql.contains(QStringLiteral("USP.TEK = 0"))) continue;
            ++reads;
            const QString plan = PlanSteps(*gDatabase, s.sql, s.params).join(QLatin1Char('\n'));
            EXPECT_TRUE(plan.contains(index)) << plan.toStdString();
        }
        EXPECT_EQ(reads, 1);
    }
}

// ---- the output ----

TEST_F(DocumentsTest, EachDocumentPrintsToPdfAndSavesAsAWorkbook) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    FakeShell shell;
    ScopedShell scoped(&shell);
    DocumentRequest cards = request(DocumentKind::ReportCards);
    cards.studentIds = {3, 1};
    struct Case {
        DocumentRequest q;
        QStringList shown;  // besides the title and the group
        QString rowName;    // a row whose printed figures are checked
    };
    const QList<Case> cases = {
        {request(DocumentKind::PosMonth), {"Месяц: Сентябрь 2023"}, "Белова Анна"},
        {request(DocumentKind::UspMonth, kMaths),
         {"Месяц: Сентябрь 2023", "Математика", "3,83"},
         "Аксенов Иван Петрович"},
        {request(DocumentKind::UspBySubject), {"Месяц: Сентябрь 2023", "Физика"}, "Белова Анна"},
        {cards, {"Студент: Вершинин Олег Ильич", "Студент: Аксенов Иван Петрович"}, "Физика"},
        {request(DocumentKind::Truancy), {"Месяц: Сентябрь 2023"}, "Петров П.П."},
        {request(DocumentKind::FinalReport),
         {"Период: 01.09.2023 - 30.06.2024", "Успеваемость: 66,7 %", "Качество: 33,3 %"},
         "Вершинин Олег Ильич"},
        {request(DocumentKind::Summary),
         {"Период: 01.09.2023 - 30.06.2024",
          "Средний балл, успеваемость и качество — по оценкам за месяц"},
         "Э-11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.q.kind));
        const DocumentBuild built = BuildDocument(*gDatabase, c.q);
        ASSERT_TRUE(built.ok());
        const Document& doc = built.document;
        const QString pdf = TestFile(QStringLiteral("d%1.pdf").arg(int(c.q.kind)));
        PromptScript script;
        script.answer(vbNo).answerText(pdf);
        ASSERT_TRUE(ShowDocument(c.q));
        ASSERT_EQ(script.records().size(), 2);
        // The proposed name: title, group and month, without the slash of the title.
        EXPECT_EQ(QFileInfo(script.records()[1].defaultText).fileName(),
                  DocumentFileName(doc) + QStringLiteral(".pdf"));
        const QString text = pdfText(pdf);
        for (const QString& shown :
             QStringList{doc.title, "Колледж связи", doc.madeText()} + c.shown)
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
        if (!doc.groupName.isEmpty()) {
            EXPECT_TRUE(text.contains(QStringLiteral("Группа: П-11")));
        }
        // The printed row holds exactly the figures of the built row, in order.
        const DocumentTable& t = doc.pages.first().table;
        for (const QList<DocumentCell>& row : t.rows) {
            const QStringList texts = cells(row);
            const int at = int(texts.indexOf(QRegularExpression(
                QStringLiteral("^\\s*") + QRegularExpression::escape(c.rowName) + ".*")));
            if (at < 0) continue;
            const QString name = texts[at].trimmed();
            EXPECT_EQ(printedRow(text, name), nonEmpty(texts.mid(at + 1)).join(' ').split(' '));
            break;
        }

        if (!doc.savesAsSpreadsheet()) continue;
        const QString xlsx = TestFile(QStringLiteral("d%1.xlsx").arg(int(c.q.kind)));
        const TableGrid grid = SavedWorkbook(doc, xlsx);
        const int captionRow = CaptionRow(doc);
        ASSERT_GT(grid.rows.size(), captionRow + t.rows.size());
        EXPECT_EQ(grid.cell(1, 1)->text, doc.title);
        for (int col = 0; col < t.captions.size(); ++col)
            EXPECT_EQ(grid.cell(captionRow, col + 1)->text, t.captions[col]);
        ExpectRowsReadBack(t, grid, captionRow);
        // Numbers are stored as numbers (a cell without a type), texts as shared
        // strings; the date made as a date; the caption row frozen.
        const QString xml = sheetXml(xlsx);
        int numbers = 0;
        for (const QList<DocumentCell>& row : t.rows)
            for (const DocumentCell& cell : row)
                if (cell.kind == DocumentCellKind::Number && !cell.text.isEmpty()) ++numbers;
        EXPECT_GT(numbers, 0);
        EXPECT_EQ(int(xml.count(
                      QRegularExpression(QStringLiteral("<c r=\"[A-Z]+\\d+\" s=\"\\d+\"><v>")))),
                  numbers + 1);  // and the date
        EXPECT_TRUE(xml.contains(QStringLiteral("state=\"frozen\"")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<cols>")));
        const GridCell* made = grid.cell(int(grid.rows.size()) - 1, 2);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->text, doc.made.toString(QStringLiteral("dd.MM.yyyy")));
    }
}

// A workbook's reader takes "_x" four hexadecimal digits "_" in a text for the character
// of that code ("_x0041_" for "A"): a statement saved as a workbook keeps such texts as
// they stand, and the import reads back what the journals hold.
TEST_F(DocumentsTest, TextsThatLookLikeAWorkbooksEscapesAreSavedAsTheyStand) {
    const QStringList names = {
        QStringLiteral("Орлов_x0041_"),            // an escape
        QStringLiteral("_x005F_Белова"),           // the escape of the underscore itself
        QStringLiteral("Вер_x00e9__x0432_шинин"),  // small letters, two in a row
        QStringLiteral("Голубев__x0041__"),        // an underscore before and after
        QStringLiteral("Данилова_X0041_"),         // no escapes: a capital X,
        QStringLiteral("Ершов_x004_"),             // three digits,
        QStringLiteral("Жукова_x004G_"),           // a letter no digit
    };
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(gDatabase->execute(
            QStringLiteral("UPDATE SPSTUD SET FAM = ?, IDG = 1, prikazOtch = '' WHERE ID = ?"),
            {names.at(i), i + 1}));
    Options options = CurrentOptions();
    options.instName = QStringLiteral("Колледж_x0020_связи");
    ApplyOptions(options, true);
    const Document doc = build(request(DocumentKind::PosMonth));
    const DocumentTable& t = doc.pages.first().table;
    QStringList shown;
    for (const QList<DocumentCell>& row : t.rows) shown << cells(row);
    for (const QString& name : names) ASSERT_EQ(shown.filter(name).size(), 1) << name.toStdString();

    const TableGrid grid = SavedWorkbook(doc, TestFile(QStringLiteral("escapes.xlsx")));
    ASSERT_TRUE(grid.cell(0, 1));
    EXPECT_EQ(grid.cell(0, 1)->text, QStringLiteral("Колледж_x0020_связи"));
    ExpectRowsReadBack(t, grid, CaptionRow(doc));
}

TEST_F(DocumentsTest, ThePreviewSavesTheWorkbookUnderTheNameChosenInTheSaveDialog) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    const DocumentRequest q = request(DocumentKind::FinalReport);
    const Document doc = build(q);
    const QString folder = JoinPath(ProgramFolder(), QStringLiteral("Документы"));
    const QString proposed =
        JoinPath(folder, QStringLiteral("Итоговый отчет П-11 01.09.2023 - 30.06.2024.xlsx"));
    EXPECT_EQ(DocumentFileName(doc) + QStringLiteral(".xlsx"), QFileInfo(proposed).fileName());
    auto pressSave = [](QDialog* preview) {
        QAction* save = preview->findChild<QAction*>(QStringLiteral("keyExtra"));
        ASSERT_TRUE(save);
        EXPECT_EQ(save->text(), QStringLiteral("Сохранить в Excel"));
        save->trigger();
    };
    // The save dialog proposes the document's name in "Документы", as the PDF's does.
    {
        PromptScript script;
        script.answer(vbYes).drive(pressSave).answerText(proposed);
        ASSERT_TRUE(ShowDocument(q));
        ASSERT_EQ(script.records().size(), 3);
        const PromptRecord& chooser = script.records()[2];
        EXPECT_EQ(chooser.kind, PromptKind::SaveFile);
        EXPECT_EQ(chooser.text, QStringLiteral("Сохранить книгу Excel"));
        EXPECT_EQ(chooser.defaultText, proposed);
        EXPECT_EQ(chooser.filter, QStringLiteral("Книги Excel (*.xlsx)"));
        ASSERT_TRUE(QFileInfo::exists(proposed));
        EXPECT_EQ(PermissionBits(proposed), 0600);
        EXPECT_EQ(shell.statusText(), QStringLiteral("Книга Excel сохранена: ") + proposed);
    }
    const QByteArray first = FileHash(proposed);
    // Another name, typed without its extension, gets one; the first file stays.
    const QString other = TestFile(QStringLiteral("отчет для деканата"));
    {
        PromptScript script;
        script.answer(vbYes).drive(pressSave).answerText(other);
        ASSERT_TRUE(ShowDocument(q));
        EXPECT_EQ(script.records().size(), 3);
        EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral(".xlsx")));
        EXPECT_EQ(shell.statusText(),
                  QStringLiteral("Книга Excel сохранена: ") + other + QStringLiteral(".xlsx"));
        EXPECT_EQ(FileHash(proposed), first);
    }
    // A cancelled dialog saves nothing and says nothing.
    {
        shell.setStatusText(QString());
        PromptScript script;
        script.answer(vbYes).drive(pressSave).cancel();
        ASSERT_TRUE(ShowDocument(q));
        EXPECT_EQ(script.records().size(), 3);
        EXPECT_EQ(shell.statusText(), QString());
        EXPECT_EQ(FileHash(proposed), first);
    }
    // An existing file chosen in the dialog is replaced whole once the user agrees; no
    // temporary is left beside it.
    QFile::resize(proposed, 10);
    {
        PromptScript script;
        script.answer(vbYes).drive(pressSave).answerText(proposed).answer(vbYes);
        ASSERT_TRUE(ShowDocument(q));
        EXPECT_EQ(
            script.records().value(3).text,
            QStringLiteral("Файл ") + proposed + QStringLiteral(" уже существует. Заменить его?"));
        EXPECT_GT(QFileInfo(proposed).size(), 10);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(proposed).fileName()});
    }
    // The report cards have no workbook.
    {
        DocumentRequest cards = request(DocumentKind::ReportCards);
        cards.studentIds = {1};
        PromptScript script;
        script.answer(vbYes).drive([](QDialog* preview) {
            EXPECT_FALSE(preview->findChild<QAction*>(QStringLiteral("keyExtra")));
        });
        ASSERT_TRUE(ShowDocument(cards));
    }
}

TEST_F(DocumentsTest, AStatementOfOneSubjectNamesItInItsFileName) {
    const struct {
        DocumentRequest q;
        const char* name;
    } cases[] = {
        {request(DocumentKind::PosMonth, kMaths),
         "Ведомость посещаемости за месяц П-11 Сентябрь 2023 Математика"},
        {request(DocumentKind::PosMonth, kPhysics),
         "Ведомость посещаемости за месяц П-11 Сентябрь 2023 Физика"},
        {request(DocumentKind::PosMonth), "Ведомость посещаемости за месяц П-11 Сентябрь 2023"},
        {request(DocumentKind::UspMonth, kMaths),
         "Ведомость успеваемости за месяц П-11 Сентябрь 2023 Математика"},
        {request(DocumentKind::UspMonth, kPhysics),
         "Ведомость успеваемости за месяц П-11 Сентябрь 2023 Физика"},
        {request(DocumentKind::UspBySubject),
         "Ведомость успеваемости по предметам П-11 Сентябрь 2023"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentFileName(build(c.q)), QString::fromUtf8(c.name));
        // The PDF's save dialog proposes that name.
        PromptScript script;
        script.answer(vbNo).cancel();
        ASSERT_TRUE(ShowDocument(c.q));
        ASSERT_EQ(script.records().size(), 2);
        EXPECT_EQ(QFileInfo(script.records()[1].defaultText).fileName(),
                  QString::fromUtf8(c.name) + QStringLiteral(".pdf"));
    }
}

TEST_F(DocumentsTest, AFailedReadShowsTheErrorAndMakesNothing) {
    FakeShell shell;
    ScopedShell scoped(&shell);
    DocumentRequest cards = request(DocumentKind::ReportCards);
    cards.studentIds = {1, 2};
    for (const DocumentRequest& q :
         {request(DocumentKind::PosMonth), request(DocumentKind::UspMonth, kMaths),
          request(DocumentKind::UspBySubject), cards, request(DocumentKind::Truancy),
          request(DocumentKind::FinalReport), request(DocumentKind::Summary)}) {
        SCOPED_TRACE(int(q.kind));
        ArmStatementFault(0, 0);
        ASSERT_TRUE(BuildDocument(*gDatabase, q).ok());
        const quint64 statements = StatementsSinceArmed();
        DisarmStatementFault();
        const QString whole = DocumentHtml(BuildDocument(*gDatabase, q).document);
        // A failed read leaves nothing of the document; a read whose failure a shared
        // rule absorbs by its own default leaves the whole document.
        for (quint64 n = 1; n <= statements; ++n) {
            SCOPED_TRACE(n);
            ArmStatementFault(n, 10 /* SQLITE_IOERR */);
            const DocumentBuild b = BuildDocument(*gDatabase, q);
            DisarmStatementFault();
            if (b.ok()) {
                EXPECT_EQ(DocumentHtml(b.document), whole);
                continue;
            }
            EXPECT_TRUE(b.document.pages.isEmpty());
            EXPECT_TRUE(b.refusal.isEmpty());
        }
    }
    // Shown: one message, no preview and no file.
    PromptScript script;
    ArmStatementFault(2, 10);
    EXPECT_FALSE(ShowDocument(request(DocumentKind::FinalReport)));
    DisarmStatementFault();
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_TRUE(
        script.records()[0].text.startsWith(QStringLiteral("Произошла непредвиденная ошибка: ")))
        << script.records()[0].text.toStdString();
    EXPECT_EQ(script.records()[0].icon, vbCritical);
}

TEST(DocumentFileNames, RefusedCharactersAreReplaced) {
    Document doc;
    doc.title = QStringLiteral("Отчет по прогулам по преподавателям/группам");
    doc.groupName = QStringLiteral("П-11: \"А\"*?<>|\\");
    doc.periodText = QStringLiteral("Сентябрь 2023");
    EXPECT_EQ(DocumentFileName(doc),
              QStringLiteral("Отчет по прогулам по преподавателям_группам П-11_ _А_______ "
                             "Сентябрь 2023"));
    // The subject of a statement of one subject ends the name.
    doc.subjectName = QStringLiteral("Физика/Химия");
    EXPECT_EQ(DocumentFileName(doc),
              QStringLiteral("Отчет по прогулам по преподавателям_группам П-11_ _А_______ "
                             "Сентябрь 2023 Физика_Химия"));
    doc.subjectName.clear();
    doc.title = QStringLiteral("..");
    doc.groupName = QStringLiteral("../..");
    doc.periodText.clear();
    EXPECT_EQ(DocumentFileName(doc), QStringLiteral("_"));
}

// A name fits the 255 bytes of a file name with its extension: cut between two
// characters, by the bytes they take in the file system, never inside one.
TEST(DocumentFileNames, ALongNameIsCutByBytesBetweenCharacters) {
    const QString cyrillic = QString(200, QChar(0x0416));         // two bytes each
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x9A");  // four bytes, two units
    const struct {
        const char* name;
        QString title;
        QString expected;
    } cases[] = {
        {"Latin", QString(300, QLatin1Char('a')), QString(250, QLatin1Char('a'))},
        {"Cyrillic", cyrillic, QString(125, QChar(0x0416))},
        {"Cyrillic after one Latin letter", QLatin1Char('a') + cyrillic,
         QLatin1Char('a') + QString(124, QChar(0x0416))},
        {"a pair of surrogates at the cut", QString(248, QLatin1Char('a')) + emoji,
         QString(248, QLatin1Char('a'))},
        {"a pair of surrogates within", QString(246, QLatin1Char('a')) + emoji + "bb",
         QString(246, QLatin1Char('a')) + emoji},
        {"exactly 250 bytes", QString(125, QChar(0x0416)), QString(125, QChar(0x0416))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.title = c.title;
        const QString name = DocumentFileName(doc);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE((name + QStringLiteral(".xlsx")).toUtf8().size(), 255);
    }
}
