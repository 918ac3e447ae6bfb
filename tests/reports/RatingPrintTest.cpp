// The choice of rating columns to print and the printed rating.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/DocumentLayout.h"
#include "reports/LView.h"
#include "reports/RatingFixture.h"
#include "reports/RatingPrint.h"
#include "reports/frmPrintGraf.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// SetUp opens the rating through the "mnuototd" command and keeps its LView in rating_, which
// stays null if no rating window is found. choose() then raises the print choice over it.
class RatingPrintTest : public RatingMainWindowTest {
protected:
    void SetUp() override {
        RatingMainWindowTest::SetUp();
        // Events are processed so that the rating window exists before FindRatingWindow looks for
        // it.
        main_->commandAction(QStringLiteral("mnuototd"))->trigger();
        ProcessEvents();
        rating_ = FindRatingWindow();
    }
    void TearDown() override {
        // The opener is reset because HelpOpensTheManual installs a lambda that refers to a local
        // of that test, and that lambda must not outlive it.
        SetUserManualOpener(nullptr);
        RatingMainWindowTest::TearDown();
    }

    // The print command with the rating window active.
    frmPrintGraf* choose() {
        // The rating's subwindow is made active so the print command applies to it. With rating_
        // cleared, the command fires over whatever window is active.
        if (rating_)
            main_->mdiArea()->setActiveSubWindow(
                qobject_cast<QMdiSubWindow*>(rating_->parentWidget()));
        main_->commandAction(QStringLiteral("mnuprint"))->trigger();
        ProcessEvents();
        // Returns null when no choice window exists, which the tests use to see that the choice
        // was unloaded.
        return FindPrintGraf();
    }
    static QList<bool> marks(const frmPrintGraf* d) { return d->marks(); }

    // Records the prompts shown during a test and supplies their scripted answers; an empty record
    // list means no prompt appeared.
    PromptScript script_;
    LView* rating_ = nullptr;
};

// Builds one flag per printable column, kRatingPrintColumns of them. Box k stands for table column
// k + 1.
QList<bool> all(bool value) { return QList<bool>(kRatingPrintColumns, value); }

// -layout keeps each printed row's cells on one text line. Output goes to stdout. A run that fails
// to start or takes more than 20 s yields an empty string.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(RatingPrintTest, TheChoiceOpensWithEveryBoxMarked) {
    frmPrintGraf* d = choose();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Frame1->title(), QStringLiteral("Выберите графы для печати"));
    QStringList captions;
    for (const QCheckBox* box : d->Check1) captions << box->text();
    EXPECT_EQ(captions, (QStringList{"Группа",
                                     "Человек в группе",
                                     "Количество оценок",
                                     "5",
                                     "4",
                                     "3",
                                     "2",
                                     "% повышенных оценок",
                                     "Место",
                                     "Учащихся на 4 и 5",
                                     "Качественная успеваемость",
                                     "Место",
                                     "Успеваемость общая",
                                     "Место",
                                     "Количество не успевающих",
                                     "Выдано учебных часов",
                                     "Человеко/часов",
                                     "Пропуски учебных часов",
                                     "По уваж. причинам",
                                     "По не уваж. причинам",
                                     "Посещаемость",
                                     "С учетом уваж. причин",
                                     "Место",
                                     "Баллов по местам",
                                     "Место по уч. заведению"}));
    // A new choice has every box marked and the focus on the first box.
    EXPECT_EQ(marks(d), all(true));
    EXPECT_EQ(QApplication::focusWidget(), d->Check1[0]);
    // Two columns of boxes, 0..12 on the left.
    EXPECT_EQ(d->Check1[12]->x(), d->Check1[0]->x());
    EXPECT_GT(d->Check1[13]->x(), d->Check1[0]->x());
    EXPECT_EQ(d->Check1[13]->y(), d->Check1[0]->y());
    EXPECT_EQ(d->Отметить[0]->text(), QStringLiteral("--"));
    EXPECT_EQ(d->Отметить[1]->toolTip(), QStringLiteral("Отметить все"));
    // Command1 is the default button, which is why Enter on a box prints in
    // NothingMarkedIsRefusedAndTheChoiceStays.
    EXPECT_TRUE(d->Command1->isDefault());

    // "--" clears, "+" marks again.
    QTest::mouseClick(d->Отметить[0], Qt::LeftButton);
    EXPECT_EQ(marks(d), all(false));
    QTest::mouseClick(d->Отметить[1], Qt::LeftButton);
    EXPECT_EQ(marks(d), all(true));

    // A second print command shows the same choice.
    EXPECT_EQ(choose(), d);
}

