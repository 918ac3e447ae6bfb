#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/Startup.h"
#include "platform/Folders.h"

int main(int argc, char* argv[]) {
    // Students' records, the settings with the site password, logs, archives and printed
    // documents: nothing the program writes is for other users of the computer.
    MakeNewFilesPrivate();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessora"));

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
