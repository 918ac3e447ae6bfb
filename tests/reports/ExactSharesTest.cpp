// Every share the program prints, on counts whose exact quotient lies on a half of its
// last decimal or a hair from one: the rating's five shares in the window's cells, its
// charts and its print, the summary, the final report and the grades statements, each
// in the PDF as its reader sees it and in the workbook read back; and the rating's places
// where two groups show the same share.
#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "db/Options.h"
#include "db/SharedState.h"
#include "import/SpreadsheetReader.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/DocumentBuilders.h"
#include "reports/DocumentFixture.h"
#include "reports/DocumentXlsx.h"
#include "reports/LView.h"
#include "reports/RatingPrint.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// A group of `whole` studying students of whom `part` have a 5 and the rest a 2 (as a
// lesson grade, the month's grade of October 2023 and the final grade), in a speciality
// of its own. Every share the program shows of it is part of whole: the good grades, the
// students on 4 and 5, the progress, and the attendance, each failing student missing the
// one lesson of October (2 hours, unexcused).
struct ShareCase {
    qint64 part;
    qint64 whole;
    const char* share;       // one decimal, halves to the even digit
    const char* average;     // (5 part + 2 (whole - part)) / whole, two decimals
    const char* perStudent;  // the hours missed per student, one decimal
    int charted;             // the share charted: a whole number, halves to the even one
    const char* speciality;
    const char* group;
};

const ShareCase kCases[] = {
    {23, 80, "28,8", "2,86", "1,4", 29, "Альфа", "АЛ-11"},  // 28.75 exactly
    {49, 80, "61,2", "3,84", "0,8", 61, "Бета", "БТ-11"},   // 61.25 exactly
    {3, 16, "18,8", "2,56", "1,6", 19, "Гамма", "ГМ-11"},   // 18.75
    {1, 8, "12,5", "2,38", "1,8", 12, "Дельта", "ДЛ-11"},   // 2.375, 1.75
    // 28.7493…: a hair below the half, never rounded twice (28.75, then 28.8).
    {577, 2007, "28,7", "2,86", "1,4", 29, "Эпсилон", "ЭП-11"},
    {1, 400, "0,2", "2,01", "2", 0, "Дзета", "ДЗ-11"},  // 0.25, 2.0075, 1.995
    // 54.5454…: a hair below 54.55, charted from the shown 54,5.
    {6, 11, "54,5", "3,64", "0,9", 54, "Эта", "ЭТ-11"},
};

// A group this large prints its documents on many pages: their test is a sweep.
constexpr qint64 kLargeGroup = 300;

// Groups of one speciality that show the same share two by two: 23 of 80 and 36 of 125
// are both 28,8; 49 of 80 and 153 of 250 both 61,2.
const QString kTies = QStringLiteral("Равенство");
struct Tie {
    qint64 part;
    qint64 whole;
    const char* group;
};
const Tie kTieGroups[] = {
    {23, 80, "РВ-1"}, {36, 125, "РВ-2"}, {49, 80, "РВ-3"}, {153, 250, "РВ-4"}};

const QDate kStudyStart(2023, 9, 1);
const QDate kStudyEnd(2024, 6, 30);
const QDate kLesson(2023, 10, 2);
constexpr int kOctober = 9;

