/*
 * Encrypts and decrypts kept passwords with AES-256-GCM, using a key that PBKDF2-HMAC-SHA256
 * derives from a pass phrase held in the settings, and stores each result as the text
 * "v1$<rounds>$<base64>". The packed bytes are the salt (16), the nonce (12) and the tag (16),
 * followed by the ciphertext, so decryption reads them back at fixed offsets. ReadKeptPassword
 * links this to the settings store and the secret store: a password found in the settings moves
 * into the secret store when one is available. The round count is a file-level value that is
 * written into each value, so values made with other counts still decrypt.
 */
#include "platform/SitePassword.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <memory>

#include "platform/AppInfo.h"
#include "platform/Deployment.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kVersion = QStringLiteral("v1");
const QString kDefaultPhrase = QStringLiteral("qhzt8pn2ruxb4jslm9yvga");

constexpr int kSaltBytes = 16;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;
// A value claiming more rounds than this is not one of ours.
constexpr int kMaxIterations = 10000000;

// Rounds used by new encryptions only; decryption takes its count from the value itself.
int g_iterations = kDefaultSitePasswordIterations;

// Owns one OpenSSL cipher context for a scope and frees it on every return path; ctx may be null
// if allocation failed, which both callers check first.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

// The key comes from the settings' pass phrase, so changing SitePasswordPhrase makes every
// existing value fail the tag check and decrypt to empty.
bool deriveKey(const QByteArray& salt, int iterations, QByteArray* key) {
    const QByteArray phrase = SitePasswordPhrase().toUtf8();
    key->resize(kKeyBytes);
    return PKCS5_PBKDF2_HMAC(phrase.constData(), int(phrase.size()), bytes(salt), int(salt.size()),
                             iterations, EVP_sha256(), kKeyBytes, bytes(*key)) == 1;
}

// The version text is authenticated with the data, so a value cannot be relabelled.
const QByteArray& associatedData() {
    static const QByteArray aad = kVersion.toLatin1();
    return aad;
}

}  // namespace

QString MakerSiteName() { return QStringLiteral("Тессора"); }
QString MakerSiteAddress() {
    return DeploymentValue(QStringLiteral("MakerSiteAddress"),
                           QStringLiteral("https://tessora.ru"));
}
QString UpdateServiceAddress() {
    return DeploymentValue(QStringLiteral("UpdateServiceAddress"),
                           MakerSiteAddress() + QStringLiteral("/webservices/update/"));
}
QString MakerSalesPhone() { return QStringLiteral("8-800-000-00-00"); }
QString MakerSalesEmail() { return QStringLiteral("sales@tessora.ru"); }

QString SitePasswordPhrase() {
    return GetSetting(kSettings, QStringLiteral("SitePasswordPhrase"), kDefaultPhrase);
}

void SetSitePasswordIterations(int iterations) {
    // Clamped to the range DecryptSitePassword accepts, so every value written here can be read
    // back; for example, 0 becomes 1.
    g_iterations = qBound(1, iterations, kMaxIterations);
}

QString EncryptSitePassword(const QString& text) {
    // Empty input gives empty output, the same result as every failure below, so callers cannot
    // tell the two apart.
    if (text.isEmpty()) return QString();
    QByteArray salt(kSaltBytes, '\0');
    QByteArray nonce(kNonceBytes, '\0');
    // A fresh random salt and nonce on each call, so the same password encrypts to a different
    // text each time.
    if (RAND_bytes(bytes(salt), kSaltBytes) != 1 || RAND_bytes(bytes(nonce), kNonceBytes) != 1)
        return QString();
    QByteArray key;
    if (!deriveKey(salt, g_iterations, &key)) return QString();

    const QByteArray plain = text.toUtf8();
    // Room for the plaintext plus one block; GCM output is as long as the plaintext, and the
    // truncate below cuts the buffer to the count written.
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(kTagBytes, '\0');
    CipherCtx c;
    int len = 0;
    int total = 0;
    // The version text goes in as associated data (null output) before the plaintext, in the same
    // order decryption uses.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, bytes(associatedData()),
                          int(associatedData().size())) != 1 ||
        EVP_EncryptUpdate(c.ctx, bytes(cipher), &len, bytes(plain), int(plain.size())) != 1)
        return QString();
    total = len;
    if (EVP_EncryptFinal_ex(c.ctx, bytes(cipher) + total, &len) != 1) return QString();
    total += len;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
        return QString();
    cipher.truncate(total);

    // Example: a 5-byte UTF-8 password packs to 16+12+16+5 = 49 bytes, which is 68 base64
    // characters.
    const QByteArray packed = salt + nonce + tag + cipher;
    return kVersion + QLatin1Char('$') + QString::number(g_iterations) + QLatin1Char('$') +
           QString::fromLatin1(packed.toBase64());
}

