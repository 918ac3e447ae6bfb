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

namespace {

const char kUsage[] =
    "usage: tessora_gen_college [--scale N] [--seed S] FILE\n"
    "Writes a college-size program database to FILE (a new file).\n"
    "  --scale N  N times the college: 4 departments, 80 groups, about 2,000 students,\n"
    "             2 M absences and 1 M grades at scale 1 (the default)\n"
    "  --seed S   the random seed; the same seed writes the same rows\n"
    "  -h, --help show this help\n";

// Prints the reason and then the usage on standard error, and returns exit status 2 for main to
// pass on for any bad command line.
int refuse(const QString& why) {
    std::fprintf(stderr, "tessora_gen_college: %s\n%s", qPrintable(why), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name, leaving only the arguments.
    const QStringList args = app.arguments().mid(1);
    int scale = 1;
    quint32 seed = kCollegeSeed;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--scale") || arg == QLatin1String("--seed")) {
            // An option that needs a value cannot come last: "--scale" alone is refused with
            // "--scale needs a value".
            if (i + 1 >= args.size()) return refuse(arg + QStringLiteral(" needs a value"));
            bool ok = false;
            if (arg == QLatin1String("--scale")) {
                scale = args[++i].toInt(&ok);
                // A scale of 0 or below converts without error but is refused here, so "--scale 0"
                // reports a bad value.
                ok = ok && scale >= 1;
            } else {
                seed = args[++i].toUInt(&ok);
            }
            // args[i] is now the consumed value, so the message reads, for example, "bad value for
            // --scale: x".
            if (!ok) return refuse(QStringLiteral("bad value for %1: %2").arg(arg, args[i]));
        } else if (arg.startsWith(QLatin1Char('-'))) {
            // Nothing that looks like an option becomes a file name.
            return refuse(QStringLiteral("unknown option: ") + arg);
        } else if (!path.isEmpty()) {
            // A second plain argument is refused instead of replacing the first path.
            return refuse(QStringLiteral("one FILE only: ") + arg);
        } else {
            path = arg;
        }
    }
    if (path.isEmpty()) return refuse(QStringLiteral("no FILE given"));
    // The schema's create and check write nothing outside a folder of their own.
    QTemporaryDir home;
    // Both point into the temporary folder, which is removed when home goes out of scope at the
    // end of main.
    SetProgramFolder(home.path());
    SetSettingsFile(home.filePath(QStringLiteral("tessora.ini")));
    QElapsedTimer timer;
    timer.start();
    CollegeCounts counts;
    QString error;
    // A generator failure exits with status 1, which keeps it apart from the 2 of a bad command
    // line.
    if (!GenerateCollegeDatabase(path, CollegeSize::atScale(scale), seed, &counts, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The elapsed milliseconds are printed as seconds with one decimal: 12345 ms prints as 12.3 s.
    std::printf("%s\n%.1f s\n", qPrintable(counts.toText()), double(timer.elapsed()) / 1000.0);
    return 0;
}
