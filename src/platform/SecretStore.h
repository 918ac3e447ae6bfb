#pragma once
// The desktop's secret store (the Secret Service that GNOME and KDE provide, reached
// through QtKeychain): where the passwords the program keeps for the user live. Where
// none runs, the callers keep their own encrypted setting instead (SitePassword.h).

#include <QString>
#include <memory>

class SecretStore {
public:
    enum class ReadResult { Found, Missing, Failed };

    virtual ~SecretStore() = default;
    // Whether the store is worth asking. The desktop's answers false without a session
    // bus, and for the rest of the run once it failed to answer.
    virtual bool available() = 0;
    virtual ReadResult read(const QString& key, QString* value) = 0;
    // False when the value was not stored.
    virtual bool write(const QString& key, const QString& value) = 0;
    // True when no value is left under the key (also when there was none).
    virtual bool remove(const QString& key) = 0;
};

// The store in use: the desktop's unless another one was set.
SecretStore& TheSecretStore();
// Puts another store in use (the tests: one in memory, or one that is never there);
// nullptr brings the desktop's back.
void SetSecretStore(std::unique_ptr<SecretStore> store);

// The desktop's store. A request that gets no answer within `timeoutMs` counts as a
// failure; the wait lets the desktop's own unlock prompt be answered.
std::unique_ptr<SecretStore> MakeDesktopSecretStore(int timeoutMs = 60000);
