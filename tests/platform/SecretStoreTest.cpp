// The desktop's secret store where it cannot be reached: the test runs a session bus of
// its own on which no secret service (and nothing that could start one) is present.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>

#include "platform/SecretStore.h"
#include "support/TestSupport.h"

namespace {

// A private session bus: no service folders, so nothing is started on demand.
class PrivateBus {
public:
    PrivateBus() {
        const QString config = WriteTestFile(
            QStringLiteral("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                TestFile(QStringLiteral("bus")).toUtf8() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n");
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(10000)) return;
        // The daemon prints its address once it listens.
        for (int i = 0; i < 100 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

TEST(DesktopSecretStore, WithoutASessionBusItIsNotThere) {
    const ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    std::unique_ptr<SecretStore> store = MakeDesktopSecretStore();
    EXPECT_FALSE(store->available());
    QString value = QStringLiteral("unchanged");
    EXPECT_EQ(store->read(QStringLiteral("site-password"), &value),
              SecretStore::ReadResult::Failed);
    EXPECT_EQ(value, QStringLiteral("unchanged"));
    EXPECT_FALSE(store->write(QStringLiteral("site-password"), QStringLiteral("pw")));
    EXPECT_FALSE(store->remove(QStringLiteral("site-password")));
}

TEST(DesktopSecretStore, ABusWithoutASecretServiceFailsOnceAndIsNotAskedAgain) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    const ScopedEnv onBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    std::unique_ptr<SecretStore> store = MakeDesktopSecretStore(20000);
    EXPECT_TRUE(store->available());  // worth asking until it failed
    EXPECT_FALSE(store->write(QStringLiteral("site-password"), QStringLiteral("pw")));
    EXPECT_FALSE(store->available());
    EXPECT_EQ(store->read(QStringLiteral("site-password"), nullptr),
              SecretStore::ReadResult::Failed);
}

}  // namespace
