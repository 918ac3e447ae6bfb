#include "platform/ChildWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/Shell.h"

namespace {

// The items a child window shows while it is active, kept on the window itself so that
// the area's one menu update reads them from whichever child is active.
const char* const kItemsProperty = "actionMenuItems";
const char* const kMenuHooked = "actionMenuHooked";

// Watches the frame for the user's sizing (below).
void watchSize(QMdiSubWindow* sub);

void showItems(const QStringList& items) {
    Shell* shell = TheShell();
    QMenu* menu = shell ? shell->actionMenu() : nullptr;
    if (!menu) return;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->objectName().isEmpty())
            a->setVisible(items.contains(a->objectName()));
    menu->menuAction()->setVisible(!items.isEmpty());
}

}  // namespace

void UpdateActionMenu(QMdiArea* area) {
    if (!area) return;
    // While a dialog or another program has the focus no child is active: the one that
    // was keeps its items.
    QMdiSubWindow* sub = area->activeSubWindow();
    if (!sub) sub = area->currentSubWindow();
    QWidget* w = sub && !sub->isHidden() ? sub->widget() : nullptr;
    showItems(w ? w->property(kItemsProperty).toStringList() : QStringList());
}

ChildActivation::ChildActivation(QWidget* window, const QStringList& actionItems)
    : window_(window), items_(actionItems) {
    window->setProperty(kItemsProperty, actionItems);
}

void ChildActivation::shown() {
    if (hooked_ || !window_) return;
    hooked_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget())) {
        watchSize(sub);
        if (QMdiArea* area = sub->mdiArea()) {
            if (!area->property(kMenuHooked).toBool()) {
                area->setProperty(kMenuHooked, true);
                QObject::connect(area, &QMdiArea::subWindowActivated, area,
                                 [area] { UpdateActionMenu(area); });
            }
            QObject::connect(area, &QMdiArea::subWindowActivated, window_,
                             [this](QMdiSubWindow* s) { areaActivated(s); });
            if (area->activeSubWindow() == sub) {
                UpdateActionMenu(area);
                areaActivated(sub);
            }
            return;
        }
    }
    // A window of its own: showing it is its activation.
    showItems(items_);
    activate();
}

void ChildActivation::areaActivated(QMdiSubWindow* sub) {
    // The area reports no window while the application or a dialog has the focus, and
    // the same window again when it comes back: only a change of child counts.
    if (!sub || !window_) return;
    if (sub != window_->parentWidget())
        deactivate();
    else
        activate();
}

void ChildActivation::activate() {
    if (active_) return;
    active_ = true;
    if (onActivate) onActivate();
}

void ChildActivation::deactivate() {
    if (!active_) return;
    active_ = false;
    if (onDeactivate) onDeactivate();
}

void ChildActivation::closing() {
    if (!window_) return;
    deactivate();
    window_->setProperty(kItemsProperty, QStringList());
    auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
    if (sub && sub->mdiArea())
        UpdateActionMenu(sub->mdiArea());
    else
        showItems({});
}

void ChildActivation::fitOnce() {
    if (!fitted_) fit();
}

void ChildActivation::fit() {
    if (!window_ || userSized_) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) {
        // A window of its own: a size other than the last fit's is the user's.
        if (fitted_ && window_->size() != fittedSize_) {
            if (!window_->isMaximized() && !window_->isMinimized()) userSized_ = true;
            return;
        }
        fitted_ = true;
        const QSize inner = window_->sizeHint();
        if (inner.isValid()) window_->resize(inner);
        fittedSize_ = window_->size();
        return;
    }
    if (fitted_) {
        // Maximized or minimized, the size is the state's: the fitted one comes back
        // with the restore.
        if (sub->isMaximized() || sub->isMinimized()) return;
        if (UserSizedFrame(sub)) {
            userSized_ = true;
            return;
        }
        // Tiled or cascaded to another size: it stays where the arrangement put it.
        if (sub->size() != OwnFrameSize(sub)) return;
    }
    fitted_ = true;
    const QSize inner = window_->sizeHint();
    if (!inner.isValid()) return;
    const NormalForSizing normal(sub);
    const QSize room = area->viewport()->size();
    const QSize decoration = sub->size() - window_->size();
    const QSize wanted = (inner + decoration).boundedTo(room);
    QPoint at = sub->pos();
    at.setX(std::max(0, std::min(at.x(), room.width() - wanted.width())));
    at.setY(std::max(0, std::min(at.y(), room.height() - wanted.height())));
    sub->resize(wanted);
    sub->move(at);
    KeepOwnFrameSize(sub);
}

// ---- the size of a child window's frame ----

