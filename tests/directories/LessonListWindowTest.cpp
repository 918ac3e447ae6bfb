// The lessons window driven as a user would: it opens on its first page, scrolling to
// the end reads the rest, a header click sorts by the query, and choosing, deleting
// and coming back keep working on the rows the view reads as it goes.
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "db/ReadErrors.h"
#include "db/SharedState.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryKinds.h"
#include "directories/LessonListModel.h"
#include "directories/frmSPRAV.h"
#include "platform/Database.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

const char* const kListed =
    "SELECT count(*) FROM UROKI U JOIN SPPRED D ON U.IDD = D.IDD "
    "JOIN SPPREP P ON U.IDP = P.IDP JOIN SPGRUP G ON U.IDG = G.IDG";

class LessonListWindowTest : public DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        // A few pages of lessons: enough to scroll through, few enough to do it quickly.
        Exec(QStringLiteral("DELETE FROM UROKI WHERE ID NOT IN "
                            "(SELECT ID FROM UROKI ORDER BY ID LIMIT ?)"),
             {3 * LessonListModel::kPageRows + 57});
        total_ = int(Number(QString::fromLatin1(kListed)));
    }

    static QPoint rowPoint(QTreeView* view, int row) {
        return view->visualRect(view->model()->index(row, 1)).center();
    }

    int total_ = 0;
};

TEST_F(LessonListWindowTest, OpensOnOnePageAndScrollingToTheEndReadsTheRest) {
    const quint64 before = gDatabase->statementCount();
    frmSPRAV* w = open(kKindLessons);
    QTreeView* view = w->LessonView;
    ASSERT_TRUE(view);
    // A page (two when the view asks for more before it knows its rows' height), one
    // query each, the first row chosen and the focus on it.
    EXPECT_GE(w->LessonModel->rowCount(), LessonListModel::kPageRows);
    EXPECT_LE(w->LessonModel->rowCount(), 2 * LessonListModel::kPageRows);
    EXPECT_LE(gDatabase->statementCount() - before, 4u);
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(w->SelectedLessonKeys(), QList<qint64>{w->LessonModel->rowKey(0)});
    EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(view));
    EXPECT_FALSE(view->header()->isSortIndicatorShown());

    // Coming back to the window reads the rows on the screen again, not a page more
    // each time.
    const int opened = w->LessonModel->rowCount();
    for (int i = 0; i < 4; ++i) w->ref();
    EXPECT_LE(w->LessonModel->rowCount(), opened + LessonListModel::kPageRows);
    EXPECT_EQ(view->currentIndex().row(), 0);

    // End goes to the last row read; the view then reads the next page, until the end.
    int rounds = 0;
    while (w->LessonModel->canFetchMore(QModelIndex()) && rounds++ < 50) {
        QTest::keyClick(view, Qt::Key_End);
        ProcessEvents();
    }
    EXPECT_FALSE(w->LessonModel->canFetchMore(QModelIndex()));
    EXPECT_EQ(w->LessonModel->rowCount(), total_);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), total_ - 1);

    // In the order of days, as the list always was.
    QStringList days;
    for (int r = 0; r < total_; ++r) {
        const QDate d =
            QDate::fromString(w->LessonModel->cellText(r, 1), QStringLiteral("dd.MM.yyyy"));
        days << d.toString(Qt::ISODate);
    }
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
}

TEST_F(LessonListWindowTest, HeaderClicksSortByTheQuery) {
    frmSPRAV* w = open(kKindLessons);
    QTreeView* view = w->LessonView;
    QHeaderView* header = view->header();
    auto clickHeader = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    auto teachers = [&] {
        QStringList names;
        for (int r = 0; r < w->LessonModel->rowCount(); ++r)
            names << w->LessonModel->cellText(r, LessonPages::kTeacher);
        return names;
    };
    auto russianSorted = [](const QStringList& t, bool descending) {
        return std::is_sorted(t.begin(), t.end(), [descending](const QString& a, const QString& b) {
            return descending ? CompareRussian(b, a) < 0 : CompareRussian(a, b) < 0;
        });
    };

    clickHeader(LessonPages::kTeacher);
    EXPECT_EQ(w->SortColumn, ListHeaderNumber(LessonPages::kTeacher));
    EXPECT_LE(w->LessonModel->rowCount(), 2 * LessonListModel::kPageRows);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), int(LessonPages::kTeacher));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(russianSorted(teachers(), false));
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Again: descending, read to the end in that order.
    clickHeader(LessonPages::kTeacher);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    while (w->LessonModel->canFetchMore(QModelIndex())) w->LessonModel->fetchMore(QModelIndex());
    EXPECT_EQ(w->LessonModel->rowCount(), total_);
    EXPECT_TRUE(russianSorted(teachers(), true));
    const QStringList names = teachers();
    EXPECT_NE(names.first(), names.last());

    // The hidden key column does not sort.
    w->Спр_ColumnClick(1);
    EXPECT_EQ(w->SortColumn, ListHeaderNumber(LessonPages::kTeacher));
}

