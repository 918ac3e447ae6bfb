// The user manual tells what the program does: read as its reader gets it (the text of
// the PDF the build makes), it names only commands the menus offer, the directories the
// menu lists, the window the working date opens and the folder the data is kept in.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <optional>

#include "MainWindowFixture.h"
#include "platform/Folders.h"
#include "services/UserManual.h"
#include "support/TestSupport.h"

namespace {

// The manual's text as pdftotext gives it, its lines joined into one.
QString manualText() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) return QString();
    QProcess p;
    p.start(pdftotext, {QStringLiteral(TESSORA_BUILD_SHARE_DIR "/") + LocalManualFileName(),
                        QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

QString withoutAccessKey(QString caption) { return caption.remove(QLatin1Char('&')); }

class ManualTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        text_ = manualText();
        if (text_.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    }

    // The items each menu shows, by the menu's caption; a submenu's by its own caption.
    QHash<QString, QStringList> shownItems() const {
        QHash<QString, QStringList> items;
        QList<QMenu*> menus;
        for (QAction* a : window_->menuBar()->actions())
            if (a->menu()) menus << a->menu();
        while (!menus.isEmpty()) {
            QMenu* menu = menus.takeFirst();
            QStringList& shown = items[withoutAccessKey(menu->title())];
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                if (a->menu()) menus << a->menu();
                shown << withoutAccessKey(a->text());
            }
        }
        return items;
    }

    QString text_;
};

}  // namespace

TEST_F(ManualTest, NamesOnlyTheCommandsTheMenusOffer) {
    const QHash<QString, QStringList> items = shownItems();
    // "Меню - Команда" wherever the manual names a menu's command.
    const QRegularExpression path(QStringLiteral("(%1) - ").arg(items.keys().join('|')));
    int named = 0;
    for (auto m = path.globalMatch(text_); m.hasNext();) {
        const QRegularExpressionMatch match = m.next();
        const QString rest = text_.mid(match.capturedEnd());
        const QStringList& shown = items.value(match.captured(1));
        const bool offered = std::any_of(shown.begin(), shown.end(), [&rest](const QString& item) {
            return rest.startsWith(item) &&
                   (rest.size() == item.size() || !rest.at(item.size()).isLetterOrNumber());
        });
        EXPECT_TRUE(offered) << (match.captured(0) + rest.left(40)).toStdString();
        ++named;
    }
    EXPECT_GE(named, 10);

    // The directories the menu lists, in its order, and none it does not show.
    const QRegularExpressionMatch list =
        QRegularExpression(QStringLiteral("меню Справочники: ([^.]*)\\.")).match(text_);
    ASSERT_TRUE(list.hasMatch());
    QStringList directories;
    for (auto m = QRegularExpression(QStringLiteral("«([^»]+)»")).globalMatch(list.captured(1));
         m.hasNext();)
        directories << m.next().captured(1);
    EXPECT_EQ(directories, items.value(QStringLiteral("Справочники")));
    EXPECT_FALSE(
        items.value(QStringLiteral("Справочники")).contains(QStringLiteral("Пользователи")));
}

// A click on the working date opens the window the manual names.
TEST_F(ManualTest, NamesTheWindowTheWorkingDateOpens) {
    QString opened;
    script_.drive([&opened](QDialog* d) {
        opened = d->windowTitle();
        d->reject();
    });
    auto* date = window_->findChild<QLabel*>(QStringLiteral("sbPanel2"));
    ASSERT_NE(date, nullptr);
    QTest::mouseClick(date, Qt::LeftButton);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(text_.contains(QStringLiteral("Рабочая дата показана в правой части строки "
                                              "состояния; щелчок по ней открывает окно «") +
                               opened + QStringLiteral("»")))
        << opened.toStdString();
}

// The data folder the manual names is the one the program makes when no TESSORA_HOME is
// set.
TEST_F(ManualTest, NamesTheDataFolderTheProgramUses) {
    const QString home = TestFile(QStringLiteral("home"));
    QDir().mkpath(home);
    QString folder;
    {
        const ScopedEnv user("HOME", home);
        const ScopedEnv own("TESSORA_HOME", std::nullopt);
        const ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        SetProgramFolder(QString());
        folder = ProgramFolder();
        SetProgramFolder(TestFolder());
    }
    ASSERT_TRUE(folder.startsWith(home + QLatin1Char('/'))) << folder.toStdString();
    const QString shown = QStringLiteral("~") + folder.mid(home.size());
    QStringList named;
    for (auto m = QRegularExpression(QStringLiteral("~/[^\\s)]+")).globalMatch(text_); m.hasNext();)
        named << m.next().captured(0);
    EXPECT_EQ(named, QStringList{shown});
}
