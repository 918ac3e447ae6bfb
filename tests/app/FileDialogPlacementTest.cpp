// Where the program's file dialogs open: over the middle of the main window, whole on
// the screen, also when the dialog widens for the texts of its file list and when the
// window manager gives it its size only after it is shown, and when it moves the dialog
// partly off the screen after its first paint; on a 1024×768 screen, with the main
// window at each of its edges.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Folders.h"
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// How long a step of the test waits for the program before it gives up: long enough
// for a loaded machine, never part of what is asserted.
constexpr int kPatienceMs = 60000;

// Acts on the modal window the program shows next, once it is shown and is the one
// expected; after the patience, closes whatever modal window is up (the test then finds
// nothing recorded).
void whenModal(const std::function<bool(QWidget*)>& expected,
               const std::function<void(QWidget*)>& act,
               std::shared_ptr<QDeadlineTimer> deadline = nullptr) {
    if (!deadline) deadline = std::make_shared<QDeadlineTimer>(kPatienceMs);
    QTimer::singleShot(20, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && expected(w))
            act(w);
        else if (!deadline->hasExpired())
            whenModal(expected, act, deadline);
        else if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
}

template <class T>
bool is(QWidget* w) {
    return qobject_cast<T*>(w) != nullptr;
}

struct Seen {
    QString title;
    QRect frame;
    // Where the window system then moved it, partly off the screen (none: not moved).
    std::optional<QPoint> movedTo;
    QRect frameAfterMove;  // where it stood after that move
    QRect frameAfterUser;  // and after the user moved it himself, whole on the screen
    QPoint userPut;        // where he put it
};

// Whether the file dialog has read its folder and fitted its file list to it: the rows
// of what the folder holds (under the dialog's filter) are listed, the size, kind and
// date columns are as wide as their texts, and the window stands where it was last
// asked to stand.
bool settled(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model() || !dialog->windowHandle()) return false;
    QStringList patterns;
    for (const QString& filter : dialog->nameFilters())
        if (filter == dialog->selectedNameFilter())
            patterns = filter.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    const int held =
        int(dialog->directory()
                .entryList(patterns, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot)
                .size());
    if (view->model()->rowCount(view->rootIndex()) != held) return false;
    const QAbstractItemView* list = view;
    for (int c = 1; c <= 3; ++c) {
        const int texts = std::max(list->sizeHintForColumn(c), view->header()->sectionSizeHint(c));
        if (view->columnWidth(c) < texts) return false;
    }
    return dialog->windowHandle()->geometry() == dialog->geometry();
}

// Under X11 the dialog learns where the window manager put it only after it is shown:
// until then it believes it stands at the screen's corner, and a dialog that widens
// meanwhile is placed from there. A window manager that answers late gives the dialog
// its size only later still. Each file dialog here is put at that corner the moment it
// shows, before it has read its folder, as narrow and low as it may be; its size comes
// after it has settled (lateAnswer).
class StaleFirstPlace : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                if (const QScreen* screen = dialog->screen()) {
                    dialog->move(screen->availableGeometry().topLeft());
                    dialog->resize(dialog->minimumSize());
                }
        return false;
    }
};

// The size the window manager gives the dialog at last: as wide as the issue's dialogs
// were, higher than the room a low main window leaves under its middle.
constexpr QSize kLateSize(675, 430);

// The window manager's late answer: the dialog's size, once it has settled.
void lateAnswer(QFileDialog* dialog) {
    dialog->resize(kLateSize);
    EXPECT_TRUE(QTest::qWaitFor(
        [dialog] {
            ProcessEvents();
            return dialog->windowHandle()->geometry() == dialog->geometry();
        },
        kPatienceMs));
    ProcessEvents();
}

// Records where the file dialog stands once it has read its folder (and widened for
// its file list, where it does), then closes it as "Отмена" does.
std::function<void(QWidget*)> recordAndCancel(Seen* seen) {
    return [seen](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        if (QTest::qWaitFor([dialog] { return settled(dialog); }, kPatienceMs)) {
            lateAnswer(dialog);
            seen->title = dialog->windowTitle();
            seen->frame = dialog->frameGeometry();
            if (seen->movedTo) {
                // The window system moves the painted dialog, its size unchanged, partly off
                // the screen; then the user moves it himself.
                dialog->move(*seen->movedTo);
                QTest::qWait(50);
                ProcessEvents();
                seen->frameAfterMove = dialog->frameGeometry();
                dialog->move(seen->userPut);
                QTest::qWait(50);
                ProcessEvents();
                seen->frameAfterUser = dialog->frameGeometry();
            }
        }
        dialog->reject();
    };
}

