#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// The entries are filed under the program's name; the keys tell them apart.
const QString kService = QStringLiteral("tessora");

class DesktopSecretStore : public SecretStore {
public:
    explicit DesktopSecretStore(int timeoutMs) : timeoutMs_(timeoutMs) {}

    bool available() override {
        // Without a session bus there is no Secret Service to reach.
        return !failed_ && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    }

    ReadResult read(const QString& key, QString* value) override {
        if (!available()) return ReadResult::Failed;
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(key);
        const Outcome o = run(job);
        if (o.error == QKeychain::NoError) {
            if (value) *value = o.text;
            return ReadResult::Found;
        }
        if (o.error == QKeychain::EntryNotFound) return ReadResult::Missing;
        failed_ = true;
        return ReadResult::Failed;
    }

    bool write(const QString& key, const QString& value) override {
        if (!available()) return false;
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setKey(key);
        job->setTextData(value);
        if (run(job).error == QKeychain::NoError) return true;
        failed_ = true;
        return false;
    }

    bool remove(const QString& key) override {
        if (!available()) return false;
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(key);
        const QKeychain::Error error = run(job).error;
        if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) return true;
        failed_ = true;
        return false;
    }

private:
    struct Outcome {
        bool done = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString text;
    };

    // Runs one request to its end or to the time-out. The job deletes itself when it
    // finishes, also after a time-out, when nobody waits for it any more. User input
    // waits meanwhile, so the window that asked cannot ask again before the answer.
    Outcome run(QKeychain::Job* job) {
        Outcome o;
        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&o, &loop](QKeychain::Job* j) {
            o.done = true;
            o.error = j->error();
            if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j)) o.text = r->textData();
            loop.quit();
        });
        QTimer::singleShot(timeoutMs_, &loop, &QEventLoop::quit);
        job->setAutoDelete(true);
        job->start();
        if (!o.done) loop.exec(QEventLoop::ExcludeUserInputEvents);
        return o;
    }

    int timeoutMs_;
    // The store failed to answer once: not asked again in this run.
    bool failed_ = false;
};

std::unique_ptr<SecretStore>& currentStore() {
    static std::unique_ptr<SecretStore> store;
    return store;
}

}  // namespace

std::unique_ptr<SecretStore> MakeDesktopSecretStore(int timeoutMs) {
    return std::make_unique<DesktopSecretStore>(timeoutMs);
}

SecretStore& TheSecretStore() {
    std::unique_ptr<SecretStore>& store = currentStore();
    if (!store) store = MakeDesktopSecretStore();
    return *store;
}

void SetSecretStore(std::unique_ptr<SecretStore> store) { currentStore() = std::move(store); }
