/*
 * Tests DownloadRemoteAccessTool against a FakeService with a deployment file that names the test
 * CA and, optionally, the expected SHA-256. The first test checks that a good download is saved
 * and executable, that each failure leaves the target path as it was, and that plain http is
 * refused. The second checks that nothing is requested when no hash is configured. The FakeShell
 * installed through ScopedShell captures status text, and TearDown clears the deployment file
 * between tests.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include "FakeService.h"
#include "platform/Deployment.h"
#include "platform/Shell.h"
#include "services/RemoteAccessDownload.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

const QByteArray kTool = "#!/bin/sh\necho remote access\n";

// Lower-case hex SHA-256 of the bytes.
QString hashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A missing file reads as empty.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RemoteAccessDownloadTest : public testing::Test {
protected:
    void TearDown() override { SetDeploymentFile(QString()); }

    // An empty hash leaves out the RemoteAccessSha256 key entirely.
    void deploy(const QString& hash) {
        const QString ca = WriteTestFile(QStringLiteral("conf/ca.pem"), Certificates().caPem);
        QString conf = QStringLiteral("[General]\nCaFile=%1\n").arg(ca);
        if (!hash.isEmpty()) conf += QStringLiteral("RemoteAccessSha256=%1\n").arg(hash);
        SetDeploymentFile(WriteTestFile(QStringLiteral("conf/tessora.conf"), conf.toUtf8()));
    }

    FakeShell shell_;
    ScopedShell scoped_{&shell_};
};

}  // namespace

TEST_F(RemoteAccessDownloadTest, OnlyTheWholeFileWithTheConfiguredHashIsKept) {
    FakeService server;
    // Upper-casing checks that the hash comparison ignores case.
    deploy(hashOf(kTool).toUpper());  // the configured hash in either case
    const QString path = TestFile(QStringLiteral("tool/AnyDesk"));
    WriteTestFile(QStringLiteral("tool/keep"), "");

    server.answer(kTool);
    EXPECT_TRUE(DownloadRemoteAccessTool(server.url(QStringLiteral("/AnyDesk")), path));
    // The status text shown through the shell while downloading.
    EXPECT_EQ(shell_.statusText(),
              QStringLiteral("Идет скачивание программы удаленного доступа..."));
    EXPECT_EQ(read(path), kTool);
    EXPECT_TRUE(QFileInfo(path).isExecutable());
    EXPECT_EQ(server.requests.size(), 1);

    // Each failure leaves the file there as it was: no file, or the old one.
    struct Case {
        const char* name;
        std::function<void()> answer;
        bool closedPort;
    };
    const QByteArray other = "#!/bin/sh\necho something else\n";
    const QList<Case> cases = {
        {"wrong hash", [&] { server.answer(other); }, false},
        {"404", [&] { server.answer(kTool, 404); }, false},
        {"cut short", [&] { server.cutShort(kTool); }, false},
        {"closed port", nullptr, true},
    };
    // Runs each failure twice: once with no file at the path, and once over an existing file
    // holding "old".
    for (const bool existing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (existing ? " over an old file" : ""));
            QFile::remove(path);
            if (existing) WriteTestFile(path, "old");
            QString url = server.url(QStringLiteral("/AnyDesk"));
            if (c.closedPort) {
                // Takes a free port and closes it again, so the URL points at a port with nothing
                // listening.
                QTcpServer probe;
                probe.listen(QHostAddress::LocalHost, 0);
                url = QStringLiteral("https://127.0.0.1:%1/AnyDesk").arg(probe.serverPort());
                probe.close();
            } else {
                c.answer();
            }
            EXPECT_FALSE(DownloadRemoteAccessTool(url, path));
            if (existing)
                EXPECT_EQ(read(path), "old");
            else
                EXPECT_FALSE(QFileInfo::exists(path));
        }
    }
    // Only HTTPS: a plain address is not even asked.
    const qsizetype asked = server.requests.size();
    // With plain http, the fake's request count must stay unchanged.
    EXPECT_FALSE(DownloadRemoteAccessTool(
        QStringLiteral("http://127.0.0.1:%1/AnyDesk").arg(server.port()), path));
    EXPECT_EQ(server.requests.size(), asked);
}

TEST_F(RemoteAccessDownloadTest, WithoutAConfiguredHashNothingIsRequested) {
    FakeService server;
    // The fake is ready to answer, so an empty requests list shows that the download never reached
    // it.
    server.answer(kTool);
    deploy(QString());
    const QString path = TestFile(QStringLiteral("tool/AnyDesk"));
    EXPECT_FALSE(DownloadRemoteAccessTool(server.url(QStringLiteral("/AnyDesk")), path));
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}
