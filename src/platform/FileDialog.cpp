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
            int width = dialog->width() + grow;
            if (const QScreen* screen = dialog->screen())
                width = std::min(width, screen->availableGeometry().width() - 40);
            if (width > dialog->width()) dialog->resize(width, dialog->height());
        });
    });
}