namespace {

// Kept on the frame itself: its own size, the size the program gave it last, whether the
// user has sized it, and whether the mouse holds its border now.
const char* const kOwnSize = "ownFrameSize";
const char* const kGivenSize = "givenFrameSize";
const char* const kUserSized = "userSizedFrame";
const char* const kBorderHeld = "frameBorderHeld";
const char* const kWatched = "frameSizeWatched";

bool normalState(const QMdiSubWindow* sub) { return !sub->isMaximized() && !sub->isMinimized(); }

// The frame shows a sizing cursor where the mouse lies on its border or corner.
bool onBorder(const QMdiSubWindow* sub) {
    switch (sub->cursor().shape()) {
        case Qt::SizeVerCursor:
        case Qt::SizeHorCursor:
        case Qt::SizeBDiagCursor:
        case Qt::SizeFDiagCursor:
            return true;
        default:
            return false;
    }
}

// Grown by its window's least size (what it shows grew): that size becomes its own too.
void noteGrowth(QMdiSubWindow* sub) {
    const QSize given = sub->property(kGivenSize).toSize();
    if (!given.isValid() || !normalState(sub) || sub->size() == given) return;
    if (sub->size() != given.expandedTo(LeastFrameSize(sub))) return;
    if (sub->property(kOwnSize).toSize() == given) sub->setProperty(kOwnSize, sub->size());
    sub->setProperty(kGivenSize, sub->size());
}

// Only the user sizes a frame by its border (the mouse holding it) or by "Размер" of its
// window menu (the frame then holds the mouse and the arrow keys size it). Whatever else
// changes its size (maximizing, minimizing, restoring, tiling, the cascade, the program's
// own fitting) is not his.
class FrameSizeWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // (A frame being destroyed is no frame any more.)
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        if (!sub) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    sub->setProperty(kBorderHeld, normalState(sub) && onBorder(sub));
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
                sub->setProperty(kBorderHeld, false);
                break;
            case QEvent::Resize:
                if (normalState(sub) &&
                    (sub->property(kBorderHeld).toBool() || QWidget::mouseGrabber() == sub)) {
                    sub->setProperty(kOwnSize, sub->size());
                    sub->setProperty(kGivenSize, sub->size());
                    sub->setProperty(kUserSized, true);
                }
                break;
            default:
                break;
        }
        return false;
    }
};

void watchSize(QMdiSubWindow* sub) {
    if (sub->property(kWatched).toBool()) return;
    static FrameSizeWatch* const watch = new FrameSizeWatch;
    sub->setProperty(kWatched, true);
    sub->installEventFilter(watch);
}

}  // namespace

NormalForSizing::NormalForSizing(QMdiSubWindow* sub) : sub_(sub) {
    if (!sub || !sub->isMaximized()) return;
    maximized_ = true;
    sub->showNormal();
}

NormalForSizing::~NormalForSizing() {
    if (maximized_ && sub_) sub_->showMaximized();
}

void KeepOwnFrameSize(QMdiSubWindow* sub) {
    if (!sub) return;
    watchSize(sub);
    sub->setProperty(kOwnSize, sub->size());
    sub->setProperty(kGivenSize, sub->size());
}

QSize LeastFrameSize(QMdiSubWindow* sub) {
    if (!sub) return {};
    QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
    if (QWidget* w = sub->widget(); w && !sub->isMaximized() && !sub->isMinimized())
        least = least.expandedTo(w->minimumSize().expandedTo(w->minimumSizeHint()) +
                                 (sub->size() - w->size()));
    return least;
}

void ArrangeFrame(QMdiSubWindow* sub, const QRect& frame) {
    if (!sub) return;
    watchSize(sub);
    noteGrowth(sub);
    // A frame the program never sized: its size now is its own.
    if (!sub->property(kOwnSize).toSize().isValid()) sub->setProperty(kOwnSize, sub->size());
    // Never below the size it is usable at, though it then overlaps the next.
    sub->setGeometry(QRect(frame.topLeft(), frame.size().expandedTo(LeastFrameSize(sub))));
    sub->setProperty(kGivenSize, sub->size());
}

int LeastViewHeight(const QAbstractItemView* view, int rows) {
    if (!view) return 0;
    const int row = std::max(view->sizeHintForRow(0), view->fontMetrics().height() + 4);
    int header = 0;
    if (const auto* tree = qobject_cast<const QTreeView*>(view); tree && !tree->isHeaderHidden())
        header = tree->header()->sizeHint().height();
    else if (const auto* table = qobject_cast<const QTableView*>(view);
             table && table->horizontalHeader()->isVisibleTo(table))
        header = table->horizontalHeader()->sizeHint().height();
    return header + rows * row + 2 * view->frameWidth() +
           view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

QSize OwnFrameSize(QMdiSubWindow* sub) {
    if (!sub) return {};
    noteGrowth(sub);
    const QSize own = sub->property(kOwnSize).toSize();
    return own.isValid() ? own : sub->size();
}

bool UserSizedFrame(QMdiSubWindow* sub) { return sub && sub->property(kUserSized).toBool(); }

int FrozenGridWidth(const QTableView* grid, int columns) {
    if (!grid || !grid->model()) return 0;
    int width = 2 * grid->frameWidth() +
                grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    for (int c = 0; c < columns && c < grid->model()->columnCount(); ++c)
        width += grid->columnWidth(c);
    // and one more column beside them
    if (columns < grid->model()->columnCount()) width += grid->columnWidth(columns);
    return width;
}
