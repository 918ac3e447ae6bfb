// The rating window in the main window: opening it, the period and grade kind it
// reads, choosing a speciality, sorting by a header, the charts and their
// enlargement.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>
#include <cmath>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Settings.h"
#include "reports/LView.h"
#include "reports/RatingFixture.h"
#include "reports/frmPrintGraf.h"
#include "support/DateKeys.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

class RatingWindowTest : public RatingMainWindowTest {
protected:
    LView* open() {
        main_->commandAction(QStringLiteral("mnuototd"))->trigger();
        ProcessEvents();  // the area lays its new window out
        return FindRatingWindow();
    }
};

QStringList column(const QTreeWidget* list, int c) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(c);
    return texts;
}

// The bars of a chart, "category=value" each: one series of one bar set, a bar per row.
QStringList bars(const QChartView* view) {
    QStringList out;
    const QList<QAbstractSeries*> all = view->chart()->series();
    if (all.isEmpty()) return out;
    EXPECT_EQ(all.size(), 1);
    const auto* series = qobject_cast<QBarSeries*>(all.first());
    EXPECT_NE(series, nullptr);
    if (!series) return out;
    EXPECT_EQ(series->count(), 1);
    const QBarSet* set = series->barSets().value(0);
    const auto axes = view->chart()->axes(Qt::Horizontal);
    const auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
    if (!set || !axis) return out;
    EXPECT_EQ(set->count(), axis->count());
    for (int i = 0; i < set->count(); ++i)
        out << axis->at(i).remove(QChar(0x200B)) + QLatin1Char('=') + QString::number(set->at(i));
    return out;
}

