// The printed rating read back from its PDF as its reader sees it (`pdftotext -layout`),
// for the boxes a user ticks most ("Группа" to "Успеваемость общая", all 25, all but
// "Группа") on the sample database and on the benchmarks' college: every word of a
// caption and of a name whole, every figure whole, the smaller font taken before the
// table is split into parts, and a name of one endless word splitting it no more than
// a long one.
#include <gtest/gtest.h>

#include <QHash>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeWidget>
#include <memory>

#include "CollegeDb.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/DocumentLayout.h"
#include "reports/LView.h"
#include "reports/RatingPrint.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

struct BoxSet {
    const char* what;
    QList<bool> marks;
};

// Boxes `from` to `to` ticked, or all but `except`.
QList<bool> boxes(int from, int to, int except = -1) {
    QList<bool> marks(kRatingPrintColumns, false);
    for (int k = from; k <= to; ++k) marks[k] = k != except;
    return marks;
}

const QList<BoxSet>& boxSets() {
    static const QList<BoxSet> sets = {
        {"boxes 0-12", boxes(0, 12)},
        {"all 25", boxes(0, 24)},
        {"all 25 but \"Группа\"", boxes(0, 24, 0)},
    };
    return sets;
}

QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The pieces of a word: its figures and what stands between them ("П-11" is "П-" and
// "11"). pdftotext joins the short words of a caption at times ("4и5" for "4 и 5"); the
// texts printed and the texts expected are taken apart alike.
QStringList piecesOf(const QString& word) {
    static const QRegularExpression piece(QStringLiteral("\\d+(?:,\\d+)?|\\D+"));
    QStringList pieces;
    for (auto it = piece.globalMatch(word); it.hasNext();) pieces << it.next().captured();
    return pieces;
}

bool isFigure(const QString& word) {
    static const QRegularExpression figure(QStringLiteral("^\\d+(,\\d+)?$"));
    return figure.match(word).hasMatch();
}

// The rating as it went to paper: what the window showed, how the layout placed it, and
// the PDF read back.
struct PrintedRating {
    RatingPrintData data;
    DocumentLayout layout;
    QStringList pages;  // pdftotext's pages, the empty last one dropped
};

// The open rating window printed with `marks` into `pdf` through the print command's own
// road: "Нет" to the preview, then the file's name.
PrintedRating printRating(const QList<bool>& marks, const QString& pdf) {
    PrintedRating printed;
    const LView* window = FindRatingWindow();
    EXPECT_TRUE(window);
    if (!window) return printed;
    printed.data = RatingPrintDataOf(window);
    printed.layout = RatingPrintLayout(printed.data, marks, PrinterPaper());
    PromptScript script;
    script.answer(vbNo).answerText(pdf);
    EXPECT_TRUE(PrintRating(marks, nullptr));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    printed.pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!printed.pages.isEmpty() && printed.pages.last().trimmed().isEmpty())
        printed.pages.removeLast();
    EXPECT_FALSE(printed.pages.isEmpty()) << pdf.toStdString();
    return printed;
}

int partsOf(const PrintedRating& printed) {
    int parts = 0;
    for (const QList<TablePart>& table : printed.layout.tables)
        parts = std::max(parts, int(table.size()));
    return parts;
}

// What a reader must find whole in the printed rating, against what it holds: each word
// of the captions and names of the columns of every part (a name as often as the parts
// repeat it; a word wider than the layout keeps whole at its smallest size excepted), at
// least as often as they stand there (a table running onto the next page repeats its
// captions there), and the figures of the rows, the headings and the page numbers exactly
// as often (the figures of the captions, "5" to "2", at least as often).
void expectReadable(const PrintedRating& printed, const QList<bool>& marks) {
    ASSERT_EQ(printed.layout.tables.size(), 2);
    const DocumentPaper paper = PrinterPaper();
    const double smallest = std::end(kDocumentPointSizes)[-1];
    const double longest =
        paper.measure(QString(kLettersOfLongestWord, QChar(0x043E)), smallest, false);
    QList<int> columns;  // the rating's columns printed, in order
    for (int k = 0; k < kRatingPrintColumns; ++k)
        if (marks[k]) columns << k + 1;

    QHash<QString, int> words;           // at least so often
    QHash<QString, int> figures;         // exactly so often
    QHash<QString, int> captionFigures;  // at least so often besides
    const auto add = [&](const QString& text, bool caption) {
        for (const QString& word : wordsOf(text)) {
            if (paper.measure(word, smallest, caption) > longest) continue;
            for (const QString& piece : piecesOf(word)) {
                if (!isFigure(piece))
                    ++words[piece];
                else if (caption)
                    ++captionFigures[piece];
                else
                    ++figures[piece];
            }
        }
    };
    for (const QString& text : {printed.data.title, printed.data.subtitle,
                                printed.data.specialities.heading, printed.data.groups.heading})
        add(text, false);
    for (int t = 0; t < 2; ++t) {
        const RatingPrintTable& table = t == 0 ? printed.data.specialities : printed.data.groups;
        SCOPED_TRACE(table.heading.toStdString());
        const QList<TablePart>& parts = printed.layout.tables[t];
        ASSERT_FALSE(parts.isEmpty());
        // Every marked column on one part, in order; only the name repeats, first on each.
        QList<int> shown;
        for (const TablePart& part : parts) {
            for (int i = 0; i < part.columns.size(); ++i) {
                const int column = columns.value(part.columns[i]);
                if (column == 1)
                    EXPECT_EQ(i, 0);
                else
                    shown << column;
            }
            if (marks[0]) {
                EXPECT_EQ(columns.value(part.columns.value(0)), 1);
            }
        }
        QList<int> figureColumns = columns;
        figureColumns.removeAll(1);
        EXPECT_EQ(shown, figureColumns);
        for (const TablePart& part : parts) {
            for (int i : part.columns) {
                const int column = columns.value(i);
                add(table.captions.value(column), true);
                for (const QStringList& row : table.rows) {
                    if (column != 1) {
                        EXPECT_TRUE(isFigure(row.value(column))) << row.value(column).toStdString();
                    }
                    add(row.value(column), false);
                }
            }
        }
    }
    for (int page = 1; page <= printed.pages.size(); ++page) ++figures[QString::number(page)];

    QHash<QString, int> found;
    for (const QString& word : wordsOf(printed.pages.join(QLatin1Char('\n'))))
        for (const QString& piece : piecesOf(word)) ++found[piece];
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        EXPECT_GE(found.value(it.key()), it.value()) << it.key().toStdString();
    for (auto it = captionFigures.cbegin(); it != captionFigures.cend(); ++it)
        EXPECT_GE(found.value(it.key()), figures.value(it.key()) + it.value())
            << it.key().toStdString();
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (isFigure(it.key()) && !captionFigures.contains(it.key())) {
            EXPECT_EQ(it.value(), figures.value(it.key())) << it.key().toStdString();
        }
    }
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        EXPECT_GE(found.value(it.key()), it.value()) << it.key().toStdString();

    // A table split into parts only at the smallest size.
    if (partsOf(printed) > 1) {
        EXPECT_EQ(printed.layout.pointSize, smallest);
    }
    EXPECT_TRUE(printed.layout.landscape);
}

