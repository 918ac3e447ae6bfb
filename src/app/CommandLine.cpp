#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <algorithm>

#include "platform/AppInfo.h"

namespace {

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

bool isKnown(const QString& argument) {
    for (const QStringList& names : {kHelpNames, kVersionNames}) {
        if (argument == QStringLiteral("-") + names[0] ||
            argument == QStringLiteral("--") + names[1])
            return true;
    }
    return false;
}

}  // namespace

bool AsksHelpOrVersion(const QStringList& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), isKnown);
}

CommandLineAnswer ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(kHelpNames);
    const QCommandLineOption version(kVersionNames);
    parser.addOption(help);
    parser.addOption(version);

    CommandLineAnswer answer;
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
        return {false, 2,
                QStringLiteral("tessora: неизвестный параметр «%1».\n"
                               "Список параметров: tessora --help\n")
                    .arg(wrong)};
    }
    if (parser.isSet(help))
        answer = {false, 0, helpText()};
    else if (parser.isSet(version))
        answer = {false, 0,
                  ProductName() + QLatin1Char(' ') + VersionNumberText() + QLatin1Char('\n')};
    return answer;
}