// What is wrong with the chart as it is drawn, its value axis and its bars; empty when
// nothing. The labels of the value axis are the texts the chart shows left of the plot,
// each read against the value at its height; the bars are the rectangles drawn in the set's
// colour, each measured against its value above a foot of 0.
QString DrawnChartFault(QChartView* view) {
    ProcessEvents();  // laid out and drawn as the screen shows it
    view->grab();
    QChart* chart = view->chart();
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    QBarSet* set = series ? series->barSets().value(0) : nullptr;
    if (!set) return QStringLiteral("no bars");
    const QRectF plot = chart->plotArea();
    // A pixel's worth of value.
    const double pixel = std::abs(chart->mapToValue(plot.topLeft(), series).y() -
                                  chart->mapToValue(plot.bottomLeft(), series).y()) /
                         plot.height();
    QStringList faults;
    QList<double> labels;
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder)) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        const QRectF at = chart->mapRectFromScene(text->sceneBoundingRect());
        if (at.right() > plot.left() + 1 || at.center().y() < plot.top() - at.height() ||
            at.center().y() > plot.bottom() + at.height())
            continue;
        bool number = false;
        const double label = text->toPlainText().toDouble(&number);
        const double tick = chart->mapToValue(QPointF(plot.left(), at.center().y()), series).y();
        if (!number || std::abs(label - tick) > 2 * pixel)
            faults << QStringLiteral("the label \"%1\" stands at %2")
                          .arg(text->toPlainText())
                          .arg(tick);
        labels << label;
    }
    std::sort(labels.begin(), labels.end());
    if (labels.size() < 2) faults << QStringLiteral("%1 value labels").arg(labels.size());
    for (int i = 1; i < labels.size(); ++i) {
        const double step = labels.at(i) - labels.at(i - 1);
        if (step != std::round(step) || step != labels.at(1) - labels.at(0))
            faults << QStringLiteral("a step of %1 from %2").arg(step).arg(labels.at(i - 1));
    }
    double low = 0;
    for (int i = 0; i < set->count(); ++i) low = std::min(low, set->at(i));
    if (!labels.isEmpty() && labels.first() != low)
        faults << QStringLiteral("the foot is labelled %1").arg(labels.first());
    // The bars, from left to right, each from the foot at 0 to its value.
    QList<QRectF> bars;
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder)) {
        auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
        if (!rect || rect->brush().color() != set->color()) continue;
        // Within the plot (the legend's marker is not), one of no height not shown.
        QRectF bar = chart->mapRectFromScene(rect->sceneBoundingRect());
        if (bar.left() < plot.left() - 1 || bar.right() > plot.right() + 1) continue;
        if (!rect->isVisible()) bar.setTop(bar.bottom());
        bars << bar;
    }
    std::sort(bars.begin(), bars.end(),
              [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    if (bars.size() != set->count())
        return (faults << QStringLiteral("%1 bars drawn of %2").arg(bars.size()).arg(set->count()))
            .join(QStringLiteral("; "));
    const double foot = chart->mapToPosition(QPointF(0, 0), series).y();
    const double perUnit = 1 / pixel;
    for (int i = 0; i < set->count(); ++i) {
        const double height = bars.at(i).height();
        const double expected = std::abs(set->at(i)) * perUnit;
        const double base = set->at(i) >= 0 ? bars.at(i).bottom() : bars.at(i).top();
        if (std::abs(height - expected) > 2 || std::abs(base - foot) > 2)
            faults << QStringLiteral("the bar of %1 is %2 high on %3, not %4 on %5")
                          .arg(set->at(i))
                          .arg(height)
                          .arg(base)
                          .arg(expected)
                          .arg(foot);
    }
    return faults.join(QStringLiteral("; "));
}

// A click on the row's name.
void clickRow(QTreeWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    const QPoint at(list->header()->sectionViewportPosition(1) + 5, rect.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

void clickHeader(QTreeWidget* list, int column) {
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void moveOver(QWidget* w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

}  // namespace

TEST_F(RatingWindowTest, TheMenuCommandOpensOneWindowWithBothRatings) {
    LView* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Отчет по специальностям"));
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(w->parentWidget()),
              main_->mdiArea()->currentSubWindow());
    // The stored period; monthly grades.
    EXPECT_EQ(w->DTPicker1[0]->date(), kFixtureStart);
    EXPECT_EQ(w->DTPicker1[1]->date(), kFixtureEnd);
    EXPECT_TRUE(w->Option1[0]->isChecked());
    EXPECT_FALSE(w->Option1[1]->isChecked());

    EXPECT_EQ(column(w->Lv1, 1), (QStringList{"Программирование", "Экономика", "Право"}));
    EXPECT_EQ(w->Lv1->columnCount(), kSpecialityColumnCount);
    EXPECT_EQ(w->LV2->columnCount(), kGroupColumnCount);
    EXPECT_TRUE(w->Lv1->isColumnHidden(0));
    EXPECT_TRUE(w->Lv1->isColumnHidden(26));
    EXPECT_EQ(w->Lv1->headerItem()->text(8), QStringLiteral("% повышенных оценок"));
    // The first speciality is chosen, with its groups listed and charted once.
    EXPECT_TRUE(w->Lv1->topLevelItem(0)->isSelected());
    EXPECT_EQ(column(w->LV2, 1), (QStringList{"П-11", "П-21"}));
    EXPECT_EQ(column(w->LV2, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(w->MSChart2->chart()->title(), QStringLiteral("Место по уч. заведению"));
    EXPECT_EQ(bars(w->MSChart2), (QStringList{"Программирование=1", "Экономика=2", "Право=3"}));
    EXPECT_EQ(bars(w->MSChart1), (QStringList{"П-11=2", "П-21=1"}));
    EXPECT_FALSE(w->MSChart2->chart()->legend()->isVisible());
    // One reading serves both lists: a fixed handful of statements.
    EXPECT_LE(w->LastBuildStatements, 7u);

    // The second command brings the same window to the front.
    main_->mdiArea()->addSubWindow(new QWidget)->show();
    open();
    EXPECT_EQ(main_->mdiArea()->currentSubWindow()->widget(), w);
    int count = 0;
    for (QMdiSubWindow* sub : main_->mdiArea()->subWindowList())
        count += qobject_cast<LView*>(sub->widget()) ? 1 : 0;
    EXPECT_EQ(count, 1);

    // Nothing of the period or grade kind is stored.
    w->DTPicker1[0]->setDate(QDate(2023, 9, 2));
    emit w->DTPicker1[0]->editingFinished();
    main_->mdiArea()->closeAllSubWindows();
    ProcessEvents();
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("LWdate1")),
              QStringLiteral("01.09.2023"));
    EXPECT_TRUE(GetSetting(QStringLiteral("User"), QStringLiteral("optr")).isNull());
}

TEST_F(RatingWindowTest, AClickOnASpecialityListsAndChartsItsGroups) {
    LView* w = open();
    clickRow(w->Lv1, 1);
    EXPECT_EQ(column(w->LV2, 1), (QStringList{"Э-11"}));
    EXPECT_EQ(bars(w->MSChart1), (QStringList{"Э-11=1"}));
    EXPECT_EQ(w->NOTD->text(), QStringLiteral("2"));
    EXPECT_LE(w->LastBuildStatements, 6u);

    clickRow(w->Lv1, 2);
    EXPECT_EQ(w->LV2->topLevelItemCount(), 0);
    EXPECT_TRUE(bars(w->MSChart1).isEmpty());

    // The keys choose a row as well.
    w->Lv1->setFocus();
    QTest::keyClick(w->Lv1, Qt::Key_Home);
    EXPECT_EQ(column(w->LV2, 1), (QStringList{"П-11", "П-21"}));
    EXPECT_EQ(bars(w->MSChart1), (QStringList{"П-11=2", "П-21=1"}));

    // A click in the group list only selects.
    const quint64 before = gDatabase->statementCount();
    clickRow(w->LV2, 1);
    EXPECT_EQ(gDatabase->statementCount(), before);
}

// Right after the build, before any click, the arrows move the chosen speciality: the
// row shown chosen is the one whose groups are listed.
TEST_F(RatingWindowTest, AfterTheBuildTheArrowsMoveTheChosenSpeciality) {
    LView* w = open();
    w->Lv1->setFocus();
    ASSERT_EQ(w->Lv1->selectedItems(), QList<QTreeWidgetItem*>{w->Lv1->topLevelItem(0)});
    QTest::keyClick(w->Lv1, Qt::Key_Down);
    EXPECT_EQ(w->Lv1->currentItem(), w->Lv1->topLevelItem(1));
    EXPECT_EQ(w->Lv1->selectedItems(), QList<QTreeWidgetItem*>{w->Lv1->topLevelItem(1)});
    EXPECT_EQ(column(w->LV2, 1), (QStringList{"Э-11"}));
}

TEST_F(RatingWindowTest, HeaderClicksSortInTurnAndChartTheColumn) {
    LView* w = open();
    // "% повышенных оценок": 77,8 / 0 / 0.
    clickHeader(w->Lv1, 8);
    EXPECT_EQ(column(w->Lv1, 1), (QStringList{"Экономика", "Право", "Программирование"}));
    EXPECT_EQ(w->MSChart2->chart()->title(), QStringLiteral("% повышенных оценок"));
    EXPECT_EQ(bars(w->MSChart2), (QStringList{"Экономика=0", "Право=0", "Программирование=78"}));
    clickHeader(w->Lv1, 8);
    EXPECT_EQ(column(w->Lv1, 1), (QStringList{"Программирование", "Экономика", "Право"}));

    // The step is shared with the group list: the next click sorts ascending again.
    clickHeader(w->LV2, 22);
    EXPECT_EQ(column(w->LV2, 1), (QStringList{"П-21", "П-11"}));
    EXPECT_EQ(w->MSChart1->chart()->title(), QStringLiteral("С учетом уваж. причин"));

    // The name column sorts by name (descending: the fourth click) and charts the
    // final place.
    clickHeader(w->Lv1, 1);
    EXPECT_EQ(column(w->Lv1, 1), (QStringList{"Экономика", "Программирование", "Право"}));
    EXPECT_EQ(w->MSChart2->chart()->title(), QStringLiteral("Место по уч. заведению"));

    // After a sort the chosen speciality is still found by its key.
    clickRow(w->Lv1, 0);
    EXPECT_EQ(column(w->LV2, 1), (QStringList{"Э-11"}));
}

TEST_F(RatingWindowTest, StoredGradeKindAndPeriod) {
    struct Case {
        const char* optr;
        bool month;
        bool final;
    };
    const QList<Case> cases = {
        {"1", false, true}, {"0", true, false}, {"5", false, false}, {"abc", true, false}};
    DeleteSetting(QStringLiteral("User"), QStringLiteral("LWdate2"));
    for (const Case& c : cases) {
        SaveSetting(QStringLiteral("User"), QStringLiteral("optr"), QString::fromLatin1(c.optr));
        auto* w = new LView;
        EXPECT_EQ(w->Option1[0]->isChecked(), c.month) << c.optr;
        EXPECT_EQ(w->Option1[1]->isChecked(), c.final) << c.optr;
        if (c.final) {
            // Final grades of the window 01.09.2023–31.08.2024.
            EXPECT_EQ(w->FinalPeriodStart, QDate(2023, 9, 1));
            EXPECT_EQ(w->FinalPeriodEnd, QDate(2024, 8, 31));
            EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("2"));
            EXPECT_EQ(w->Lv1->topLevelItem(1)->text(11), QStringLiteral("66,7"));
        }
        if (!c.month && !c.final) {
            // Neither: final grades of a window never computed find nothing.
            EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("0"));
        }
        delete w;
    }
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("optr")), QStringLiteral("abc"));

    // The default period carries a day beyond the next month's length.
    gWorkDate = QDate(2024, 1, 31);
    auto* w = new LView;
    EXPECT_EQ(w->DTPicker1[0]->date(), QDate(2024, 1, 31));
    EXPECT_EQ(w->DTPicker1[1]->date(), QDate(2024, 3, 2));
    delete w;

    // A stored period; a stored text that is no date leaves that picker as it was.
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate1"), QStringLiteral("01.09.2023"));
    SaveSetting(QStringLiteral("User"), QStringLiteral("LWdate2"), QStringLiteral("когда-то"));
    w = new LView;
    EXPECT_EQ(w->DTPicker1[0]->date(), QDate(2023, 9, 1));
    EXPECT_EQ(w->DTPicker1[1]->date(), QDate(2013, 3, 20));
    delete w;
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("LWdate2")),
              QStringLiteral("когда-то"));
}