// The rating window over a period, monthly grades, in a fake main window.
class RatingPrintWords : public testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        gAskWorkDate = false;
    }
    void TearDown() override {
        closeRating();
        shell_.reset();
        CloseTestDatabase();
        ResetSharedState();
    }

    // Opens the rating window on the database's study period.
    LView* openRating() {
        QDate start;
        QDate end;
        EXPECT_TRUE(ReadStudyPeriod(gDatabase.get(), start, end));
        gWorkDate = start;
        SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"),
                    start.toString(QStringLiteral("dd.MM.yyyy")));
        SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"),
                    end.toString(QStringLiteral("dd.MM.yyyy")));
        SaveSetting(QStringLiteral("User"), QStringLiteral("optr"), QStringLiteral("0"));
        if (!shell_) shell_ = std::make_unique<FakeShell>(FakeShellSetup{.install = true});
        return ShowRatingWindow();
    }
    void closeRating() {
        if (LView* w = FindRatingWindow())
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) frame->close();
        ProcessEvents();
    }

    // Every box set printed and read back.
    void printEveryBoxSet(const QString& name) {
        ASSERT_TRUE(openRating());
        ASSERT_GT(FindRatingWindow()->Lv1->topLevelItemCount(), 0);
        ASSERT_GT(FindRatingWindow()->LV2->topLevelItemCount(), 0);
        int made = 0;
        for (const BoxSet& set : boxSets()) {
            SCOPED_TRACE(set.what);
            const PrintedRating printed =
                printRating(set.marks, TestFile(QStringLiteral("%1-%2.pdf").arg(name).arg(++made)));
            expectReadable(printed, set.marks);
        }
        closeRating();
    }

    std::unique_ptr<FakeShell> shell_;
};

}  // namespace

TEST_F(RatingPrintWords, TheSampleKeepsEveryWordAndFigureWhole) {
    OpenSampleDatabase();
    printEveryBoxSet(QStringLiteral("sample"));
}

// A speciality named by one word of 60 letters, then of 150: each breaks only where it
// is wider than the layout keeps a word whole, and the longer one splits the table into
// no more parts than the shorter.
TEST_F(RatingPrintWords, AnEndlessNameSplitsTheTableNoMoreThanALongOne) {
    OpenSampleDatabase();
    const qint64 first = Number(QStringLiteral("SELECT min(IDO) FROM SPOTD"));
    QList<int> parts;
    for (int letters : {60, 150}) {
        SCOPED_TRACE(letters);
        Exec(QStringLiteral("UPDATE SPOTD SET NAIM = ? WHERE IDO = ?"),
             {QString(letters, QChar(0x0416)), first});
        closeRating();
        ASSERT_TRUE(openRating());
        const PrintedRating printed =
            printRating(boxes(0, 24), TestFile(QStringLiteral("endless-%1.pdf").arg(letters)));
        expectReadable(printed, boxes(0, 24));
        parts << partsOf(printed);
    }
    EXPECT_LE(parts[1], parts[0]);
}

// The benchmarks' college (80 groups, three study years) over its study period: the
// widest figures a college prints. The college is generated on first use, a minute or
// more under the sanitizers.
using RatingPrintSweep = RatingPrintWords;

TEST_F(RatingPrintSweep, TheGeneratedCollegeKeepsEveryWordAndFigureWhole) {
    CollegeDatabase college(1);
    ASSERT_TRUE(college.ok());
    printEveryBoxSet(QStringLiteral("college"));
}
