#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

namespace {

const QLocale& russian() {
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// The dialog's file list with the size, kind and date columns written in Russian.
class RussianFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() >= 1 && index.column() <= 3) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                const QFileInfo info = files->fileInfo(source);
                if (!info.filePath().isEmpty()) {
                    switch (index.column()) {
                        case 1:
                            return info.isDir() ? QString() : RussianFileSize(info.size());
                        case 2:
                            return RussianFileKind(info);
                        case 3:
                            return RussianFileTime(files->lastModified(source));
                        default:
                            break;
                    }
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Keeps a dialog placed from the size it has each time its size changes (see
// KeepFileDialogPlaced).
class DialogPlacer : public QObject {
public:
    explicit DialogPlacer(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_) {
            switch (event->type()) {
                case QEvent::Show:
                    watchInput();
                    place();
                    break;
                case QEvent::Resize:
                    place();
                    break;
                case QEvent::Move:
                    noteMove();
                    break;
                case QEvent::Paint:
                    shown_ = true;
                    break;
                default:
                    break;
            }
        } else if (watched == input_) {
            switch (event->type()) {
                case QEvent::MouseButtonPress:
                case QEvent::KeyPress:
                case QEvent::Wheel:
                    // The user works in it now: it is not moved under his hand.
                    centred_ = false;
                    break;
                default:
                    break;
            }
        }
        return false;
    }

private:
    // The user's keys and clicks reach the dialog's window before any of its controls.
    void watchInput() {
        if (input_ || !dialog_->windowHandle()) return;
        input_ = dialog_->windowHandle();
        input_->installEventFilter(this);
    }

    // A move that is none of the placement's and comes with no new size, once the dialog
    // has been painted, is the user's (or the window system's, with a place of its own):
    // from then on the dialog stays where it was put. One that leaves it partly off the
    // screen before the user has moved it himself is the window system's: the dialog is
    // put back as the placement puts it (a few times, should the window system insist).
    void noteMove() {
        if (!placing_ && shown_ && dialog_->size() == size_ &&
            dialog_->geometry().topLeft() != placedAt_) {
            if (!movedByUser_ && !wholeOnScreen() && putBack_ < kPutBackTimes) {
                ++putBack_;
                QTimer::singleShot(0, this, [this] { place(); });
            } else {
                centred_ = false;
                movedByUser_ = wholeOnScreen();
            }
        }
        size_ = dialog_->size();
    }

    bool wholeOnScreen() const {
        const QScreen* screen = dialog_->screen();
        return !screen || screen->availableGeometry().contains(dialog_->frameGeometry());
    }

    // Over the middle of the window the dialog belongs to, as long as it is to be kept
    // there, else where it stands; either way whole on the screen, with the size the
    // dialog has now. Its place is given with that size, never left to what the window
    // system last told of it.
    void place() {
        size_ = dialog_->size();
        if (placing_ || !dialog_->isVisible()) return;
        const QWidget* owner =
            dialog_->parentWidget() ? dialog_->parentWidget()->window() : nullptr;
        if (owner && !owner->isVisible()) owner = nullptr;
        const QScreen* screen = owner && centred_ ? owner->screen() : dialog_->screen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QRect frame = dialog_->frameGeometry();
        const QRect inner = dialog_->geometry();
        const QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(),
                             frame.right() - inner.right(), frame.bottom() - inner.bottom());
        const QPoint middle = owner && centred_ ? owner->frameGeometry().center() : frame.center();
        const QSize outer = frame.size();
        QRect placed(QPoint(middle.x() - outer.width() / 2, middle.y() - outer.height() / 2),
                     outer);
        placed.moveLeft(std::clamp(placed.left(), room.left(),
                                   std::max(room.left(), room.right() + 1 - outer.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(),
                                  std::max(room.top(), room.bottom() + 1 - outer.height())));
        placedAt_ = placed.marginsRemoved(edges).topLeft();
        if (placedAt_ == inner.topLeft()) return;
        placing_ = true;
        dialog_->setGeometry(QRect(placedAt_, inner.size()));
        placing_ = false;
    }

    QWidget* dialog_;
    QPointer<QWindow> input_;
    bool centred_ = true;       // kept over the middle of its window
    bool shown_ = false;        // painted at least once
    bool placing_ = false;      // the placement itself moves it
    bool movedByUser_ = false;  // moved by the user, whole on the screen
    static constexpr int kPutBackTimes = 5;
    int putBack_ = 0;  // how often a move of the window system's was undone
    QPoint placedAt_;
    QSize size_;
};

}  // namespace

void KeepFileDialogPlaced(QWidget* dialog) {
    if (dialog) new DialogPlacer(dialog);
}

QString RussianFileSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(std::max<qint64>(bytes, 0)) + QStringLiteral(" байт");
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return russian().toString(value, 'f', value < 100 ? 1 : 0) + QLatin1Char(' ') +
           QString::fromUtf8(units[unit]);
}

QString RussianFileKind(const QFileInfo& info) {
    if (info.isDir()) return QStringLiteral("Папка");
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) return QStringLiteral("Файл");
    return QStringLiteral("Файл ") + suffix.toUpper();
}

QString RussianFileTime(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

void RussifyFileDialog(QFileDialog* dialog) {
    if (!dialog) return;
    // Only Qt's own dialog takes a proxy; a desktop dialog ignores it.
    dialog->setProxyModel(new RussianFileList(dialog));
    // The size, kind and date show whole in the detailed view: their columns take the
    // width of their texts each time a folder has been read, and the dialog widens for
    // them as far as the screen allows.
    auto* files = dialog->findChild<QFileSystemModel*>();
    if (!files) return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, [dialog] {
        QTimer::singleShot(0, dialog, [dialog] {
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            if (!view || !view->model()) return;
            int grow = 0;
            for (int c = 1; c <= 3 && c < view->model()->columnCount(view->rootIndex()); ++c) {
                const int before = view->columnWidth(c);
                view->resizeColumnToContents(c);
                grow += std::max(0, view->columnWidth(c) - before);
            }
            if (grow <= 0 || !dialog->isVisible()) return;
            const QScreen* screen = dialog->screen();
            if (!screen) return;
            const int width =
                std::min(dialog->width() + grow, screen->availableGeometry().width() - 40);
            // Where it then stands is the placement's work (KeepFileDialogPlaced).
            if (width > dialog->width()) dialog->resize(width, dialog->height());
        });
    });
}
