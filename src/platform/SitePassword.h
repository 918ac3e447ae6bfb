#pragma once
// The user's account on the maker's web site: the login, the password kept encrypted
// in the settings store, and the time-out of the update request. The options dialog
// edits them; the update service reads them.

#include <QString>

// ---- the maker's site (deployment values, kept in this one place) ----
QString MakerSiteName();
QString MakerSiteAddress();
// The update web service; its path is "/webservices/update/".
QString UpdateServiceAddress();
QString MakerSalesPhone();
QString MakerSalesEmail();

// ---- the stored password ----

// The pass phrase the password is encrypted under: the setting
// "Settings"/"SitePasswordPhrase", default "qhzt8pn2ruxb4jslm9yvga".
QString SitePasswordPhrase();

// AES-256-GCM under a key derived from the pass phrase by PBKDF2-HMAC-SHA256, with a
// fresh random salt and nonce per call, kept as "v1$<iterations>$<base64>". The empty
// text gives the empty text; a failure gives the empty text too.
QString EncryptSitePassword(const QString& text);
// The plain text back. The empty text, a damaged value or one encrypted under
// another pass phrase gives the empty text.
QString DecryptSitePassword(const QString& text);

// The key derivation's iteration count for new values. Tests lower it to stay fast.
constexpr int kDefaultSitePasswordIterations = 100000;
void SetSitePasswordIterations(int iterations);

// ---- passwords kept for the user ----

// The site password and the support mailbox's live in the desktop's secret store
// (SecretStore.h). Where none runs, a setting keeps them encrypted as EncryptSitePassword
// makes it: "Settings"/"Пароль" and "mail"/"sendpassword".
enum class KeptPassword { Site, SupportMail };
// The section and key of the setting, and the key in the secret store.
QString KeptPasswordSection(KeptPassword which);
QString KeptPasswordSettingKey(KeptPassword which);
QString KeptPasswordSecretKey(KeptPassword which);

// The password in the clear, the empty text when none is kept. A setting that holds one
// while the store runs is moved into the store and removed from the settings file.
QString ReadKeptPassword(KeptPassword which);
// Moves both passwords kept in settings into the store, when one runs.
void MoveKeptPasswordsIntoSecretStore();

// The support mailbox's password: the kept one, or without one the deployment's
// "SupportMailPassword".
QString SupportMailPassword();

// ---- the update request's time-out ----

// The text of "МПТаймаутСайт" as a number of seconds: a whole number from 1 to 3600,
// anything else 150.
int SiteTimeoutFromText(const QString& text);
// The stored setting read that way (default "150").
int SiteTimeoutSeconds();
