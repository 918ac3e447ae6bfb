#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/CommandLine.h"
#include "support/TestSupport.h"

namespace {

struct Case {
    QStringList arguments;
    bool run;
    int exitCode;
    QString outputHolds;
};

TEST(CommandLineTest, AnswersHelpVersionAndWrongArguments) {
    const QList<Case> cases = {
        {{}, true, 0, QString()},
        {{"--version"}, false, 0, "Тессора 4.0.0\n"},
        {{"-v"}, false, 0, "Тессора 4.0.0\n"},
        {{"--help"}, false, 0, "-v, --version"},
        {{"-h"}, false, 0, "Использование: tessora"},
        {{"--no-such"}, false, 2, "неизвестный параметр «--no-such»"},
        {{"-x"}, false, 2, "неизвестный параметр «-x»"},
        {{"--version", "--no-such"}, false, 2, "неизвестный параметр «--no-such»"},
        {{"--version=1"}, false, 2, "неизвестный параметр «--version=1»"},
        {{"base.mdb"}, false, 2, "неизвестный параметр «base.mdb»"},
        // A Qt option without its value is wrong too.
        {{"-platform"}, false, 2, "tessora: у параметра «-platform» нет значения.\n"},
        {{"--style"}, false, 2, "у параметра «--style» нет значения"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLineAnswer answer = ReadCommandLine(c.arguments);
        EXPECT_EQ(answer.run, c.run);
        EXPECT_EQ(answer.exitCode, c.exitCode);
        EXPECT_TRUE(answer.output.contains(c.outputHolds)) << answer.output.toStdString();
    }
}

TEST(CommandLineTest, QtsOwnOptionsAreSetAsideWithTheirValues) {
    const struct {
        QStringList arguments;
        QStringList left;
    } cases[] = {
        {{}, {}},
        {{"-platform", "offscreen", "-v"}, {"-v"}},
        {{"--platform", "xcb", "--no-such"}, {"--no-such"}},
        {{"-style=Fusion", "-stylesheet", "a.qss", "-reverse", "--help"}, {"--help"}},
        {{"-display", ":1", "-name", "t", "-sync", "-qmljsdebugger=port:1"}, {}},
        {{"-style"}, {"-style"}},  // its value missing: a wrong argument
        {{"base.mdb", "-title", "Окно", "-x"}, {"base.mdb", "-x"}},
        {{"--versions", "-platformx"}, {"--versions", "-platformx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(WithoutQtOptions(c.arguments), c.left);
    }
}

// Starts the built program in a terminal session without a display; extra: variables
// set for it.
void runWithoutDisplay(QProcess& child, const QString& program, const QStringList& arguments,
                       const QString& home, const QList<QPair<QString, QString>>& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : extra) env.insert(name, value);
    env.insert(QStringLiteral("TESSORA_HOME"), home);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(program, arguments);
}

// The built program, run as a child in a terminal session without a display: every answer
// to its command line comes before it looks for one.
TEST(CommandLineTest, TheProgramAnswersWithoutADisplay) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessora");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the program first";
    const QString home = TestFile(QStringLiteral("home"));
    const struct {
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    } cases[] = {
        {{"--unknown"},
         2,
         {},
         QStringLiteral("tessora: неизвестный параметр «--unknown».\n"
                        "Список параметров: tessora --help\n")},
        {{"-platform", "xcb", "base.mdb"},
         2,
         {},
         QStringLiteral("tessora: неизвестный параметр «base.mdb».\n"
                        "Список параметров: tessora --help\n")},
        {{"--version"}, 0, QStringLiteral("Тессора 4.0.0\n"), {}},
        {{"-h"}, 0, QStringLiteral("Использование: tessora [параметр]\n"), {}},
        {{"-platform"},
         2,
         {},
         QStringLiteral("tessora: у параметра «-platform» нет значения.\n"
                        "Список параметров: tessora --help\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess child;
        runWithoutDisplay(child, program, c.arguments, home);
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardError()), c.err);
        if (c.out.isEmpty())
            EXPECT_EQ(out, QString());
        else
            EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
        // Nothing of the program's was made.
        EXPECT_FALSE(QFileInfo::exists(home));
    }
}

// Started where no display answers (none named, one that is not there), the program says
// in Russian that it needs a graphical session and ends with its own code, before it makes
// anything of its own.
TEST(CommandLineTest, WithoutADisplayTheProgramSaysItNeedsAGraphicalSession) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessora");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the program first";
    const QString home = TestFile(QStringLiteral("home"));
    const QString said = QStringLiteral(
        "tessora: программе нужен графический сеанс: не удалось подключиться к "
        "дисплею.\nЗапустите ее в графическом сеансе рабочего стола (X11 или "
        "Wayland).\n");
    const QString x11 = QStringLiteral("QT_QPA_PLATFORM"), display = QStringLiteral("DISPLAY");
    const struct {
        QStringList arguments;
        QList<QPair<QString, QString>> env;
    } cases[] = {
        {{}, {{x11, "xcb"}}},                                     // no display named
        {{}, {{x11, "xcb"}, {display, ":987"}}},                  // one that is not there
        {{"-platform", "xcb"}, {}},                               // the platform asked for
        {{"-platform", "xcb", "-display", "127.0.0.1:986"}, {}},  // and a display
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess child;
        runWithoutDisplay(child, program, c.arguments, home, c.env);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), kExitNoDisplay);
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardError()), said);
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()), QString());
        EXPECT_FALSE(QFileInfo::exists(home));
    }
    // A platform that is not there: the same code, with Qt's own words.
    QProcess child;
    runWithoutDisplay(child, program, {QStringLiteral("-platform"), QStringLiteral("nosuch")},
                      home);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), kExitNoDisplay);
    EXPECT_TRUE(QString::fromUtf8(child.readAllStandardError())
                    .startsWith(QStringLiteral("tessora: не удалось запустить графический "
                                               "интерфейс программы.\nСообщение Qt:\n")));
    // Not the code of a database that could not be opened, nor of a wrong argument.
    EXPECT_NE(kExitNoDisplay, 1);
    EXPECT_NE(kExitNoDisplay, kExitWrongArgument);
}

}  // namespace
