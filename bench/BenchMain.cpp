// The benchmarks' main: a widgets application on the offscreen platform, since windows
// are measured and a failure would show a message box.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "CollegeDb.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessora"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    SharedCollege::releaseAll();
    benchmark::Shutdown();
    return 0;
}
