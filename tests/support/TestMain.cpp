// The shared main of every test executable: a QApplication on the offscreen platform,
// and for each test a fresh program folder and settings file of its own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "support/MemorySecretStore.h"
#include "support/TestSupport.h"

namespace {

// Used outside any test (environments, static set-up), so nothing ever touches the
// real per-user folder or settings.
std::unique_ptr<QTemporaryDir> g_sessionFolder;
std::unique_ptr<QTemporaryDir> g_testFolder;
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform complains about every dialog it shows; that noise would
// bury the warnings that matter.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// The machine's own deployment (an installed package's /etc/tessora, dpkg's lists) is
// never read: the build tree's values hold unless a test sets others.
void keepToTheBuildTree() {
    SetExecutablePath(QString());
    SetInstalledResourceFolder(QString());
    SetSystemConfigFolder(QDir(g_sessionFolder->path()).filePath(QStringLiteral("no-etc")));
    SetPackageFileList(QDir(g_sessionFolder->path()).filePath(QStringLiteral("no-dpkg-list")));
}

void pointAt(const QString& folder) {
    SetProgramFolder(folder);
    SetSettingsFile(QDir(folder).filePath(QStringLiteral("tessora.ini")));
    // The desktop's secret store is never touched: by default there is none.
    SetSecretStore(std::make_unique<MemorySecretStore>(false));
}

class FreshFolderPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        g_testFolder = std::make_unique<QTemporaryDir>();
        if (!g_testFolder->isValid()) {
            ADD_FAILURE() << "no temporary folder: " << g_testFolder->errorString().toStdString();
            return;
        }
        pointAt(g_testFolder->path());
    }

    void OnTestEnd(const testing::TestInfo&) override {
        // Deferred deletes of the test's windows run while their folder still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pointAt(g_sessionFolder->path());
        keepToTheBuildTree();
        g_testFolder.reset();
    }
};

}  // namespace

MemorySecretStore* UseMemorySecretStore() {
    auto store = std::make_unique<MemorySecretStore>(true);
    MemorySecretStore* kept = store.get();
    SetSecretStore(std::move(store));
    return kept;
}

QString TestFolder() {
    if (g_testFolder && g_testFolder->isValid()) return g_testFolder->path();
    return g_sessionFolder->path();
}

QString TestFile(const QString& relativePath) { return JoinPath(TestFolder(), relativePath); }

QString WriteTestFile(const QString& path, const QByteArray& content) {
    const QString full = QFileInfo(path).isAbsolute() ? path : TestFile(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << full.toStdString();
        return full;
    }
    file.write(content);
    return full;
}

QStringList TemporariesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("tessora-*-*.part")},
                                  QDir::Files | QDir::System | QDir::Hidden);
}

void ProcessEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QString>& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
    if (value)
        qputenv(name, value->toUtf8());
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (saved_)
        qputenv(name_.constData(), *saved_);
    else
        qunsetenv(name_.constData());
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_previousHandler = qInstallMessageHandler(quietOffscreen);

    g_sessionFolder = std::make_unique<QTemporaryDir>();
    if (!g_sessionFolder->isValid()) {
        fprintf(stderr, "no temporary folder: %s\n", qPrintable(g_sessionFolder->errorString()));
        return 1;
    }
    // Qt keeps what its own dialogs remember (the file dialog's folders and column
    // widths) in the user's configuration folder: a test process keeps its own, never
    // the user's nor that of another test running beside it.
    qputenv("XDG_CONFIG_HOME",
            QDir(g_sessionFolder->path()).filePath(QStringLiteral("config")).toUtf8());

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessora"));

    testing::InitGoogleMock(&argc, argv);

    pointAt(g_sessionFolder->path());
    keepToTheBuildTree();

    testing::UnitTest::GetInstance()->listeners().Append(new FreshFolderPerTest);
    const int result = RUN_ALL_TESTS();

    g_testFolder.reset();
    g_sessionFolder.reset();
    return result;
}