void fillGroup(int speciality, int group, const QString& name, qint64 part, qint64 whole,
               qint64* student) {
    FillStatement(QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, NAIM) VALUES (?, ?, ?)"),
                  {group, speciality, name});
    FillStatement(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD, IDP) VALUES "
                                 "(?, 1, ?, 0, 1, 1)"),
                  {kLesson, group});
    const QVariantList counts{*student, whole, group, part};
    FillStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < ?2) INSERT INTO SPSTUD (ID, IDG, FAM, prikazOtch) "
                                 "SELECT ?1 + i, ?3, 'Студент ' || i, '' FROM n"),
                  counts);
    // A lesson grade, the month's grade and the final grade: 5 for the first `part`.
    FillStatement(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "?2), k(dat, it, tek) AS (VALUES ('2023-10-02', 0, -1), ('2023-10-31', 0, "
                       "0), ('2024-06-20', -1, 0)) INSERT INTO USP (ID, IDD, OC, DAT, it, TEK) "
                       "SELECT ?1 + i, 1, CASE WHEN i <= ?4 THEN 5 ELSE 2 END, k.dat, k.it, k.tek "
                       "FROM n, k"),
        counts);
    FillStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ?4 + 1 UNION ALL SELECT i + 1 "
                                 "FROM n WHERE i < ?2) INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) "
                                 "SELECT ?1 + i, 0, 2, '2023-10-02', 1, 1 FROM n"),
                  counts);
    *student += whole;
}

void fill() {
    Transaction tx(gDatabase.get());
    FillStatement(QStringLiteral("INSERT INTO RASP (DATR, DATN, DATK, MNJ) VALUES (?, ?, ?, 2)"),
                  {QDate(2023, 10, 15), kStudyStart, kStudyEnd});
    FillStatement(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Математика')"));
    FillStatement(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Петров П.П.')"));
    qint64 student = 0;
    int key = 0;
    for (const ShareCase& c : kCases) {
        ++key;
        FillStatement(QStringLiteral("INSERT INTO SPOTD (IDO, NAIM) VALUES (?, ?)"),
                      {key, QString::fromUtf8(c.speciality)});
        fillGroup(key, key, QString::fromUtf8(c.group), c.part, c.whole, &student);
    }
    const int ties = ++key;
    FillStatement(QStringLiteral("INSERT INTO SPOTD (IDO, NAIM) VALUES (?, ?)"), {ties, kTies});
    for (const Tie& t : kTieGroups)
        fillGroup(ties, ++key, QString::fromUtf8(t.group), t.part, t.whole, &student);
    ASSERT_TRUE(tx.commit());
}

QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The words after `first` on each printed line that begins with it.
QList<QStringList> linesOf(const QString& text, const QString& first) {
    QList<QStringList> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList words = wordsOf(line);
        if (words.value(0) == first) lines << words.mid(1);
    }
    return lines;
}

// The workbook of a document read back: per row, its cells' texts.
QList<QStringList> workbookRows(const DocumentRequest& q, const QString& name) {
    const DocumentBuild built = BuildDocument(*gDatabase, q);
    EXPECT_TRUE(built.ok()) << built.refusal.toStdString();
    const QString xlsx = TestFile(name + QStringLiteral(".xlsx"));
    QString error;
    EXPECT_TRUE(WriteDocumentXlsx(built.document, xlsx, &error)) << error.toStdString();
    TableGrid grid;
    ReadError readError;
    EXPECT_TRUE(ReadSpreadsheetFile(xlsx, &grid, &readError))
        << readError.description.toStdString();
    QList<QStringList> rows;
    for (const QList<GridCell>& row : grid.rows) {
        QStringList texts;
        for (const GridCell& cell : row) texts << cell.text.trimmed();
        rows << texts;
    }
    return rows;
}

// The cells that hold something after the one that reads `first`, on each row that
// holds it.
QList<QStringList> cellsAfter(const QList<QStringList>& rows, const QString& first) {
    QList<QStringList> found;
    for (const QStringList& row : rows) {
        const int at = int(row.indexOf(first));
        if (at < 0) continue;
        QStringList cells = row.mid(at + 1);
        cells.removeAll(QString());
        found << cells;
    }
    return found;
}

// The figures among words.
QStringList figuresOf(const QStringList& words) {
    static const QRegularExpression figure(QStringLiteral("^\\d+(,\\d+)?$"));
    QStringList figures;
    for (const QString& word : words)
        if (figure.match(word).hasMatch()) figures << word;
    return figures;
}

class ExactShares : public testing::Test {
protected:
    void SetUp() override {
        OpenFilledDatabase(QStringLiteral("exact-shares"), fill);
        ASSERT_TRUE(gDatabase);
        Options options = CurrentOptions();
        ASSERT_TRUE(LoadOptions(gDatabase.get(), options));
        ApplyOptions(options, true);
        gUseSchedule = true;
        gHoursPerLesson = 2;
        gAskWorkDate = false;
        gWorkDate = QDate(2023, 10, 15);
    }
    void TearDown() override {
        if (LView* w = FindRatingWindow())
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) frame->close();
        ProcessEvents();
        shell_.reset();
        CloseTestDatabase();
        ResetSharedState();
    }

    // The rating window over October 2023, monthly grades.
    LView* openRating() {
        SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"),
                    QStringLiteral("01.10.2023"));
        SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"),
                    QStringLiteral("01.11.2023"));
        SaveSetting(QStringLiteral("User"), QStringLiteral("optr"), QStringLiteral("0"));
        shell_ = std::make_unique<FakeShell>(FakeShellSetup{.install = true});
        shell_->showActive();
        LView* w = ShowRatingWindow();
        ProcessEvents();
        return w;
    }

    std::unique_ptr<FakeShell> shell_;
};