// Qt's dialog remembers the widths of its file list's columns from its last use (in
// the user's Qt settings); every case starts as on a machine where none was used yet.
void forgetFileDialogs() {
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    qt.remove(QStringLiteral("FileDialog"));
}

void click(QWidget* box, QMessageBox::StandardButton which) {
    static_cast<QMessageBox*>(box)->button(which)->click();
}

class PlacementFixture : public testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        // A desktop set to a larger font, as many offices have it: the file list's texts
        // are wider than the columns the dialog starts with.
        font_ = QApplication::font();
        QFont larger = font_;
        larger.setPointSizeF(font_.pointSizeF() * 1.4);
        QApplication::setFont(larger);
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        OpenSampleDatabase();
        gDbReady = true;
        // What the folders of an office hold: earlier statements, and a download the
        // browser has not finished.
        const QString documents = JoinPath(ProgramFolder(), QStringLiteral("Документы"));
        for (const QString& folder : {documents, ProgramFolder()}) {
            QDir().mkpath(folder);
            WriteTestFile(JoinPath(folder, QStringLiteral("Сводный отчет 01.09.2023.pdf")),
                          QByteArray(1048000, 'x'));
            WriteTestFile(JoinPath(folder, QStringLiteral("Сводный отчет.pdf.crdownload")),
                          QByteArray(70000, 'x'));
        }
        window_ = std::make_unique<frmMain>();
        // Away from the middle of the screen, so that a dialog in the middle of the
        // screen is not taken for one in the middle of the window.
        const QRect screen = window_->screen()->availableGeometry();
        window_->setGeometry(screen.left() + 10, screen.top() + 10, screen.width() * 5 / 6,
                             screen.height() * 5 / 6);
        window_->show();
        ProcessEvents();
        qApp->installEventFilter(&stale_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&stale_);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window_.get() && w->isVisible()) w->close();
        if (window_) window_->close();
        window_.reset();
        ProcessEvents();
        ResetSharedState();
        QApplication::setFont(font_);
    }

    // The summary report asked for from the documents dialog, as the user does.
    void printSummary() {
        window_->runCommand(QStringLiteral("mnuotsvod"));
        QDialog* documents = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("frmHPrint") && w->isVisible())
                documents = qobject_cast<QDialog*>(w);
        ASSERT_TRUE(documents);
        ASSERT_TRUE(documents->findChild<QCheckBox*>(QStringLiteral("Ch4"))->isChecked());
        documents->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    }

    QFont font_;
    StaleFirstPlace stale_;
    std::unique_ptr<frmMain> window_;
};

// The test in a process of its own, whose offscreen screen is 1024×768.
const char* const kSmallScreenVar = "TESSORA_SMALL_SCREEN";

class PlacementOnASmallScreen : public PlacementFixture {
public:
    void TestBody() override;
};

[[maybe_unused]] const bool g_smallScreenRegistered =
    RegisterChildTest("FileDialogPlacementChild", "OnASmallScreen", kSmallScreenVar, __FILE__,
                      __LINE__, []() -> testing::Test* { return new PlacementOnASmallScreen; });

