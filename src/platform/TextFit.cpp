#include "platform/TextFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <climits>

namespace {

// The width the boxes take with every want cut to `cap`.
qint64 widthAtCap(const QList<int>& floors, const QList<int>& wants, int cap) {
    qint64 sum = 0;
    for (int i = 0; i < floors.size(); ++i) {
        const int floor = floors.at(i);
        if (floor <= 0) continue;
        sum += std::max(floor, std::min(std::max(floor, wants.value(i)), cap));
    }
    return sum;
}

const char* const kTipsInstalled = "cutTextTipsInstalled";

// Shows the whole text of a cut cell when the view asks for a tooltip.
class CutTextTips : public QObject {
public:
    CutTextTips(QAbstractItemView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !view_ || watched != view_->viewport())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        // A cell's own tooltip is the view's to show.
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
        if (!CellTextCut(view_, index)) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view_->viewport(), view_->visualRect(index));
        return true;
    }

private:
    QPointer<QAbstractItemView> view_;
};

// Draws a combo's current text ending in "…" where the combo is narrower than it.
class ElidingComboStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (element != CE_ComboBoxLabel || !combo || combo->editable) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionComboBox elided = *combo;
        elided.currentText = combo->fontMetrics.elidedText(combo->currentText, Qt::ElideRight,
                                                           labelWidth(*combo, widget));
        QProxyStyle::drawControl(element, &elided, painter, widget);
    }

    // The room the style gives the text of a combo (the common style draws the label one
    // pixel in from each side, after the icon).
    int labelWidth(const QStyleOptionComboBox& combo, const QWidget* widget) const {
        const QRect field = subControlRect(CC_ComboBox, &combo, SC_ComboBoxEditField, widget);
        int width = field.width() - 2;
        if (!combo.currentIcon.isNull()) width -= combo.iconSize.width() + 4;
        return std::max(0, width);
    }
};

const char* const kElidedCombo = "elidedComboText";

// A list view lays its rows out as wide as their texts and scrolls sideways; this keeps
// each row within the view, so that a longer text ends in "…".
class WithinViewDelegate : public QStyledItemDelegate {
public:
    WithinViewDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (view_)
            size.setWidth(std::min(size.width(),
                                   std::max(0, view_->viewport()->width() - 2 * view_->spacing())));
        return size;
    }

private:
    QPointer<QListView> view_;
};

QStyleOptionComboBox comboOption(const QComboBox* combo) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.currentText = combo->currentText();
    opt.currentIcon = combo->itemIcon(combo->currentIndex());
    opt.iconSize = combo->iconSize();
    opt.subControls = QStyle::SC_All;
    return opt;
}

// Shows a cut combo text whole in the combo's tooltip.
class ComboTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo || event->type() != QEvent::ToolTip || !ComboTextCut(combo)) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), combo->currentText(),
                           combo);
        return true;
    }
};

const char* const kWholeText = "elidedLabelWholeText";

// The room a label gives its text: its contents less the margin, and the indent that a
// label with a frame keeps at the side it aligns to.
int labelTextRoom(const QLabel* label) {
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    return std::max(0, label->contentsRect().width() - 2 * label->margin() - std::max(0, indent));
}

// Shows the whole text of the label as far as it fits, cut with "…" beyond.
void fitLabelText(QLabel* label) {
    const QString whole = label->property(kWholeText).toString();
    const QString shown =
        label->fontMetrics().elidedText(whole, Qt::ElideRight, labelTextRoom(label));
    if (label->text() != shown) label->setText(shown);
    const QString tip = shown == whole ? QString() : whole;
    if (label->toolTip() != tip) label->setToolTip(tip);
}

// Fits the label's text again whenever its room or font changes.
class LabelFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::FontChange:
            case QEvent::StyleChange:
                if (auto* label = qobject_cast<QLabel*>(watched)) fitLabelText(label);
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

