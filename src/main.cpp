#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "platform/Folders.h"

namespace {

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int answerInTerminal(const CommandLineAnswer& answer) {
    std::fputs(answer.output.toLocal8Bit().constData(), answer.exitCode == 0 ? stdout : stderr);
    return answer.exitCode;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Every answer to the command line (help, the version, a refusal) comes before Qt
    // looks for a display, so it works from any terminal.
    if (const CommandLineAnswer answer = ReadCommandLine(WithoutQtOptions(argumentsOf(argc, argv)));
        !answer.run)
        return answerInTerminal(answer);

    // Students' records, the settings with the site password, logs, archives and printed
    // documents: nothing the program writes is for other users of the computer.
    MakeNewFilesPrivate();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessora"));
    // The desktop entry the window belongs to (the dock and the task bar find its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.tessora.Tessora"));

    // Qt's own texts (standard buttons, context menus) in Russian.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    const StartupResult result = Main();
    if (result != StartupResult::MainWindowShown) return ExitCodeOf(result);
    return app.exec();
}
