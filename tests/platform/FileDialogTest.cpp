// Qt's own file dialog writes sizes, kinds and dates in Russian; as a save dialog it asks
// nothing about a file already there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "platform/FileDialog.h"
#include "platform/Prompt.h"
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

// The save dialog hands back the name typed over a file of that name without a question
// of its own: its question would be about the name as typed, before the save adds its
// extension, so the save asks about the file it really writes itself.
TEST(SaveDialog, AsksNothingOfItsOwnAboutAFileAlreadyThere) {
    const QString folder = TestFile(QStringLiteral("Документы"));
    const QString earlier = WriteTestFile(QStringLiteral("Документы/ведомость.pdf"), "earlier");
    QStringList boxes;
    bool typed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // A question first: answered "Нет", and the dialog given up after it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            boxes << box->text();
            QTimer::singleShot(0, box->button(QMessageBox::No), &QAbstractButton::click);
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            if (typed) {
                dialog->reject();
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(QStringLiteral("ведомость.pdf"));
            typed = true;
            // Pressed once this handler is done: what the key opens runs in its own loop.
            QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
            return;
        }
    });
    user.start(100);
    const QString chosen = GetSaveFileName(QStringLiteral("Сохранить печатную форму"), folder,
                                           QStringLiteral("Файлы PDF (*.pdf)"));
    user.stop();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(chosen.toStdString(), earlier.toStdString());
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
}
