#pragma once
// A secret store in memory for the tests: the desktop's own store is never asked. The
// shared test main puts an unavailable one in place for every test; a test that needs
// a store calls UseMemorySecretStore().

#include <QMap>
#include <QString>

#include "platform/SecretStore.h"

class MemorySecretStore : public SecretStore {
public:
    explicit MemorySecretStore(bool available = true) : available_(available) {}

    bool available() override { return available_; }
    ReadResult read(const QString& key, QString* value) override {
        if (!available_) return ReadResult::Failed;
        const auto it = values.constFind(key);
        if (it == values.constEnd()) return ReadResult::Missing;
        if (value) *value = *it;
        return ReadResult::Found;
    }
    bool write(const QString& key, const QString& value) override {
        if (!available_ || failWrites) return false;
        values.insert(key, value);
        ++writes;
        return true;
    }
    bool remove(const QString& key) override {
        if (!available_) return false;
        values.remove(key);
        return true;
    }

    QMap<QString, QString> values;
    bool failWrites = false;  // every write refused, as by a locked store
    int writes = 0;

private:
    bool available_;
};

// Puts an available store in memory in place for the current test and returns it.
MemorySecretStore* UseMemorySecretStore();
