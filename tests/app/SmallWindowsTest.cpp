/*
 * Exercises the splash, about and calendar windows through GoogleTest and QTest, driving them with
 * real key, mouse, timer and activation events. Child widgets are found by object name, so the
 * tests depend on those names in the forms. Windows that close themselves are held in QPointer,
 * which reads null once the window is deleted, and events are pumped with ProcessEvents so that
 * deletion can run. The about tests narrow PATH to a test folder, so the system information lookup
 * sees only what a test writes there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/frmAbout.h"
#include "app/frmCalend.h"
#include "app/frmSplash.h"
#include "platform/Prompt.h"
#include "support/TestSupport.h"

namespace {

// Gives "<missing>" when no label has that name, so a renamed label fails the comparison with a
// readable value instead of dereferencing null.
QString labelText(QWidget* w, const char* name) {
    auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// ---- splash ----

TEST(SplashTest, ShowsVersionAndClosesOnItsTimer) {
    QPointer<frmSplash> splash = new frmSplash;
    EXPECT_EQ(labelText(splash, "Label3"), QStringLiteral("   Идет загрузка..."));
    EXPECT_EQ(labelText(splash, "lblVersion"), QStringLiteral("Версия 4.0.0"));
    splash->show();
    auto* timer = splash->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    // Waits up to ten seconds for the 1000 ms timer; a window that is already deleted (null)
    // counts as closed, as does one that is only hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!splash || !splash->isVisible(), 10000);
    // Lets the pending deletion run, after which the QPointer reads null.
    ProcessEvents();
    EXPECT_FALSE(splash);
}

TEST(SplashTest, ACharacterKeyClosesIt) {
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    // Shift alone yields no text, so the splash must stay; only a key that gives a character
    // closes it.
    QTest::keyClick(splash.data(), Qt::Key_Shift);  // no character: stays
    EXPECT_TRUE(splash->isVisible());
    QTest::keyClick(splash.data(), Qt::Key_A);
    EXPECT_TRUE(!splash || !splash->isVisible());
    ProcessEvents();
}

TEST(SplashTest, OnlyAClickOnTheFrameClosesIt) {
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    // A click landing on the version label must not close the splash, while a click on the frame
    // near its corner does.
    QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("lblVersion")), Qt::LeftButton);
    EXPECT_TRUE(splash->isVisible());
    auto* frame = splash->findChild<QFrame*>(QStringLiteral("Frame1"));
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(!splash || !splash->isVisible());
    ProcessEvents();
}

// A message box shown while the splash stands (a start-up that cannot open its
// database) stays until it is answered, though the splash closes itself under it.
TEST(SplashTest, AMessageBoxOutlivesTheSplashThatClosesItselfUnderIt) {
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    splash->activateWindow();
    // The splash has to be the active window before the box opens, so the box really stands over
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == splash.data(), 5000);
    bool boxStillThere = false;
    QString shownText;
    // Answered well after the splash's second is over.
    QTimer::singleShot(1600, [&] {
        // If no modal message box is up, the lambda returns and the flags stay unset, which fails
        // the expectations below.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxStillThere = box->isVisible();
        shownText = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // MsgBox blocks in its own event loop until the timer presses Return at 1600 ms, well after
    // the splash's 1000 ms timer has fired.
    const int answer = MsgBox(QStringLiteral("Файл базы данных не найден!"), vbCritical);
    EXPECT_EQ(answer, vbOK);
    EXPECT_TRUE(boxStillThere);
    EXPECT_EQ(shownText, QStringLiteral("Файл базы данных не найден!"));
    ProcessEvents();
    EXPECT_FALSE(splash) << "the splash closes itself on time all the same";
}

// ---- about ----

class AboutTest : public testing::Test {
protected:
    // Only our own folder on PATH: no system information program unless a test puts one there.
    QString bin_ = TestFile(QStringLiteral("bin"));
    // Built from bin_, which is declared above it, so the field order matters; PATH holds only
    // that folder while the fixture lives, and SetUp creates it.
    ScopedEnv path_{"PATH", bin_};
    void SetUp() override { QDir().mkpath(bin_); }
};

TEST_F(AboutTest, CaptionsAndVersion) {
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе \"Тессора\""));
    EXPECT_EQ(labelText(&about, "lblTitle"), QStringLiteral("Тессора"));
    EXPECT_EQ(labelText(&about, "lblVersion"), QStringLiteral("Версия 4.0.0"));
    EXPECT_EQ(
        labelText(&about, "lblDescription"),
        QStringLiteral("Программа для учета успеваемости и посещаемости в колледжах, техникумах, "
                       "составления итоговых ведомостей и сводной отчетности."));
    EXPECT_EQ(about.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
}

TEST_F(AboutTest, NoSystemInformationProgramIsSaidClearly) {
    frmAbout about;
    about.show();
    // Records the prompts raised while it exists; exactly one is expected from the click.
    PromptScript script;
    about.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(
        script.records()[0].text,
        QStringLiteral("Сведения о системе недоступны: не найдена программа сведений о системе "
                       "(например, hardinfo или gnome-system-monitor)."));
    EXPECT_EQ(script.records()[0].icon, 0);
    EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutTest, StartsTheProgramFoundOnPath) {
    const QString marker = TestFile(QStringLiteral("started"));
    // The script writes its argument count into the marker file, so the marker's existence shows
    // it was run.
    const QString program = WriteTestFile(QStringLiteral("bin/gnome-system-monitor"),
                                          "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n");
    // Owner-execute permission is needed for the file to be found on PATH and started.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Since PATH holds only the test folder, the lookup must return this exact path.
    EXPECT_EQ(FindSystemInfoProgram(), program);

    frmAbout about;
    PromptScript script;
    about.StartSysInfo();
    EXPECT_TRUE(script.records().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
}

// ---- calendar ----

TEST(CalendarTest, OpensAtTodayAndClosesWhenAnotherWindowIsActivated) {
    // A second shown window that activation can be handed to.
    QWidget other;
    other.show();
    QPointer<frmCalend> calendar = new frmCalend;
    EXPECT_EQ(calendar->windowTitle(), QStringLiteral("Календарь"));
    EXPECT_EQ(calendar->findChild<QCalendarWidget*>(QStringLiteral("MonthView1"))->selectedDate(),
              QDate::currentDate());
    calendar->show();
    QApplication::setActiveWindow(calendar);
    ProcessEvents();
    EXPECT_TRUE(calendar && calendar->isVisible());
    // Deactivating the calendar makes it close itself; the second round of events gives its
    // deletion a turn before the QPointer is checked.
    QApplication::setActiveWindow(&other);
    ProcessEvents();
    ProcessEvents();
    EXPECT_FALSE(calendar);
}

}  // namespace
