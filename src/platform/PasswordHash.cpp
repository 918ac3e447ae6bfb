/*
 * Makes and checks salted PBKDF2-HMAC-SHA256 password hashes kept as one '$'-separated text.
 * HashPassword draws a 16-byte salt from OpenSSL's random source, derives a 32-byte hash and
 * writes prefix, iteration count, salt and hash. VerifyPassword and IsPasswordHash both go through
 * parse, so a text VerifyPassword can check is exactly one IsPasswordHash accepts. New hashes use
 * a file-wide iteration count, while checking uses the count written in the stored text.
 */
#include "platform/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");
// What every form of the hash begins with, whatever its digest.
const QString kFamily = QStringLiteral("pbkdf2");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Used by every HashPassword call without its own count; SetPasswordIterations raises 0 or a
// negative value to 1.
int g_iterations = kDefaultPasswordIterations;

bool derive(const QString& password, const QByteArray& salt, int iterations, QByteArray* out) {
    const QByteArray pass = password.toUtf8();
    out->resize(kHashBytes);
    // OpenSSL returns 1 on success; out has already been resized to 32 bytes whatever the result.
    return PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()),
                             int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                             reinterpret_cast<unsigned char*>(out->data())) == 1;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString& stored, ParsedHash* parsed) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Exactly four fields and the exact prefix are needed: a fifth '$' or another digest's name
    // fails.
    if (parts.size() != 4 || parts[0] != kPrefix) return false;
    bool ok = false;
    parsed->iterations = parts[1].toInt(&ok);
    if (!ok || parsed->iterations < 1) return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Any non-empty salt passes, but the hash must decode to exactly 32 bytes, which is what lets
    // VerifyPassword compare a fixed kHashBytes.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes) return false;
    parsed->salt = salt.decoded;
    parsed->hash = hash.decoded;
    return true;
}

}  // namespace

int PasswordIterations() { return g_iterations; }

void SetPasswordIterations(int iterations) { g_iterations = iterations > 0 ? iterations : 1; }

QString HashPassword(const QString& password) { return HashPassword(password, g_iterations); }

QString HashPassword(const QString& password, int iterations) {
    if (iterations < 1) return QString();
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return QString();
    QByteArray hash;
    if (!derive(password, salt, iterations, &hash)) return QString();
    return kPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(hash.toBase64());
}

bool IsPasswordHash(const QString& stored) {
    ParsedHash parsed;
    return parse(stored, &parsed);
}

bool IsDamagedPasswordHash(const QString& stored) {
    // "pbkdf2-sha256$600000$c2FsdA==", with three fields, counts as damaged; a text not starting
    // with "pbkdf2" never does.
    return stored.startsWith(kFamily) && !IsPasswordHash(stored);
}

bool VerifyPassword(const QString& password, const QString& stored) {
    ParsedHash parsed;
    if (!parse(stored, &parsed)) return false;
    QByteArray hash;
    if (!derive(password, parsed.salt, parsed.iterations, &hash)) return false;
    // CRYPTO_memcmp takes the same time wherever the two hashes differ.
    return CRYPTO_memcmp(hash.constData(), parsed.hash.constData(), kHashBytes) == 0;
}