void PlacementOnASmallScreen::TestBody() {
    struct Case {
        const char* title;
        std::function<void(Seen*)> open;
    };
    const Case cases[] = {
        // "Печать" → "Нет": the PDF file.
        {"Сохранить печатную форму",
         [this](Seen* seen) {
             whenModal(is<QMessageBox>, [seen](QWidget* box) {
                 whenModal(is<QFileDialog>, recordAndCancel(seen));
                 click(box, QMessageBox::No);
             });
             printSummary();
         }},
        // "Печать" → "Да" → "Сохранить в Excel" of the preview.
        {"Сохранить книгу Excel",
         [this](Seen* seen) {
             whenModal(is<QMessageBox>, [seen](QWidget* box) {
                 whenModal(is<QPrintPreviewDialog>, [seen](QWidget* preview) {
                     whenModal(is<QFileDialog>, recordAndCancel(seen));
                     preview->findChild<QAction*>(QStringLiteral("keyExtra"))->trigger();
                     static_cast<QDialog*>(preview)->reject();
                 });
                 click(box, QMessageBox::Yes);
             });
             printSummary();
         }},
        {"Сохранить базу данных как",
         [this](Seen* seen) {
             whenModal(is<QFileDialog>, recordAndCancel(seen));
             window_->runCommand(QStringLiteral("mnuFileSaveAs"));
         }},
        {"Открыть базу данных",
         [this](Seen* seen) {
             whenModal(is<QFileDialog>, recordAndCancel(seen));
             window_->runCommand(QStringLiteral("mnuFileOpen"));
         }},
    };
    const QRect screen = window_->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    // The main window smaller than the dialogs' room, against each edge of the screen.
    const QSize size(600, 400);
    const struct {
        const char* name;
        QPoint at;
    } edges[] = {
        {"left", {screen.left(), screen.top() + 150}},
        {"right", {screen.right() + 1 - size.width(), screen.top() + 150}},
        {"top", {screen.left() + 200, screen.top()}},
        {"bottom", {screen.left() + 200, screen.bottom() + 1 - size.height()}},
    };
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.name);
        window_->resize(size);
        window_->move(edge.at);
        ProcessEvents();
        const QRect main = window_->frameGeometry();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            forgetFileDialogs();
            Seen seen;
            c.open(&seen);
            ProcessEvents();
            ASSERT_EQ(seen.title, QString::fromUtf8(c.title));
            EXPECT_TRUE(screen.contains(seen.frame))
                << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width() << "x"
                << seen.frame.height() << " beside the main window at " << main.x() << ","
                << main.y();
            // Over the middle of the main window, as far as the screen leaves room.
            QRect middle(QPoint(), seen.frame.size());
            middle.moveCenter(main.center());
            const int left =
                std::clamp(middle.left(), screen.left(), screen.right() + 1 - middle.width());
            const int top =
                std::clamp(middle.top(), screen.top(), screen.bottom() + 1 - middle.height());
            EXPECT_LE(std::abs(seen.frame.left() - left), 1) << seen.frame.left();
            EXPECT_LE(std::abs(seen.frame.top() - top), 1) << seen.frame.top();

            // The window system moves it after its first paint, its size unchanged, over
            // the edge of the screen the main window stands at: it is put back where it
            // was placed; the user's own move afterwards stays.
            Seen moved;
            const QSize frame = seen.frame.size();
            moved.movedTo = edge.name == std::string("left")    ? QPoint(screen.left() - 200, top)
                            : edge.name == std::string("right") ? QPoint(screen.right() - 200, top)
                            : edge.name == std::string("top")   ? QPoint(left, screen.top() - 150)
                                                              : QPoint(left, screen.bottom() - 150);
            moved.userPut = QPoint(screen.left() + 7, screen.top() + 9);
            forgetFileDialogs();
            c.open(&moved);
            ProcessEvents();
            ASSERT_EQ(moved.title, QString::fromUtf8(c.title));
            EXPECT_EQ(moved.frame.size(), frame);
            EXPECT_TRUE(screen.contains(moved.frameAfterMove))
                << moved.frameAfterMove.x() << "," << moved.frameAfterMove.y() << " "
                << moved.frameAfterMove.width() << "x" << moved.frameAfterMove.height();
            EXPECT_EQ(moved.frameAfterMove.topLeft(), moved.frame.topLeft());
            EXPECT_EQ(moved.frameAfterUser.topLeft(), moved.userPut);
        }
    }
}

}  // namespace

TEST(FileDialogPlacement, EveryFileDialogIsPlacedFromItsSizeWholeOnTheScreen) {
    const QString screen =
        WriteTestFile(QStringLiteral("screen.json"),
                      R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
            "screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
    env.insert(QString::fromLatin1(kSmallScreenVar), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FileDialogPlacementChild.OnASmallScreen")});
    ASSERT_TRUE(child.waitForFinished(10 * kPatienceMs));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
}