QString DecryptSitePassword(const QString& text) {
    if (text.isEmpty()) return QString();
    const QStringList parts = text.split(QLatin1Char('$'));
    // Exactly three $-separated parts are required; base64 has no $, so a value with an extra one
    // is rejected.
    if (parts.size() != 3 || parts[0] != kVersion) return QString();
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return QString();
    const auto decoded = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // At least 44 bytes; exactly 44 means an empty ciphertext, which the tag check still decides.
    if (!decoded || decoded.decoded.size() < kSaltBytes + kNonceBytes + kTagBytes) return QString();
    const QByteArray& packed = decoded.decoded;
    const QByteArray salt = packed.left(kSaltBytes);
    const QByteArray nonce = packed.mid(kSaltBytes, kNonceBytes);
    QByteArray tag = packed.mid(kSaltBytes + kNonceBytes, kTagBytes);
    const QByteArray cipher = packed.mid(kSaltBytes + kNonceBytes + kTagBytes);

    QByteArray key;
    if (!deriveKey(salt, iterations, &key)) return QString();
    QByteArray plain(cipher.size() + 16, '\0');
    CipherCtx c;
    int len = 0;
    int total = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &len, bytes(associatedData()),
                          int(associatedData().size())) != 1 ||
        EVP_DecryptUpdate(c.ctx, bytes(plain), &len, bytes(cipher), int(cipher.size())) != 1)
        return QString();
    total = len;
    // GCM needs the expected tag set before Final, which is where it is compared.
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
        return QString();
    // A wrong pass phrase or a changed value fails the tag check here.
    if (EVP_DecryptFinal_ex(c.ctx, bytes(plain) + total, &len) != 1) return QString();
    total += len;
    plain.truncate(total);
    return QString::fromUtf8(plain);
}

QString KeptPasswordSection(KeptPassword which) {
    return which == KeptPassword::Site ? kSettings : QStringLiteral("mail");
}

QString KeptPasswordSettingKey(KeptPassword which) {
    return which == KeptPassword::Site ? QStringLiteral("Пароль") : QStringLiteral("sendpassword");
}

QString KeptPasswordSecretKey(KeptPassword which) {
    return which == KeptPassword::Site ? QStringLiteral("site-password")
                                       : QStringLiteral("support-mail-password");
}

// A stored value that fails to decrypt counts as no password here.
QString ReadKeptPassword(KeptPassword which) {
    const QString section = KeptPasswordSection(which);
    const QString key = KeptPasswordSettingKey(which);
    const QString stored = GetSetting(section, key);
    const QString plain = DecryptSitePassword(stored);
    SecretStore& store = TheSecretStore();
    // Without a secret store, the decrypted settings value is all there is.
    if (!store.available()) return plain;
    // A setting that holds a password was written where no store ran, so it is newer
    // than what the store has: it goes into the store and leaves the settings file.
    if (!plain.isEmpty()) {
        // The setting is deleted only after the store accepted the write, so a failed write leaves
        // the password in the settings for the next read.
        if (store.write(KeptPasswordSecretKey(which), plain)) DeleteSetting(section, key);
        return plain;
    }
    QString secret;
    // Only Found returns the secret; any other result reads as no password.
    if (store.read(KeptPasswordSecretKey(which), &secret) == SecretStore::ReadResult::Found)
        return secret;
    return QString();
}

void MoveKeptPasswordsIntoSecretStore() {
    // Only a password still present in the settings triggers the move that ReadKeptPassword
    // performs.
    for (const KeptPassword which : {KeptPassword::Site, KeptPassword::SupportMail})
        if (!GetSetting(KeptPasswordSection(which), KeptPasswordSettingKey(which)).isEmpty())
            ReadKeptPassword(which);
}

QString SupportMailPassword() {
    const QString kept = ReadKeptPassword(KeptPassword::SupportMail);
    // A kept mail password wins; the deployment's value is the fallback.
    if (!kept.isEmpty()) return kept;
    return DeploymentValue(QStringLiteral("SupportMailPassword"));
}

int SiteTimeoutFromText(const QString& text) {
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    // Accepts 1 to 3600 after trimming; anything else, for example "0" or "abc", gives 150.
    return ok && seconds >= 1 && seconds <= 3600 ? seconds : 150;
}

int SiteTimeoutSeconds() {
    return SiteTimeoutFromText(
        GetSetting(kSettings, QStringLiteral("МПТаймаутСайт"), QStringLiteral("150")));
}