TEST_F(RatingWindowTest, OptionsAndDatesRebuildTheRating) {
    LView* w = open();
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("9"));
    QTest::mouseClick(w->Option1[1], Qt::LeftButton);
    EXPECT_FALSE(w->Option1[0]->isChecked());
    EXPECT_TRUE(w->Option1[1]->isChecked());
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("2"));
    // A click on the option that is on keeps it on.
    QTest::mouseClick(w->Option1[1], Qt::LeftButton);
    EXPECT_TRUE(w->Option1[1]->isChecked());
    QTest::mouseClick(w->Option1[0], Qt::LeftButton);
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("9"));

    // A new end date takes effect when its edit finishes: the 5 of 01.10 now counts.
    w->DTPicker1[1]->setDate(QDate(2023, 10, 2));
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("9"));
    emit w->DTPicker1[1]->editingFinished();
    EXPECT_EQ(w->RatingPeriodEnd, QDate(2023, 10, 2));
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("10"));
    // Finishing without a change builds nothing.
    const quint64 before = gDatabase->statementCount();
    emit w->DTPicker1[0]->editingFinished();
    EXPECT_EQ(gDatabase->statementCount(), before);
}

// Digits typed into a date of the period count as in every date box of the program:
// a click on the day of the end, "0", "2" and Enter rebuild the rating up to 02.10.
TEST_F(RatingWindowTest, TypedDigitsChangeThePeriod) {
    LView* w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("9"));
    TypeIntoDateSection(w->DTPicker1[1], 0, QStringLiteral("02"));
    EXPECT_EQ(w->DTPicker1[1]->date(), QDate(2023, 10, 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->RatingPeriodEnd, QDate(2023, 10, 2));
    EXPECT_EQ(w->Lv1->topLevelItem(0)->text(3), QStringLiteral("10"));
    // The month and the year take typed digits as well.
    TypeIntoDateSection(w->DTPicker1[0], 1, QStringLiteral("10"));
    TypeIntoDateSection(w->DTPicker1[0], 2, QStringLiteral("2022"));
    EXPECT_EQ(w->DTPicker1[0]->date(), QDate(2022, 10, 1));
}