// Esc on a box only hides the choice's frame, so the dialog and its marks survive. "Отмена"
// (Command2) unloads the dialog.
TEST_F(RatingPrintTest, EscOnABoxHidesAndKeepsTheMarks) {
    frmPrintGraf* d = choose();
    QTest::mouseClick(d->Отметить[0], Qt::LeftButton);
    d->Check1[3]->setChecked(true);
    // Esc on a button does nothing.
    d->Command2->setFocus();
    // With the focus on a button, Esc leaves the dialog visible.
    QTest::keyClick(d->Command2, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    d->Check1[0]->setFocus();
    QTest::keyClick(d->Check1[0], Qt::Key_Escape);
    // The parent is the subwindow frame; it is hidden, not closed.
    EXPECT_FALSE(d->parentWidget()->isVisible());
    frmPrintGraf* again = choose();
    EXPECT_EQ(again, d);
    EXPECT_TRUE(again->parentWidget()->isVisible());
    QList<bool> expected = all(false);
    expected[3] = true;
    EXPECT_EQ(marks(again), expected);

    // "Отмена" unloads it: the next choice has every box marked.
    QTest::mouseClick(again->Command2, Qt::LeftButton);
    // Events are processed so the unloaded dialog is really gone before FindPrintGraf looks for
    // it.
    ProcessEvents();
    EXPECT_FALSE(FindPrintGraf());
    EXPECT_EQ(marks(choose()), all(true));
    // Neither Esc nor "Отмена" raised a prompt.
    EXPECT_TRUE(script_.records().isEmpty());
}

TEST_F(RatingPrintTest, NothingMarkedIsRefusedAndTheChoiceStays) {
    frmPrintGraf* d = choose();
    QTest::mouseClick(d->Отметить[0], Qt::LeftButton);
    // Enter on a box presses "Печать".
    d->Check1[5]->setFocus();
    // Enter here prints with nothing marked, which is refused with one exclamation prompt while
    // the dialog stays open.
    QTest::keyClick(d->Check1[5], Qt::Key_Return);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, QStringLiteral("Не выбрано ни одной графы"));
    EXPECT_EQ(script_.records()[0].icon, vbExclamation);
    ProcessEvents();
    EXPECT_EQ(FindPrintGraf(), d);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(RatingPrintTest, TheRatingWindowClosedIsRefused) {
    frmPrintGraf* d = choose();
    // The rating window is closed while the choice is open. rating_ is cleared afterwards so that
    // choose() and later steps no longer use the closed window.
    qobject_cast<QMdiSubWindow*>(rating_->parentWidget())->close();
    ProcessEvents();
    rating_ = nullptr;
    QTest::mouseClick(d->Command1, Qt::LeftButton);
    EXPECT_EQ(script_.texts(),
              (QStringList{"Окно рейтинга закрыто: откройте его и повторите печать."}));
}

TEST_F(RatingPrintTest, HelpOpensTheManual) {
    int opened = 0;
    // The opener counts its calls, so exactly one press of Command3 must give 1.
    SetUserManualOpener([&opened] { ++opened; });
    frmPrintGraf* d = choose();
    // Opened now that an opener is installed.
    QTest::mouseClick(d->Command3, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST_F(RatingPrintTest, TwoMarkedColumnsArePrintedToPdf) {
    frmPrintGraf* d = choose();
    QTest::mouseClick(d->Отметить[0], Qt::LeftButton);
    // Box 7 stands for column 8 and box 16 for column 17.
    d->Check1[7]->setChecked(true);   // "% повышенных оценок"
    d->Check1[16]->setChecked(true);  // "Человеко/часов"
    const QString path = TestFile(QStringLiteral("рейтинг.pdf"));
    // The first prompt is answered No and the save dialog that follows gets the path, which
    // accounts for the two records checked next.
    script_.answer(vbNo).answerText(path);
    QTest::mouseClick(d->Command1, Qt::LeftButton);
    ProcessEvents();
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].kind, PromptKind::SaveFile);
    ASSERT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_EQ(main_->statusText(), QStringLiteral("Печатная форма сохранена: ") + path);
    // Printed, the choice is unloaded.
    EXPECT_FALSE(FindPrintGraf());

    // The checks on the file and the status text above run even where pdftotext is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString text = pdfText(path);
    // These are the two captions and their cells. For "Программирование" the values are 77,8 and
    // 98, the man-hours 26×3 + 10×2. For П-11 they are 66,7 and 78, and for П-21 they are 100 and
    // 20.
    for (const char* shown : {"Рейтинг специальностей и групп", "Период с 01.09.2023 по 01.10.2023",
                              "Оценки за месяц", "% повышенных оценок", "Человеко/часов", "77,8",
                              "98", "66,7", "78", "100", "20", "Группы специальности"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // No other column: neither captions nor the names and counts.
    for (const char* hidden : {"Специальность", "Группа ", "Количество", "Место", "Учащихся",
                               "успеваемость", "Успеваемост", "Выдано", "Пропуски", "причин",
                               "Посещаем", "Баллов", "Экономика", "П-11", "87,8", "91,8", "60"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
}

namespace {

// This name is long enough that it has to wrap between its words in the name column.
const QString kLongSpeciality = QStringLiteral("Программирование в компьютерных системах");

// Splits on any run of whitespace and drops empty pieces, so blank lines and indentation give no
// words.
QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The rating of a large college over a study year: the widest figures it prints (hours
// and man-hours in the hundred thousands), names of every length.
RatingPrintData collegeRating() {
    // These 24 figures fill columns 2..25 of every row. They include the widest the rating prints,
    // such as 864000 man-hours.
    const QStringList figures = {"12",    "23456", "8123", "9012",   "5321",   "1000",
                                 "73,2",  "1",     "123",  "40,7",   "2",      "66,3",
                                 "1",     "181",   "2880", "864000", "123456", "45678",
                                 "77778", "85,7",  "91",   "1",      "15",     "1"};
    RatingPrintData data;
    data.title = QStringLiteral("Рейтинг специальностей и групп");
    data.subtitle = QStringLiteral("Период с 01.09.2023 по 01.07.2024. Оценки за месяц.");
    data.specialities.heading = QStringLiteral("Специальности");
    data.specialities.captions = SpecialityColumnCaptions();
    const QStringList specialities = {
        kLongSpeciality,
        "Техническая эксплуатация и обслуживание электрического и электромеханического "
        "оборудования (по отраслям)",
        "Право"};
    // Each speciality row repeats its index after the figures as column 26, which no mark reaches
    // because box k prints column k + 1 and k goes only to 24.
    for (int i = 0; i < specialities.size(); ++i)
        data.specialities.rows << QStringList{QString::number(i + 1), specialities[i]} + figures +
                                      QStringList{QString::number(i + 1)};
    data.groups.heading = QStringLiteral("Группы специальности: ") + kLongSpeciality;
    data.groups.captions = GroupColumnCaptions();
    for (const char* group : {"ПКС-11", "ПКС-21 (бюджет)", "ПКС-31 (внебюджет)"})
        data.groups.rows << QStringList{"1", QString::fromUtf8(group)} + figures;
    return data;
}

// Marks box 0 and box 24, which stand for column 1 (the name) and column 25 (the final place).
QList<bool> nameAndPlace() {
    QList<bool> marks = all(false);
    marks[0] = true;
    marks[24] = true;
    return marks;
}

}  // namespace

// The printed rating on A4 landscape: the name column as wide as the longest word of its
// names (which wrap between words only), every figure on one line in its column, every
// word of a caption whole in it; a table too wide for that at the smallest size goes in
// parts, each beginning with the names.
TEST(RatingPrintForm, NamesKeepTheirWordsAndTheFiguresTheirLine) {
    // The expected numbers of parts assume the default printer paper is A4, whose measures
    // PrinterPaper supplies.
    ASSERT_EQ(QPrinter(QPrinter::HighResolution).pageLayout().pageSize().id(), QPageSize::A4);
    const DocumentPaper paper = PrinterPaper();
    const RatingPrintData data = collegeRating();
    struct Case {
        const char* what;
        QList<bool> marks;
        int parts;
    };
    // Every column needs two parts per table, while the name and the place fit in one.
    const Case cases[] = {{"every column", all(true), 2},
                          {"the name and the place", nameAndPlace(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentLayout layout = RatingPrintLayout(data, c.marks, paper);
        EXPECT_TRUE(layout.landscape);
        EXPECT_EQ(layout.textWidth, paper.landscapeWidth);
        if (c.parts > 1) {
            // A table is split only at the smallest point size, the last entry of
            // kDocumentPointSizes.
            EXPECT_EQ(layout.pointSize, std::end(kDocumentPointSizes)[-1]);
        }
        ASSERT_EQ(layout.tables.size(), 2);
        QList<int> columns;
        // Position p of a part refers to table column columns[p]; nameAndPlace, for example, gives
        // {1, 25}.
        for (int k = 0; k < kRatingPrintColumns; ++k)
            if (c.marks[k]) columns << k + 1;
        for (int t = 0; t < 2; ++t) {
            const RatingPrintTable& table = t == 0 ? data.specialities : data.groups;
            SCOPED_TRACE(table.heading.toStdString());
            ASSERT_EQ(layout.tables[t].size(), c.parts);
            QList<int> shown;
            for (const TablePart& part : layout.tables[t]) {
                // Every part begins with position 0, the name. shown takes the first part whole
                // and drops the repeated name from later parts, so it must list each position
                // once, in order.
                ASSERT_EQ(part.columns.value(0), 0);
                shown += part.columns.mid(shown.isEmpty() ? 0 : 1);
                // The part's widths plus kTableFrame must fill the text width to within 0.01.
                double sum = kTableFrame;
                for (double w : part.widths) sum += w;
                EXPECT_NEAR(sum, layout.textWidth, 0.01);
                for (int i = 0; i < part.columns.size(); ++i) {
                    const int column = columns[part.columns[i]];
                    // Each caption word must fit the cell's room, measured with the last argument
                    // true. Cells are measured with it false: a name word by word, a figure as one
                    // string.
                    const double room = part.widths[i] - kCellFrame;
                    for (const QString& word : wordsOf(table.captions[column]))
                        EXPECT_GE(room + 1e-9, paper.measure(word, layout.pointSize, true))
                            << word.toStdString();
                    for (const QStringList& row : table.rows) {
                        const QString& text = row[column];
                        // A name wraps between its words; a figure does not wrap.
                        for (const QString& word : column == 1 ? wordsOf(text) : QStringList{text})
                            EXPECT_GE(room + 1e-9, paper.measure(word, layout.pointSize, false))
                                << word.toStdString();
                    }
                    // Only the name column may wrap.
                    EXPECT_EQ(part.wraps[i], column == 1);
                }
            }
            QList<int> every;
            for (int i = 0; i < columns.size(); ++i) every << i;
            EXPECT_EQ(shown, every);
        }
    }
}

// Each cell is tagged with its column, "s<n>" for specialities and "<g<n>>" for groups, so any
// printed cell shows which column it came from. "<g1>" can reach the plain text only if
// RatingPrintHtml escapes the cell text.
TEST(RatingPrintForm, OnlyTheMarkedColumnsOfBothTables) {
    RatingPrintData data;
    data.title = QStringLiteral("Рейтинг");
    data.subtitle = QStringLiteral("Период");
    data.specialities.heading = QStringLiteral("Специальности");
    data.specialities.captions = SpecialityColumnCaptions();
    QStringList row(kSpecialityColumnCount);
    for (int c = 0; c < row.size(); ++c) row[c] = QStringLiteral("s%1").arg(c);
    data.specialities.rows << row;
    data.groups.heading = QStringLiteral("Группы");
    data.groups.captions = GroupColumnCaptions();
    row = QStringList(kGroupColumnCount);
    for (int c = 0; c < row.size(); ++c) row[c] = QStringLiteral("<g%1>").arg(c);
    data.groups.rows << row;
    QList<bool> marks = all(false);
    marks[0] = true;   // the name column
    marks[24] = true;  // the final place
    QTextDocument document;
    document.setHtml(RatingPrintHtml(data, marks));
    const QString text = document.toPlainText();
    for (const char* shown :
         {"Специальность", "Группа", "Место по уч. заведению", "s1", "s25", "<g1>", "<g25>"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // "s2\n" tests that column 2 was not printed while still letting "s25" pass.
    for (const char* hidden : {"s0", "s2\n", "s24", "s26", "<g0>", "<g24>", "Количество групп"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
}

// The printed rating with every box marked, read back from the PDF: the long name of a
// speciality keeps its words whole, and every row prints each of its figures whole, in the
// order of the columns, on the row's first line in each part of the table.
TEST_F(RatingPrintTest, EveryColumnPrintedWithTheNamesAndFiguresWhole) {
    // The test skips before changing anything when pdftotext is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The speciality is renamed and the rating window reopened so that it reads the new name.
    ASSERT_TRUE(gDatabase->execute(QStringLiteral("UPDATE SPOTD SET NAIM = ? WHERE IDO = 1"),
                                   {kLongSpeciality}));
    qobject_cast<QMdiSubWindow*>(rating_->parentWidget())->close();
    ProcessEvents();
    main_->commandAction(QStringLiteral("mnuototd"))->trigger();
    ProcessEvents();
    rating_ = FindRatingWindow();
    ASSERT_TRUE(rating_);
    // With the long-named speciality selected, the group list printed is that speciality's.
    ASSERT_EQ(rating_->selectedSpecialityName(), kLongSpeciality);
    frmPrintGraf* d = choose();
    ASSERT_TRUE(d);
    ASSERT_EQ(marks(d), all(true));
    const QString path = TestFile(QStringLiteral("рейтинг.pdf"));
    // The prompts are answered as in TwoMarkedColumnsArePrintedToPdf.
    script_.answer(vbNo).answerText(path);
    QTest::mouseClick(d->Command1, Qt::LeftButton);
    ProcessEvents();
    const QString text = pdfText(path);
    ASSERT_FALSE(text.isEmpty());
    const QStringList printed = wordsOf(text);
    // A word of the name split across two lines would be missing from the printed words.
    for (const QString& word : wordsOf(kLongSpeciality))
        EXPECT_TRUE(printed.contains(word)) << word.toStdString();
    // The row of each speciality and group: its figures (columns 2 to 25) on the line of
    // the first word of its name, in each part of the table in turn.
    for (const QTreeWidget* list : {rating_->Lv1, rating_->LV2}) {
        ASSERT_GT(list->topLevelItemCount(), 0);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Lines that begin with the name's first word are the row's first line in each part,
            // since every part starts with the names.
            const QString first = wordsOf(item->text(1)).value(0);
            QStringList figures;
            for (int col = 2; col <= 25; ++col) figures << item->text(col);
            // Figures are digits with an optional comma decimal. Those collected from all of the
            // row's lines must equal columns 2..25 in order, for example П-11's "3", "6", "2", and
            // so on.
            static const QRegularExpression figure(QStringLiteral("^\\d+(,\\d+)?$"));
            QStringList printedFigures;
            int lines = 0;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QStringList words = wordsOf(line);
                if (words.value(0) != first) continue;
                printedFigures += words.mid(1).filter(figure);
                ++lines;
            }
            EXPECT_GE(lines, 1) << first.toStdString();
            EXPECT_EQ(printedFigures, figures) << first.toStdString();
        }
    }
}

namespace {

// The print choice leaves the maximized windows as they were, and Esc or "Отмена" give
// the rating window the focus back, so that Ctrl+P works again at once.
TEST_F(RatingPrintTest, TheChoiceLeavesTheOtherWindowsAndReturnsToTheRating) {
    // The main window is made active so that the key clicks below reach its widgets.
    QApplication::setActiveWindow(main_.get());
    // A second subwindow is opened through the mnuposechaemost command.
    main_->commandAction(QStringLiteral("mnuposechaemost"))->trigger();
    ProcessEvents();
    QMdiArea* area = main_->mdiArea();
    auto* ratingFrame = qobject_cast<QMdiSubWindow*>(rating_->parentWidget());
    ASSERT_TRUE(ratingFrame);
    QList<QMdiSubWindow*> others;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub != ratingFrame) others << sub;
    ASSERT_EQ(others.size(), 1);
    // The other window is maximized first, and then the rating is activated and maximized over it.
    others[0]->showMaximized();
    area->setActiveSubWindow(ratingFrame);
    ratingFrame->showMaximized();
    rating_->Lv1->setFocus();
    ProcessEvents();
    ASSERT_TRUE(ratingFrame->isMaximized());
    // The other window's state is recorded as it stands now and compared after each way of leaving
    // the choice.
    const bool otherMaximized = others[0]->isMaximized();

    auto pressCtrlP = [&] {
        // Ctrl+P goes to whatever holds the focus, which starts in the rating's list and must be
        // back there for the second round.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        ProcessEvents();
    };
    auto backAtTheRating = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(area->activeSubWindow(), ratingFrame);
        EXPECT_TRUE(ratingFrame->isMaximized());
        EXPECT_EQ(others[0]->isMaximized(), otherMaximized);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_TRUE(rating_->isAncestorOf(QApplication::focusWidget()));
    };

    for (const char* way : {"Esc", "Отмена"}) {
        SCOPED_TRACE(way);
        pressCtrlP();
        frmPrintGraf* d = FindPrintGraf();
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->isVisible());
        // While the choice is open, its frame is the active subwindow and the rating stays
        // maximized.
        EXPECT_EQ(area->activeSubWindow(), d->parentWidget());
        EXPECT_TRUE(ratingFrame->isMaximized());
        EXPECT_EQ(others[0]->isMaximized(), otherMaximized);
        // Esc on the first box hides the choice, while "Отмена" unloads it; both must return the
        // focus to the rating.
        if (QString(way) == "Esc") {
            QTest::keyClick(d->Check1[0], Qt::Key_Escape);
        } else {
            QTest::mouseClick(d->Command2, Qt::LeftButton);
        }
        ProcessEvents();
        backAtTheRating(way);
    }
}

}  // namespace