TEST_F(LessonListWindowTest, ChoosingDeletingAndComingBackKeepTheRow) {
    frmSPRAV* w = open(kKindLessons);
    QTreeView* view = w->LessonView;
    w->LessonModel->fetchMore(QModelIndex());  // a second page, as if scrolled to it

    // A click chooses a row; a control click adds one.
    view->scrollTo(w->LessonModel->index(3, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(view, 3));
    const qint64 chosen = w->LessonModel->rowKey(3);
    EXPECT_EQ(w->CurrentLessonKey(), chosen);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(view, 5));
    EXPECT_EQ(w->SelectedLessonKeys(), (QList<qint64>{chosen, w->LessonModel->rowKey(5)}));

    // Delete asks about the rows chosen in the view; the lessons list deletes none.
    {
        PromptScript script;
        script.answer(vbYes);
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_EQ(MessageTexts(script), QStringList{QStringLiteral("Удалить выделенные строки?")});
    }
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 0"));
    EXPECT_EQ(Number(QString::fromLatin1(kListed)), total_);
    EXPECT_EQ(w->SelectedLessonKeys().size(), 2);
    EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(view));

    // A lesson far down the rows read: the window is left, a lesson before it goes and
    // one comes; back in the window the same lesson is chosen.
    const int farRow = LessonListModel::kPageRows + 20;
    ASSERT_TRUE(w->SelectLessonRow(farRow));
    const qint64 far = w->LessonModel->rowKey(farRow);
    frmSPRAV* teachers = open(kKindTeachers);
    ASSERT_NE(teachers, w);
    Exec(QStringLiteral("DELETE FROM UROKI WHERE ID = ?"), {w->LessonModel->rowKey(1)});
    Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD) "
                        "SELECT DAT, 7, IDP, IDG, IDD FROM UROKI WHERE ID = ?"),
         {far});
    ASSERT_EQ(open(kKindLessons), w);
    EXPECT_EQ(w->CurrentLessonKey(), far);
    EXPECT_EQ(w->SelectedLessonKeys(), QList<qint64>{far});
    EXPECT_GE(w->LessonModel->rowCount(), 2 * LessonListModel::kPageRows);

    // The chosen lesson itself gone: the row that took its place is chosen.
    const int row = w->LessonModel->rowOfKey(far);
    const qint64 next = w->LessonModel->rowKey(row + 1);
    Exec(QStringLiteral("DELETE FROM UROKI WHERE ID = ?"), {far});
    w->ref();
    EXPECT_EQ(w->CurrentLessonKey(), next);
    EXPECT_EQ(w->LessonModel->rowOfKey(far), -1);

    // Enter and a double click open no card.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowPoint(view, 0));
    EXPECT_EQ(open(kKindLessons), w);
}

}  // namespace

// ---- a damaged page deep in the lessons ----

namespace {

// Overwrites one leaf page in the middle of a table with bytes no page has; the
// opening check, which reads only where each tree starts, does not see it.
void damageMiddleLeafOf(const QString& path, const QString& table) {
    DbError err;
    qint64 page = 0;
    int pageSize = 0;
    {
        auto db = Database::open(path, false, &err);
        ASSERT_TRUE(db) << err.description.toStdString();
        auto rs = db->openRecordset(
            QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                           "ORDER BY pageno"),
            {table});
        ASSERT_TRUE(rs) << db->lastError().description.toStdString();
        QList<qint64> leaves;
        for (; !rs->eof(); rs->moveNext()) leaves << rs->value(0).toLongLong();
        ASSERT_GT(leaves.size(), 4);
        page = leaves.at(leaves.size() / 2);
        pageSize = int(db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    file.write(QByteArray(pageSize, char(0x5A)));
}

class LessonListDamageTest : public DirectoryTest {
protected:
    void TearDown() override {
        StopReportingReadErrors();
        DirectoryTest::TearDown();
    }
};

}  // namespace

TEST_F(LessonListDamageTest, AReadErrorIsToldWithTheDatabasesMessageNotTakenForTheEnd) {
    const int total = int(Number(QString::fromLatin1(kListed)));
    const QString path = gDatabase->path();
    gDatabase.reset();
    damageMiddleLeafOf(path, QStringLiteral("UROKI"));
    DbError err;
    gDatabase = Database::open(path, true, &err);
    ASSERT_TRUE(gDatabase) << err.description.toStdString();

    ReportReadErrorsOfWorkingDatabase();
    PromptScript script;
    frmSPRAV* w = open(kKindLessons);
    QTreeView* view = w->LessonView;
    ASSERT_TRUE(view);
    for (int rounds = 0; w->LessonModel->canFetchMore(QModelIndex()) && rounds < 200; ++rounds) {
        QTest::keyClick(view, Qt::Key_End);
        ProcessEvents();
    }
    ProcessEvents();
    EXPECT_LT(w->LessonModel->rowCount(), total);
    const QString told = ReadErrorText(QStringLiteral("3049 Файл базы данных поврежден."));
    // Once, however many reads failed, and the status line keeps it.
    EXPECT_EQ(script.texts(), QStringList{told});
    ASSERT_FALSE(script.records().isEmpty());
    EXPECT_EQ(script.records().at(0).icon, int(vbCritical));
    EXPECT_EQ(shell_->statusText(), told);
}
