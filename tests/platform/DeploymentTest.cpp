// Where an installed copy and a build tree find their private programs and their
// deployment values, and how a copy installed by the package manager is told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/Deployment.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

namespace {

QString touch(const QString& relativePath, const QByteArray& content = QByteArray()) {
    return WriteTestFile(relativePath, content);
}

}  // namespace

TEST(DeploymentTest, EachLayoutFindsItsWorkbookWriterAndConfiguration) {
    const struct {
        const char* layout;
        QStringList files;    // made under the test folder
        const char* program;  // the running program
        const char* system;   // the system's configuration folder
        const char* writer;   // the workbook writer found
        const char* conf;     // the deployment file read
    } cases[] = {
        {"build tree",
         {"build/tessora-xlsx", "build/share/tessora/tessora.conf"},
         "build/tessora",
         "etc/tessora",
         "build/tessora-xlsx",
         "build/share/tessora/tessora.conf"},
        {"package",
         {"usr/lib/tessora/tessora-xlsx", "etc/tessora/tessora.conf"},
         "usr/bin/tessora",
         "etc/tessora",
         "usr/lib/tessora/tessora-xlsx",
         "etc/tessora/tessora.conf"},
        {"another prefix",
         {"opt/lib/tessora/tessora-xlsx", "opt/etc/tessora/tessora.conf"},
         "opt/bin/tessora",
         "etc/tessora",
         "opt/lib/tessora/tessora-xlsx",
         "opt/etc/tessora/tessora.conf"},
        // The administrator's file in /etc comes first, also for a build tree.
        {"build tree on a machine with the package",
         {"build/tessora-xlsx", "build/share/tessora/tessora.conf", "etc/tessora/tessora.conf"},
         "build/tessora",
         "etc/tessora",
         "build/tessora-xlsx",
         "etc/tessora/tessora.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        QDir(TestFolder()).removeRecursively();
        QDir().mkpath(TestFolder());
        for (const QString& f : c.files) touch(f, "[General]\nSupportPhone=" + f.toUtf8() + "\n");
        SetExecutablePath(touch(QString::fromLatin1(c.program)));
        SetSystemConfigFolder(TestFile(QString::fromLatin1(c.system)));
        EXPECT_EQ(PrivateProgramPath(QStringLiteral("tessora-xlsx")),
                  TestFile(QString::fromLatin1(c.writer)));
        EXPECT_EQ(DeploymentFile(), TestFile(QString::fromLatin1(c.conf)));
        EXPECT_EQ(DeploymentValue(QStringLiteral("SupportPhone")), QString::fromLatin1(c.conf));
    }
}

TEST(DeploymentTest, APackageInstallIsToldByDpkgsListOfTheRunningProgram) {
    const QString program = touch(QStringLiteral("usr/bin/tessora"));
    touch(QStringLiteral("usr/bin/tessora-other"));
    // A merged /usr: the package names /bin/tessora, the program runs as /usr/bin/tessora.
    ASSERT_TRUE(QFile::link(TestFile(QStringLiteral("usr/bin")), TestFile(QStringLiteral("bin"))));
    SetExecutablePath(program);
    const struct {
        const char* what;
        QByteArray list;  // nothing: no list at all
        bool package;
    } cases[] = {
        {"listed", "/.\n/usr\n" + program.toUtf8() + "\n/usr/share/doc/tessora/copyright\n", true},
        {"listed through a link", TestFile(QStringLiteral("bin/tessora")).toUtf8() + "\n", true},
        {"another program listed", TestFile(QStringLiteral("usr/bin/tessora-other")).toUtf8(),
         false},
        {"its folder only", TestFile(QStringLiteral("usr/bin")).toUtf8() + "\n", false},
        {"empty list", "", false},
        {"no list", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = TestFile(QStringLiteral("tessora.list"));
        QFile::remove(list);
        if (!c.list.isNull()) touch(QStringLiteral("tessora.list"), c.list);
        SetPackageFileList(list);
        EXPECT_EQ(InstalledByPackage(), c.package);
    }
}