TEST_F(RatingWindowTest, ChartValuesRoundHalvesToEven) {
    LView* w = open();
    QTreeWidgetItem* first = w->LV2->topLevelItem(0);
    QTreeWidgetItem* second = w->LV2->topLevelItem(1);
    first->setData(8, Qt::UserRole, 85.5);
    second->setData(8, Qt::UserRole, 84.5);
    int c = 8;
    w->grafik2(c);
    EXPECT_EQ(bars(w->MSChart1), (QStringList{"П-11=86", "П-21=84"}));
    // A cell that holds no number charts as 0, whatever the row before held.
    second->setData(8, Qt::UserRole, QVariant());
    second->setText(8, QStringLiteral("нет"));
    w->grafik2(c);
    EXPECT_EQ(bars(w->MSChart1), (QStringList{"П-11=86", "П-21=0"}));
    // Column 1 means the final place, written back.
    c = 1;
    w->grafik2(c);
    EXPECT_EQ(c, kFinalPlaceColumn);
}

TEST_F(RatingWindowTest, ChartsGrowUnderTheMouseAndShrinkOverTheLists) {
    LView* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->resize(1100, 800);
    // They open at a readable size.
    EXPECT_EQ(w->chart1Width(), 4000);
    EXPECT_EQ(w->chart2Height(), 2000);
    const int right = w->MSChart1->geometry().right();

    moveOver(w->MSChart1->viewport());
    EXPECT_EQ(w->chart1Width(), 10000);
    EXPECT_EQ(w->chart1Height(), 5000);
    EXPECT_EQ(w->chart2Width(), 4000);
    // It grows to the left: the right edge stays.
    EXPECT_NEAR(w->MSChart1->geometry().right(), right, 1);
    EXPECT_GT(w->MSChart1->width(), 600);

    moveOver(w->MSChart2->viewport());
    EXPECT_EQ(w->chart2Width(), 10000);
    EXPECT_EQ(w->chart2Height(), 4500);

    moveOver(w->LV2->viewport());
    for (int size : {w->chart1Width(), w->chart2Width()}) EXPECT_EQ(size, 4000);
    for (int size : {w->chart1Height(), w->chart2Height()}) EXPECT_EQ(size, 2000);

    // The lists fill the width, one below the other.
    EXPECT_NEAR(w->LV2->y(), w->Lv1->y() + w->Lv1->height(), 1);
    EXPECT_GE(w->Lv1->y(), w->Toolbar1->height());
    EXPECT_GT(w->Lv1->width(), w->width() - 10);
}

