#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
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

}  // namespace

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
            const QRect room = screen->availableGeometry();
            const int width = std::min(dialog->width() + grow, room.width() - 40);
            if (width <= dialog->width()) return;
            // Widened, it stands where it was placed: over the middle of the window it
            // belongs to (or where it was), whole on the screen. Its place is given with
            // its new size, never left to what the window system last told of it.
            const QRect frame = dialog->frameGeometry();
            const QRect inner = dialog->geometry();
            const QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(),
                                 frame.right() - inner.right(), frame.bottom() - inner.bottom());
            const QWidget* owner =
                dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
            const QPoint middle =
                owner && owner->isVisible() ? owner->frameGeometry().center() : frame.center();
            const QSize outer(width + edges.left() + edges.right(),
                              inner.height() + edges.top() + edges.bottom());
            QRect placed(QPoint(middle.x() - outer.width() / 2, middle.y() - outer.height() / 2),
                         outer);
            placed.moveLeft(std::clamp(placed.left(), room.left(),
                                       std::max(room.left(), room.right() + 1 - outer.width())));
            placed.moveTop(std::clamp(placed.top(), room.top(),
                                      std::max(room.top(), room.bottom() + 1 - outer.height())));
            dialog->setGeometry(placed.marginsRemoved(edges));
        });
    });
}
