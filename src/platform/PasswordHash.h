#pragma once
// One-way password hashes: PBKDF2-HMAC-SHA256 with a random salt, kept as
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>" so that the stored text
// carries everything needed to check a password later, even after the default
// iteration count has grown.

#include <QString>

// The iteration count new hashes get. Tests lower it to stay fast.
constexpr int kDefaultPasswordIterations = 600000;
int PasswordIterations();
void SetPasswordIterations(int iterations);

// A new hash of the password with a fresh random salt; the empty text if the
// platform's random source or hash fails.
QString HashPassword(const QString& password);
QString HashPassword(const QString& password, int iterations);

// Whether the text has the form HashPassword makes (a stored password that is not
// in this form is an old plain-text value).
bool IsPasswordHash(const QString& stored);

// Whether the text begins as HashPassword's form does ("pbkdf2") but is no whole hash: a
// hash cut short or garbled, not a password someone chose, and no typed password
// matches it.
bool IsDamagedPasswordHash(const QString& stored);

// Whether the password matches a stored hash. Not a hash, or a damaged one: false.
bool VerifyPassword(const QString& password, const QString& stored);