TEST_F(RatingWindowTest, ThePrintCommandOpensTheChoiceWhileTheRatingIsActive) {
    QAction* print = main_->commandAction(QStringLiteral("mnuprint"));
    EXPECT_TRUE(print->isEnabled());  // the documents dialog, with no child window
    LView* w = open();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(main_->commandAction(QStringLiteral("Print"))->isEnabled());
    print->trigger();
    frmPrintGraf* choice = FindPrintGraf();
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->isVisible());
    EXPECT_EQ(choice->windowTitle(), QStringLiteral("Печатная форма"));
    // The choice itself is no rating window: the command waits for the rating again.
    EXPECT_FALSE(print->isEnabled());
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    EXPECT_TRUE(print->isEnabled());
    // Closing the rating leaves the choice open.
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    ProcessEvents();
    EXPECT_FALSE(FindRatingWindow());
    EXPECT_TRUE(FindPrintGraf());
}

// The bar names show whole or not at all: long names hide at the small size and show
// once the chart grows under the mouse; the bar under the mouse names its row and value.
TEST_F(RatingWindowTest, ChartNamesShowWholeAndTheBarUnderTheMouseNamesItsRow) {
    LView* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->resize(1100, 800);
    ProcessEvents();
    auto names = [](QChartView* view) {
        return qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    };
    for (QChartView* view : {w->MSChart1, w->MSChart2}) {
        ASSERT_NE(names(view), nullptr);
        EXPECT_FALSE(names(view)->truncateLabels());
        for (QAbstractAxis* values : view->chart()->axes(Qt::Vertical))
            EXPECT_FALSE(values->truncateLabels());
    }
    // Short group names across; the specialities' long names have no room yet.
    EXPECT_TRUE(names(w->MSChart1)->labelsVisible());
    EXPECT_EQ(names(w->MSChart1)->labelsAngle(), 0);
    EXPECT_FALSE(names(w->MSChart2)->labelsVisible());
    moveOver(w->MSChart2->viewport());
    ASSERT_EQ(w->chart2Width(), 10000);
    EXPECT_TRUE(names(w->MSChart2)->labelsVisible());
    EXPECT_EQ(bars(w->MSChart2), (QStringList{"Программирование=1", "Экономика=2", "Право=3"}));

    ProcessEvents();
    // The mouse over the second bar.
    QChart* chart = w->MSChart2->chart();
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    ASSERT_NE(series, nullptr);
    const QPointF inChart = chart->mapToPosition(QPointF(1, 1), series);
    const QPoint at = w->MSChart2->mapFromScene(chart->mapToScene(inChart));
    QMouseEvent move(QEvent::MouseMove, QPointF(at),
                     w->MSChart2->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w->MSChart2->viewport(), &move);
    ProcessEvents();
    EXPECT_EQ(w->MSChart2->toolTip(), QStringLiteral("Экономика: 2"));
}

