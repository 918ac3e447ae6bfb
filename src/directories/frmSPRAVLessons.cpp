// The lessons list of the directory window: a view on LessonListModel in place of the
// item list, so that it opens and re-sorts at the same speed whatever the number of
// lessons. It answers the same keys, clicks and commands as every other list.

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "directories/LessonListModel.h"
#include "directories/frmSPRAV.h"
#include "platform/ListView.h"
#include "platform/NoTypeAhead.h"
#include "platform/TextFit.h"
#include "platform/Units.h"

namespace {

// Keys, double clicks and size changes of the lessons view go to the window's own
// handlers, as those of the item list do.
class LessonViewEvents : public QObject {
public:
    LessonViewEvents(frmSPRAV* window, QTreeView* view)
        : QObject(view), window_(window), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QTreeView* view = view_;
        switch (event->type()) {
            case QEvent::KeyPress:
                if (watched == view) {
                    const auto* key = static_cast<QKeyEvent*>(event);
                    return window_->SprListKeyDown(key->key(), key->modifiers(), 0);
                }
                break;
            case QEvent::MouseButtonDblClick:
                if (watched == view->viewport()) {
                    window_->Спр_DblClick();
                    return true;
                }
                break;
            case QEvent::Resize:
                if (watched == view) window_->FitLessonColumns();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    frmSPRAV* window_;
    QTreeView* view_;
};

}  // namespace

void frmSPRAV::SetUpLessonView() {
    if (WindowKind != kKindLessons || LessonView) return;
    LessonModel = new LessonListModel(Columns, this);
    LessonView = new NoTypeAhead<QTreeView>(this);
    LessonView->setObjectName(QStringLiteral("LessonView"));
    LessonView->setModel(LessonModel);
    LessonView->setRootIsDecorated(false);
    LessonView->setItemsExpandable(false);
    LessonView->setUniformRowHeights(true);
    LessonView->setAllColumnsShowFocus(true);
    LessonView->setSortingEnabled(false);
    LessonView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LessonView->setSelectionBehavior(QAbstractItemView::SelectRows);
    LessonView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShowCutTextsInToolTips(LessonView);
    QHeaderView* header = LessonView->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setMinimumSectionSize(0);
    LessonView->setColumnHidden(0, true);  // the sort-key column of every list
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { Спр_ColumnClick(ListHeaderNumber(section)); });

    auto* events = new LessonViewEvents(this, LessonView);
    LessonView->installEventFilter(events);
    LessonView->viewport()->installEventFilter(events);

    // The view takes the item list's place; the window's focus calls reach it.
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        const int at = box->indexOf(Спр);
        box->insertWidget(at + 1, LessonView, 1);
    }
    Спр->hide();
    Спр->setFocusProxy(LessonView);
}

void frmSPRAV::FitLessonColumns() {
    if (!LessonView || !LessonModel) return;
    QList<int> floors, targets;
    QList<double> shares;
    lessonColumnWants(&floors, &targets, &shares);
    const QList<int> widths =
        DistributeColumnWidths(LessonView->viewport()->width(), floors, targets, shares);
    for (int c = 1; c < widths.size(); ++c)
        if (widths.at(c) > 0) LessonView->setColumnWidth(c, widths.at(c));
}

qint64 frmSPRAV::CurrentLessonKey() const {
    if (!LessonView || !LessonView->selectionModel()) return 0;
    const QModelIndex current = LessonView->currentIndex();
    if (current.isValid() && LessonView->selectionModel()->isRowSelected(current.row()))
        return LessonModel->rowKey(current.row());
    const QModelIndexList rows = LessonView->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : LessonModel->rowKey(rows.first().row());
}

QList<qint64> frmSPRAV::SelectedLessonKeys() const {
    QList<qint64> keys;
    if (!LessonView || !LessonView->selectionModel()) return keys;
    QModelIndexList rows = LessonView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) keys << LessonModel->rowKey(i.row());
    return keys;
}

bool frmSPRAV::SelectLessonRow(int row) {
    if (!LessonView || row < 0 || row >= LessonModel->rowCount()) return false;
    const QModelIndex index = LessonModel->index(row, 1);
    LessonView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LessonView->scrollTo(index);
    return true;
}

void frmSPRAV::RefLessons(bool keepRows) {
    if (!LessonView) return;
    // The rows down to the one the user was on are read again, so that it is still
    // there; after a delete the row that took its place is chosen.
    const qint64 key = CurrentLessonKey();
    const int position =
        LessonView->currentIndex().isValid() ? LessonView->currentIndex().row() : 0;
    // Down to the chosen row and the last row on the screen and a page beyond (rows come
    // and go before them), not every row ever read: the view itself reads a page more
    // than it is given.
    const QModelIndex lastShown =
        LessonView->indexAt(QPoint(1, LessonView->viewport()->height() - 1));
    const int shown = std::max(position, lastShown.isValid() ? lastShown.row() : 0) + 1;
    const int rows =
        keepRows ? std::min(int(LessonModel->rowCount()), shown + LessonListModel::kPageRows) : 0;
    const int header = SortColumn >= 2 && SortColumn <= int(Columns.size()) ? SortColumn : 1;
    LessonModel->reload(header >= 2 ? ListColumnOfHeader(header) : int(LessonPages::kDate),
                        header >= 2 && SortDescending, rows);
    QHeaderView* view = LessonView->header();
    view->setSortIndicatorShown(header >= 2);
    if (header >= 2)
        view->setSortIndicator(ListColumnOfHeader(header),
                               SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int found = key >= 1 ? LessonModel->rowOfKey(key) : -1;
    if (found >= 0)
        SelectLessonRow(found);
    else
        SelectLessonRow(keepRows ? std::min(position, LessonModel->rowCount() - 1) : 0);
    FitLessonColumns();
    LessonView->setFocus();
}
