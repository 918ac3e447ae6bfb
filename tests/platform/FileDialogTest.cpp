// Qt's own file dialog writes sizes, kinds and dates in Russian.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTreeView>

#include "platform/FileDialog.h"
#include "support/TestSupport.h"

TEST(FileDialogTexts, SizesKindsAndTimesInRussian) {
    EXPECT_EQ(RussianFileSize(0), QStringLiteral("0 байт"));
    EXPECT_EQ(RussianFileSize(1023), QStringLiteral("1023 байт"));
    EXPECT_EQ(RussianFileSize(5000), QStringLiteral("4,9 КБ"));
    EXPECT_EQ(RussianFileSize(3 * 1024 * 1024 + 300 * 1024), QStringLiteral("3,3 МБ"));
    EXPECT_EQ(RussianFileSize(qint64(500) * 1024 * 1024), QStringLiteral("500 МБ"));
    EXPECT_EQ(RussianFileSize(qint64(3) * 1024 * 1024 * 1024 / 2), QStringLiteral("1,5 ГБ"));
    EXPECT_EQ(RussianFileTime(QDateTime(QDate(2023, 1, 24), QTime(11, 13, 39))),
              QStringLiteral("24.01.2023 11:13"));
}

TEST(FileDialogTexts, QtsOwnDialogListsFilesInRussian) {
    const QString folder = TestFile(QStringLiteral("files"));
    QDir().mkpath(folder + QStringLiteral("/Папка"));
    WriteTestFile(QStringLiteral("files/отчет.pdf"), QByteArray(5000, 'x'));
    WriteTestFile(QStringLiteral("files/README"), QByteArray(12, 'x'));
    // A kind longer than the column Qt gives it at first.
    WriteTestFile(QStringLiteral("files/журнал.archive-sqlite3"), QByteArray(12, 'x'));

    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    RussifyFileDialog(&dialog);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    QAbstractItemModel* model = view->model();
    QStringList rows;
    for (int attempt = 0; attempt < 200 && rows.size() < 4; ++attempt) {
        ProcessEvents();
        rows.clear();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r) {
            QStringList cells;
            for (int c = 0; c < 3; ++c) cells << model->index(r, c, root).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    rows.sort();
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("README|12 байт|Файл"), QStringLiteral("Папка||Папка"),
                           QStringLiteral("журнал.archive-sqlite3|12 байт|Файл ARCHIVE-SQLITE3"),
                           QStringLiteral("отчет.pdf|4,9 КБ|Файл PDF")}));
    const QModelIndex first = model->index(0, 3, view->rootIndex());
    EXPECT_TRUE(QDateTime::fromString(first.data().toString(), QStringLiteral("dd.MM.yyyy HH:mm"))
                    .isValid())
        << first.data().toString().toStdString();
    // The size, kind and date columns show their texts whole.
    for (int attempt = 0; attempt < 50; ++attempt) ProcessEvents();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        for (int c = 1; c <= 3; ++c) {
            const QString text = model->index(r, c, view->rootIndex()).data().toString();
            // The cell's text margins are 3 pixels on each side.
            EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(text) + 6)
                << text.toStdString();
        }
    dialog.reject();
}