// At a screen's size, the window opens as wide as its columns ask for, within the child
// area: the columns need more than 1920 pixels, so it takes the area's width, and the
// columns that show are shown whole.
TEST_F(RatingWindowTest, OpensAsWideAsItsColumnsWithinTheArea) {
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        main_->resize(screen);
        ProcessEvents();
        LView* w = open();
        ASSERT_TRUE(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        const QRect area = main_->mdiArea()->viewport()->rect();
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().width();
        EXPECT_EQ(sub->width(), area.width());
        // "Качественная успеваемость" stands whole beside the columns before it.
        const int quality = 11;
        ASSERT_EQ(w->LV2->headerItem()->text(quality), QStringLiteral("Качественная успеваемость"));
        for (QTreeWidget* list : {w->Lv1, w->LV2}) {
            QHeaderView* header = list->header();
            EXPECT_LE(header->sectionViewportPosition(quality) + header->sectionSize(quality),
                      list->viewport()->width());
            EXPECT_GE(header->sectionSize(quality), header->sectionSizeHint(quality));
        }
        sub->close();
        ProcessEvents();
    }
}

// F5, a grade kind and a click on a speciality build the lists again; each list stays
// scrolled sideways where the user left it.
TEST_F(RatingWindowTest, TheListsKeepTheirSidewaysScrollAcrossARebuild) {
    main_->resize(1366, 768);
    ProcessEvents();
    LView* w = open();
    ASSERT_TRUE(w);
    // A click in each scroll bar's trough, right of its handle, pages sideways.
    for (QTreeWidget* list : {w->Lv1, w->LV2}) {
        QScrollBar* bar = list->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(bar->width() - bar->height() - 4, bar->height() / 2));
        ASSERT_GT(bar->value(), 0);
    }
    const int specialities = w->Lv1->horizontalScrollBar()->value();
    const int groups = w->LV2->horizontalScrollBar()->value();
    const auto kept = [&](const char* after) {
        EXPECT_EQ(w->Lv1->horizontalScrollBar()->value(), specialities) << after;
        EXPECT_EQ(w->LV2->horizontalScrollBar()->value(), groups) << after;
        EXPECT_EQ(w->LV2->header()->offset(), groups) << after;
    };

    QTest::keyClick(w->Lv1, Qt::Key_F5);
    kept("F5");
    QTest::mouseClick(w->Option1[1], Qt::LeftButton);
    ASSERT_TRUE(w->Option1[1]->isChecked());
    kept("final grades");
    // The row's names are scrolled out of view: a click on what shows of it.
    const QRect second = w->Lv1->visualItemRect(w->Lv1->topLevelItem(1));
    QTest::mouseClick(w->Lv1->viewport(), Qt::LeftButton, {},
                      QPoint(w->Lv1->viewport()->width() / 3, second.center().y()));
    ASSERT_EQ(w->LV2->topLevelItem(0)->text(1), QStringLiteral("Э-11"));
    kept("another speciality");
}