class GroupDocuments : public ExactShares, public testing::WithParamInterface<ShareCase> {};

std::vector<ShareCase> casesOf(bool large) {
    std::vector<ShareCase> cases;
    for (const ShareCase& c : kCases)
        if ((c.whole >= kLargeGroup) == large) cases.push_back(c);
    return cases;
}

std::string caseName(const testing::TestParamInfo<ShareCase>& info) {
    return std::to_string(info.param.part) + "of" + std::to_string(info.param.whole);
}

// The share columns of the rating and the place columns ranked by them.
constexpr int kShareColumns[] = {8, 11, 13, 21, 22};
constexpr int kPlaceColumns[] = {9, 12, 14, 23, 25};

QTreeWidgetItem* rowNamed(const QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == name) return list->topLevelItem(i);
    return nullptr;
}

void clickRow(QTreeWidget* list, QTreeWidgetItem* item) {
    const QRect rect = list->visualItemRect(item);
    const QPoint at(list->header()->sectionViewportPosition(1) + 5, rect.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

// A click on a column's header, scrolled into sight first.
void clickHeader(QTreeWidget* list, int column) {
    QHeaderView* header = list->header();
    list->scrollTo(list->model()->index(0, column));
    ProcessEvents();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The value charted for the row named `name`.
double chartedValue(const QChartView* view, const QTreeWidget* list, const QString& name) {
    const auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    if (!series || !series->barSets().value(0)) return -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == name) return series->barSets().value(0)->at(i);
    return -1;
}

// The boxes of the name and of the shares with their places.
QList<bool> shareBoxes() {
    QList<bool> marks(kRatingPrintColumns, false);
    marks[0] = true;
    for (int c : kShareColumns) marks[c - 1] = true;
    for (int c : kPlaceColumns) marks[c - 1] = true;
    return marks;
}

QString printedRating(const QString& name) {
    const QString pdf = TestFile(name + QStringLiteral(".pdf"));
    PromptScript script;
    script.answer(vbNo).answerText(pdf);
    EXPECT_TRUE(PrintRating(shareBoxes(), nullptr));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

DocumentRequest request(DocumentKind kind, int group) {
    DocumentRequest q;
    q.kind = kind;
    q.groupId = group;
    q.month = kOctober;
    q.year = 2023;
    q.subjectId = 1;
    q.periodStart = kStudyStart;
    q.periodEnd = kStudyEnd;
    return q;
}

}  // namespace

// The summary of October: the line of every case's speciality and of its group, printed
// and in the workbook.
TEST_F(ExactShares, TheSummaryPrintsTheExactQuotientRounded) {
    DocumentRequest summary = request(DocumentKind::Summary, -1);
    summary.periodStart = QDate(2023, 10, 1);
    summary.periodEnd = QDate(2023, 10, 31);
    const QString printed = PrintedDocumentText(summary);
    const QList<QStringList> saved = workbookRows(summary, QStringLiteral("сводный"));
    for (const ShareCase& c : kCases) {
        SCOPED_TRACE(c.group);
        // Students, hours, hours per student, average, progress, quality.
        const QStringList line{QString::number(c.whole),
                               QString::number(2 * (c.whole - c.part)),
                               c.perStudent,
                               c.average,
                               c.share,
                               c.share};
        for (const char* name : {c.speciality, c.group}) {
            EXPECT_EQ(linesOf(printed, name), QList<QStringList>{line}) << name;
            EXPECT_EQ(cellsAfter(saved, name), QList<QStringList>{line}) << name;
        }
    }
}

// The final report and both grades statements of the case's group, printed and saved as a
// workbook.
TEST_P(GroupDocuments, PrintAndSaveTheExactQuotientRounded) {
    const ShareCase& c = GetParam();
    const int group = int(Number(QStringLiteral("SELECT IDG FROM SPGRUP WHERE NAIM = ?"),
                                 {QString::fromUtf8(c.group)}));
    ASSERT_GT(group, 0);
    const QString hours = QString::number(2 * (c.whole - c.part));

    // The final report: its total line and the shares under it.
    const DocumentRequest final = request(DocumentKind::FinalReport, group);
    const QString finalText = PrintedDocumentText(final);
    const QList<QStringList> finalCells = workbookRows(final, QStringLiteral("итоговый"));
    const QStringList totals{hours, hours, c.average, c.average};
    EXPECT_EQ(linesOf(finalText, QStringLiteral("Итого")), QList<QStringList>{totals});
    EXPECT_EQ(cellsAfter(finalCells, QStringLiteral("Итого")), QList<QStringList>{totals});
    for (const char* share : {"Успеваемость:", "Качество:"}) {
        EXPECT_EQ(linesOf(finalText, share), (QList<QStringList>{{c.share, "%"}})) << share;
        bool saved = false;
        for (const QStringList& row : finalCells)
            saved = saved || row.contains(QString::fromUtf8(share) + ' ' + c.share + " %");
        EXPECT_TRUE(saved) << share;
    }

    // The statements of October: the group's average, over the subjects and of the one
    // subject's lesson grades.
    const DocumentRequest bySubject = request(DocumentKind::UspBySubject, group);
    const QStringList subjectTotals{c.average, c.average, QString::number(c.whole - c.part)};
    EXPECT_EQ(
        figuresOf(linesOf(PrintedDocumentText(bySubject), QStringLiteral("Средний")).value(0)),
        subjectTotals);
    EXPECT_EQ(cellsAfter(workbookRows(bySubject, QStringLiteral("по предметам")),
                         QStringLiteral("Средний балл группы")),
              QList<QStringList>{subjectTotals});
    const DocumentRequest month = request(DocumentKind::UspMonth, group);
    EXPECT_EQ(figuresOf(linesOf(PrintedDocumentText(month), QStringLiteral("Средний")).value(0)),
              QStringList{c.average});
    EXPECT_EQ(cellsAfter(workbookRows(month, QStringLiteral("за месяц")),
                         QStringLiteral("Средний балл группы")),
              QList<QStringList>{{c.average}});
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupDocuments, testing::ValuesIn(casesOf(false)), caseName);
INSTANTIATE_TEST_SUITE_P(LargeGroupSweep, GroupDocuments, testing::ValuesIn(casesOf(true)),
                         caseName);

// The rating of October: the five shares of every case in the window's cells of both
// lists and in the printed rating, each share charted as its whole number.
TEST_F(ExactShares, TheRatingShowsPrintsAndChartsTheExactQuotientRounded) {
    LView* w = openRating();
    ASSERT_TRUE(w);
    for (const ShareCase& c : kCases) {
        SCOPED_TRACE(c.group);
        QTreeWidgetItem* speciality = rowNamed(w->Lv1, QString::fromUtf8(c.speciality));
        ASSERT_TRUE(speciality);
        clickRow(w->Lv1, speciality);
        QTreeWidgetItem* group = rowNamed(w->LV2, QString::fromUtf8(c.group));
        ASSERT_TRUE(group);
        for (int column : kShareColumns) {
            EXPECT_EQ(speciality->text(column), QString::fromUtf8(c.share)) << column;
            EXPECT_EQ(group->text(column), QString::fromUtf8(c.share)) << column;
        }
        // Printed: the name, then each share with its place, the sum of places and the final
        // place.
        const QString text = printedRating(QStringLiteral("рейтинг %1").arg(c.group));
        for (const char* name : {c.speciality, c.group}) {
            const QList<QStringList> lines = linesOf(text, QString::fromUtf8(name));
            ASSERT_EQ(lines.size(), 1) << name << text.toStdString();
            QStringList shares;
            for (int i : {0, 2, 4, 6, 7}) shares << lines[0].value(i);
            EXPECT_EQ(shares, QStringList(5, c.share)) << name;
        }
    }
    for (int column : kShareColumns) {
        clickHeader(w->Lv1, column);
        ASSERT_EQ(w->MSChart2->chart()->title(), w->Lv1->headerItem()->text(column));
        for (const ShareCase& c : kCases)
            EXPECT_EQ(chartedValue(w->MSChart2, w->Lv1, QString::fromUtf8(c.speciality)), c.charted)
                << column << ' ' << c.speciality;
    }
}

// Two groups that show the same share share its place, and so do their sums; the
// specialities rank by whole numbers (28,8 and 28,7 are both 29, 54,5 is 54).
TEST_F(ExactShares, PlacesFollowTheSharesShown) {
    LView* w = openRating();
    ASSERT_TRUE(w);
    QStringList specialityPlaces;
    for (int i = 0; i < w->Lv1->topLevelItemCount(); ++i) {
        QStringList places;
        for (int column : kPlaceColumns) places << w->Lv1->topLevelItem(i)->text(column);
        specialityPlaces << w->Lv1->topLevelItem(i)->text(1) + ": " + places.join(' ');
    }
    EXPECT_EQ(specialityPlaces,
              (QStringList{"Альфа: 4 4 4 4 4", "Бета: 1 1 1 1 1", "Гамма: 6 6 6 6 6",
                           "Дельта: 7 7 7 7 7", "Эпсилон: 4 4 4 4 4", "Дзета: 8 8 8 8 8",
                           "Эта: 2 2 2 2 2", "Равенство: 3 3 3 3 3"}));

    QTreeWidgetItem* ties = rowNamed(w->Lv1, kTies);
    ASSERT_TRUE(ties);
    clickRow(w->Lv1, ties);
    QStringList groupPlaces;
    for (int i = 0; i < w->LV2->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column : {8, 9, 11, 12, 13, 14, 21, 22, 23, 24, 25})
            cells << w->LV2->topLevelItem(i)->text(column);
        groupPlaces << w->LV2->topLevelItem(i)->text(1) + ": " + cells.join(' ');
    }
    EXPECT_EQ(groupPlaces, (QStringList{"РВ-1: 28,8 3 28,8 3 28,8 3 28,8 28,8 3 12 3",
                                        "РВ-2: 28,8 3 28,8 3 28,8 3 28,8 28,8 3 12 3",
                                        "РВ-3: 61,2 1 61,2 1 61,2 1 61,2 61,2 1 4 1",
                                        "РВ-4: 61,2 1 61,2 1 61,2 1 61,2 61,2 1 4 1"}));
}
