#include "platform/ChildWindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/Shell.h"

namespace {

// The items a child window shows while it is active, kept on the window itself so that
// the area's one menu update reads them from whichever child is active.
const char* const kItemsProperty = "actionMenuItems";
const char* const kMenuHooked = "actionMenuHooked";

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
    QWidget* frame = area ? static_cast<QWidget*>(sub) : window_.data();
    if (fitted_) {
        // Maximized or minimized, the size is the state's: the fitted one comes back
        // with the restore.
        if (frame->isMaximized() || frame->isMinimized()) return;
        if (frame->size() != fittedSize_) {
            userSized_ = true;
            return;
        }
    }
    fitted_ = true;
    const QSize inner = window_->sizeHint();
    if (!inner.isValid()) return;
    if (!area) {
        window_->resize(inner);
        fittedSize_ = window_->size();
        return;
    }
    // A maximized frame is restored for the moment of the sizing, so that its normal
    // size becomes the fitted one; nothing is painted in between.
    const bool maximized = sub->isMaximized();
    if (maximized) sub->showNormal();
    const QSize room = area->viewport()->size();
    const QSize decoration = sub->size() - window_->size();
    const QSize wanted = (inner + decoration).boundedTo(room);
    QPoint at = sub->pos();
    at.setX(std::max(0, std::min(at.x(), room.width() - wanted.width())));
    at.setY(std::max(0, std::min(at.y(), room.height() - wanted.height())));
    sub->resize(wanted);
    sub->move(at);
    fittedSize_ = sub->size();
    if (maximized) sub->showMaximized();
}
