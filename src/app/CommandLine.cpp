/*
 * Reads the program's arguments in two passes. WithoutQtOptions first drops what QApplication
 * consumes. ReadCommandLine then parses the rest for help and version, and on failure builds a
 * Russian message naming the first argument it does not recognise. NoDisplayText words the failure
 * when no window can open. The help and version name lists feed both the parser and that error
 * check, and the Qt option lists decide both what is dropped and which error wording is used.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <algorithm>

#include "platform/AppInfo.h"

namespace {

// Short name first, long name second: isKnown relies on this order, matching index 0 after one
// dash and index 1 after two.
const QStringList kHelpNames = {QStringLiteral("h"), QStringLiteral("help")};
const QStringList kVersionNames = {QStringLiteral("v"), QStringLiteral("version")};

QString helpText() {
    return QStringLiteral(
               "Использование: tessora [параметр]\n"
               "%1: учет посещаемости и успеваемости колледжа.\n"
               "Без параметров открывает главное окно программы.\n"
               "\n"
               "Параметры:\n"
               "  -h, --help     показать эту справку и выйти\n"
               "  -v, --version  показать версию программы и выйти\n")
        .arg(ProductName());
}

// Only the spellings "-h", "--help", "-v" and "--version" match; others such as "-help" do not.
bool isKnown(const QString& argument) {
    for (const QStringList& names : {kHelpNames, kVersionNames}) {
        if (argument == QStringLiteral("-") + names[0] ||
            argument == QStringLiteral("--") + names[1])
            return true;
    }
    return false;
}

// The options Qt's application, its windowing and its X11 plugin take from the command
// line, with one dash or two: those followed by a value, and those that stand alone.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("geometry"),
    QStringLiteral("title"),
    QStringLiteral("icon"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("display"),
    QStringLiteral("name"),
    QStringLiteral("visual"),
};
const QStringList kQtFlags = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("testability"),
    QStringLiteral("sync"),    QStringLiteral("nograb"),      QStringLiteral("dograb"),
};
// Given as "-name=value" in one argument.
const QStringList kQtJoinedOptions = {QStringLiteral("style"), QStringLiteral("stylesheet"),
                                      QStringLiteral("qmljsdebugger")};

// The option's name without its one or two dashes; empty for no option.
QString optionName(const QString& argument) {
    // Two dashes are tested first, else "--platform" would yield "-platform" as its name.
    if (argument.startsWith(QLatin1String("--"))) return argument.mid(2);
    if (argument.startsWith(QLatin1Char('-'))) return argument.mid(1);
    return QString();
}

}  // namespace

QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList left;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Example: {"-platform", "xcb", "-v"} leaves {"-v"}. A trailing "-platform" with no value
        // is kept, so ReadCommandLine reports it as an option without a value.
        const QString name = optionName(arguments.at(i));
        // One without its value stays: it is a wrong argument.
        if (kQtOptionsWithValue.contains(name) && i + 1 < arguments.size()) {
            ++i;  // and its value
            continue;
        }
        if (kQtFlags.contains(name)) continue;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        // The test equals > 0 keeps "-=x", whose name part is empty; "-style=fusion" is dropped
        // here.
        if (equals > 0 && kQtJoinedOptions.contains(name.left(equals))) continue;
        left << arguments.at(i);
    }
    return left;
}

CommandLineAnswer ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // This makes "-help" and "-version" read as long options rather than as clusters of single
    // letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(kHelpNames);
    const QCommandLineOption version(kVersionNames);
    parser.addOption(help);
    parser.addOption(version);

    CommandLineAnswer answer;
    // parse takes its first element as the program's name, hence the prefix; positional arguments
    // are refused as well.
    if (!parser.parse(QStringList{QStringLiteral("tessora")} + arguments) ||
        !parser.positionalArguments().isEmpty()) {
        // The parser's own error texts are English: name the argument ourselves.
        QString wrong;
        for (const QString& argument : arguments) {
            if (!isKnown(argument)) {
                wrong = argument;
                break;
            }
        }
        // A Qt option that takes a value gets here only when it was the last argument, so its
        // value is missing.
        const QString what = kQtOptionsWithValue.contains(optionName(wrong))
                                 ? QStringLiteral("tessora: у параметра «%1» нет значения.\n")
                                 : QStringLiteral("tessora: неизвестный параметр «%1».\n");
        return {false, kExitWrongArgument,
                what.arg(wrong) + QStringLiteral("Список параметров: tessora --help\n")};
    }
    // Help wins when both options are given; with neither, the default answer keeps run true and
    // exit code 0.
    if (parser.isSet(help))
        answer = {false, 0, helpText()};
    else if (parser.isSet(version))
        answer = {false, 0,
                  ProductName() + QLatin1Char(' ') + VersionNumberText() + QLatin1Char('\n')};
    return answer;
}

QString NoDisplayText(const QStringList& qtMessages) {
    // An empty list of Qt messages also counts as no display, so the display text is shown.
    const bool noDisplay = qtMessages.isEmpty() ||
                           std::any_of(qtMessages.begin(), qtMessages.end(), [](const QString& m) {
                               return m.contains(QLatin1String("could not connect to display"));
                           });
    if (noDisplay)
        return QStringLiteral(
            "tessora: программе нужен графический сеанс: не удалось подключиться к дисплею.\n"
            "Запустите ее в графическом сеансе рабочего стола (X11 или Wayland).\n");
    return QStringLiteral(
               "tessora: не удалось запустить графический интерфейс программы.\n"
               "Сообщение Qt:\n") +
           qtMessages.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
