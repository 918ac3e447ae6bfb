#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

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

// While QApplication looks for its display, Qt's messages are held back: when it finds
// none, Qt ends the program with a fatal message in English and an abort; the program
// says it in Russian instead and ends with its own code. When it finds one, what Qt said
// goes on to the usual output.
struct HeldMessage {
    QtMsgType type;
    const char* file;  // the context's texts are the program's constants
    int line;
    const char* function;
    const char* category;
    QString text;
};
QList<HeldMessage> g_held;
QtMessageHandler g_usualHandler = nullptr;

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        QStringList said;
        for (const HeldMessage& m : std::as_const(g_held)) said << m.text;
        said << text;
        std::fputs(NoDisplayText(said).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(kExitNoDisplay);
    }
    g_held.append({type, context.file, context.line, context.function, context.category, text});
}

void releaseStartMessages() {
    qInstallMessageHandler(g_usualHandler);
    for (const HeldMessage& m : std::as_const(g_held))
        qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category),
                          m.text);
    g_held.clear();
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
    g_usualHandler = qInstallMessageHandler(holdStartMessage);
    QApplication app(argc, argv);
    releaseStartMessages();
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
