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

// The support mailbox's password: the setting "mail"/"sendpassword", kept encrypted as
// EncryptSitePassword makes it, or without one the deployment's "SupportMailPassword".
QString SupportMailPassword();

// ---- the update request's time-out ----

// The text of "МПТаймаутСайт" as a number of seconds: a whole number from 1 to 3600,
// anything else 150.
int SiteTimeoutFromText(const QString& text);
// The stored setting read that way (default "150").
int SiteTimeoutSeconds();