// A chart the mouse enlarged stays so while the mouse is within the window (on the
// toolbar too), and shrinks once the mouse leaves the window.
TEST_F(RatingWindowTest, AnEnlargedChartShrinksWhenTheMouseLeavesTheWindow) {
    main_->resize(1366, 768);
    QApplication::setActiveWindow(main_.get());
    ProcessEvents();
    LView* w = open();
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->resize(1100, 600);
    ProcessEvents();
    QMdiArea* area = main_->mdiArea();
    const QPoint outside(1200, 650);  // the area beside the window
    ASSERT_FALSE(sub->geometry().contains(outside));

    for (QChartView* chart : {w->MSChart1, w->MSChart2}) {
        QTest::mouseMove(chart->viewport(), chart->viewport()->rect().center());
        ProcessEvents();
        const bool first = chart == w->MSChart1;
        EXPECT_EQ(first ? w->chart1Width() : w->chart2Width(), 10000);
        QTest::mouseMove(w->Toolbar1, QPoint(w->Toolbar1->width() - 5, 5));
        ProcessEvents();
        EXPECT_EQ(first ? w->chart1Width() : w->chart2Width(), 10000) << "on the toolbar";
        QTest::mouseMove(area->viewport(), outside);
        ProcessEvents();
        for (int size : {w->chart1Width(), w->chart2Width()}) EXPECT_EQ(size, 4000);
        for (int size : {w->chart1Height(), w->chart2Height()}) EXPECT_EQ(size, 2000);
        EXPECT_LT(chart->width(), 400);
    }
}

// Each chart at both its sizes, charting every column of its list as the rating built it
// and planted values (ties, halves, a single group, zeros): the value axis reads the values
// at its ticks, at whole steps from a foot of 0, and each bar rises from 0 to its value.
TEST_F(RatingWindowTest, TheChartsLabelTheirValuesWhereTheyDrawThem) {
    LView* w = open();
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->resize(1100, 760);
    ProcessEvents();
    struct Chart {
        const char* name;
        QChartView* view;
        QTreeWidget* list;
        std::function<void(int&)> draw;
    };
    const Chart charts[] = {
        {"specialities", w->MSChart2, w->Lv1, [w](int& c) { w->grafik(c); }},
        {"groups", w->MSChart1, w->LV2, [w](int& c) { w->grafik2(c); }},
    };
    // Values planted in the place column, one per row, the rest of the rows taking the last.
    const QList<QList<double>> planted = {
        {1, 1, 1}, {1, 2, 3}, {5, 2.5, 1}, {1.5, 4.5, 3}, {0, 0, 0}, {12, 7, 100}, {4, 3, 5},
    };
    for (const bool enlarged : {false, true}) {
        for (const Chart& chart : charts) {
            SCOPED_TRACE(std::string(chart.name) + (enlarged ? ", enlarged" : ", small"));
            moveOver(enlarged ? chart.view->viewport() : w->Lv1->viewport());
            ProcessEvents();
            for (int c = 2; c < chart.list->columnCount() && c <= kFinalPlaceColumn; ++c) {
                SCOPED_TRACE(chart.list->headerItem()->text(c).toStdString());
                int column = c;
                chart.draw(column);
                EXPECT_EQ(DrawnChartFault(chart.view), QString());
            }
            for (const QList<double>& values : planted) {
                SCOPED_TRACE(testing::PrintToString(values));
                for (int i = 0; i < chart.list->topLevelItemCount(); ++i)
                    chart.list->topLevelItem(i)->setData(kFinalPlaceColumn, Qt::UserRole,
                                                         values.value(i, values.last()));
                int column = kFinalPlaceColumn;
                chart.draw(column);
                EXPECT_EQ(DrawnChartFault(chart.view), QString());
            }
        }
    }
    // A single group: the speciality of one.
    moveOver(w->Lv1->viewport());
    clickRow(w->Lv1, 1);
    ProcessEvents();
    ASSERT_EQ(bars(w->MSChart1), (QStringList{"Э-11=1"}));
    for (const bool enlarged : {false, true}) {
        moveOver(enlarged ? w->MSChart1->viewport() : w->Lv1->viewport());
        ProcessEvents();
        for (const double value : {1.0, 2.5, 3.5, 25.0, 0.0}) {
            SCOPED_TRACE(value);
            w->LV2->topLevelItem(0)->setData(kFinalPlaceColumn, Qt::UserRole, value);
            int column = kFinalPlaceColumn;
            w->grafik2(column);
            EXPECT_EQ(DrawnChartFault(w->MSChart1), QString());
        }
    }
}