int WidthCap(int room, const QList<int>& floors, const QList<int>& wants) {
    int widest = 0;
    for (int i = 0; i < floors.size(); ++i)
        if (floors.at(i) > 0) widest = std::max({widest, floors.at(i), wants.value(i)});
    if (widthAtCap(floors, wants, widest) <= room) return widest;
    if (widthAtCap(floors, wants, 0) >= room) return 0;
    // The width at a cap grows with the cap: the largest cap that still fits.
    int low = 0, high = widest;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (widthAtCap(floors, wants, mid) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

QList<int> CapWidthsToRoom(int room, const QList<int>& floors, const QList<int>& wants) {
    const int cap = WidthCap(room, floors, wants);
    QList<int> widths(floors.size(), 0);
    for (int i = 0; i < floors.size(); ++i)
        if (floors.at(i) > 0) widths[i] = CappedWidth(wants.value(i), cap, floors.at(i));
    // The pixels the cap leaves over (fewer than the boxes at the cap) go to those boxes.
    qint64 left = room - widthAtCap(floors, wants, cap);
    for (int i = 0; i < floors.size() && left > 0; ++i)
        if (floors.at(i) > 0 && widths.at(i) == cap && wants.value(i) > cap) {
            ++widths[i];
            --left;
        }
    return widths;
}

int CappedWidth(int want, int cap, int floor) { return std::max(floor, std::min(want, cap)); }

int SideColumnCap(int room) { return std::max(0, room / 3); }

int TitleWidthFor(const QWidget* window, const QString& title) {
    // Title bars draw the caption bold in the title font; the icon and the three buttons
    // take about what the style gives a sub-window's title bar for them.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QStyle* style = window ? window->style() : QApplication::style();
    const int button = style->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, window);
    const int icon = style->pixelMetric(QStyle::PM_TitleBarButtonIconSize, nullptr, window);
    const int around = 4 * std::max(button, icon + 8) + 40;
    return QFontMetrics(font).horizontalAdvance(title) + around;
}

int ScreenRoomWidth(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : INT_MAX;
}

bool CellTextCut(const QAbstractItemView* view, const QModelIndex& index) {
    if (!view || !index.isValid()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return false;
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualRect(index);
    const QVariant font = index.data(Qt::FontRole);
    opt.font = font.isValid() ? font.value<QFont>() : view->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.text = text;
    opt.features |= QStyleOptionViewItem::HasDisplay;
    if (index.data(Qt::DecorationRole).isValid()) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = view->iconSize().isValid()
                                 ? view->iconSize()
                                 : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize),
                                         view->style()->pixelMetric(QStyle::PM_SmallIconSize));
    }
    if (index.data(Qt::CheckStateRole).isValid())
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
    // The style draws the text this far in from each side of its rectangle.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return opt.fontMetrics.horizontalAdvance(text) > textRect.width() - 2 * margin;
}

void ShowCutTextsInToolTips(QAbstractItemView* view) {
    if (!view || view->property(kTipsInstalled).toBool()) return;
    view->setProperty(kTipsInstalled, true);
    view->setTextElideMode(Qt::ElideRight);
    view->viewport()->installEventFilter(new CutTextTips(view));
    // A plain list of texts: its rows keep within it (one with a delegate of its own keeps
    // that).
    auto* list = qobject_cast<QListView*>(view);
    if (list && list->viewMode() == QListView::ListMode && !list->isWrapping() &&
        list->itemDelegate() &&
        list->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
        list->setItemDelegate(new WithinViewDelegate(list));
        list->setResizeMode(QListView::Adjust);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void ElideComboText(QComboBox* combo) {
    if (!combo || combo->property(kElidedCombo).toBool()) return;
    combo->setProperty(kElidedCombo, true);
    auto* style = new ElidingComboStyle;
    style->setParent(combo);
    combo->setStyle(style);
    combo->installEventFilter(new ComboTips(combo));
    ShowCutTextsInToolTips(combo->view());
}

bool ComboTextCut(const QComboBox* combo) {
    if (!combo || combo->isEditable() || combo->currentText().isEmpty()) return false;
    QStyleOptionComboBox opt = comboOption(combo);
    opt.rect = combo->rect();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                       QStyle::SC_ComboBoxEditField, combo);
    int width = field.width() - 2;
    if (!opt.currentIcon.isNull()) width -= opt.iconSize.width() + 4;
    return combo->fontMetrics().horizontalAdvance(combo->currentText()) > width;
}

int ComboWidthFor(const QComboBox* combo, const QString& text) {
    if (!combo) return 0;
    QStyleOptionComboBox opt = comboOption(combo);
    opt.currentText = text;
    const QSize content(combo->fontMetrics().horizontalAdvance(text) + 2,
                        combo->fontMetrics().height());
    const QSize size = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, combo);
    return size.width();
}

int ComboContentWidth(const QComboBox* combo) {
    if (!combo) return 0;
    QString longest;
    int widest = -1;
    const QFontMetrics metrics = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
        const int w = metrics.horizontalAdvance(combo->itemText(i));
        if (w > widest) {
            widest = w;
            longest = combo->itemText(i);
        }
    }
    return ComboWidthFor(combo, longest);
}

void ElideLabelText(QLabel* label) {
    if (!label || label->property(kWholeText).isValid()) return;
    label->setProperty(kWholeText, label->text());
    label->setWordWrap(false);
    label->setTextFormat(Qt::PlainText);
    // Neither the text's width nor its minimum counts in the layout.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->installEventFilter(new LabelFit(label));
    fitLabelText(label);
}

void SetElidedLabelText(QLabel* label, const QString& text) {
    if (!label) return;
    ElideLabelText(label);
    label->setProperty(kWholeText, text);
    fitLabelText(label);
}

QString ElidedLabelWholeText(const QLabel* label) {
    if (!label) return QString();
    const QVariant whole = label->property(kWholeText);
    return whole.isValid() ? whole.toString() : label->text();
}

void SetTextFromStart(QLineEdit* edit, const QString& text) {
    if (!edit) return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

int LineEditWidthFor(const QLineEdit* edit, const QString& text) {
    if (!edit) return 0;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps a margin of two pixels on each side of its text, and one for the
    // cursor.
    const QSize content(
        edit->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 + 1,
        edit->fontMetrics().height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, content, edit).width();
}
