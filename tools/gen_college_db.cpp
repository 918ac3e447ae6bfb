// Writes a college-size program database:
//     tessora_gen_college [--scale N] [--seed S] FILE
// Scale 1 is 4 departments, 80 groups, about 2,000 students, 2 M absences, 1 M grades.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

#include "CollegeDb.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int scale = 1;
    quint32 seed = kCollegeSeed;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            scale = args[++i].toInt();
        } else if (args[i] == QLatin1String("--seed") && i + 1 < args.size()) {
            seed = args[++i].toUInt();
        } else {
            path = args[i];
        }
    }
    if (path.isEmpty() || scale < 1) {
        std::fprintf(stderr, "usage: tessora_gen_college [--scale N] [--seed S] FILE\n");
        return 2;
    }
    // The schema's create and check write nothing outside a folder of their own.
    QTemporaryDir home;
    SetProgramFolder(home.path());
    SetSettingsFile(home.filePath(QStringLiteral("tessora.ini")));
    QElapsedTimer timer;
    timer.start();
    CollegeCounts counts;
    QString error;
    if (!GenerateCollegeDatabase(path, CollegeSize::atScale(scale), seed, &counts, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n%.1f s\n", qPrintable(counts.toText()), double(timer.elapsed()) / 1000.0);
    return 0;
}
