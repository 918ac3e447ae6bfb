#include <gtest/gtest.h>

#include "app/CommandLine.h"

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLineAnswer answer = ReadCommandLine(c.arguments);
        EXPECT_EQ(answer.run, c.run);
        EXPECT_EQ(answer.exitCode, c.exitCode);
        EXPECT_TRUE(answer.output.contains(c.outputHolds)) << answer.output.toStdString();
    }
}

TEST(CommandLineTest, OnlyHelpAndVersionAreAnsweredBeforeTheApplication) {
    EXPECT_TRUE(AsksHelpOrVersion({"--help"}));
    EXPECT_TRUE(AsksHelpOrVersion({"-platform", "offscreen", "-v"}));
    EXPECT_FALSE(AsksHelpOrVersion({}));
    EXPECT_FALSE(AsksHelpOrVersion({"--no-such"}));
    EXPECT_FALSE(AsksHelpOrVersion({"--versions"}));
}

}  // namespace
