/*
 * Encrypts stored secrets with libsodium's secretbox under a per-user key file in the generic
 * config location, making the key the first time a secret is protected. A protected value is the
 * marker followed by Base64 of the nonce and then the MAC and ciphertext. A value without the
 * marker passes through UnprotectSecret unchanged. Decryption never creates a key, so a missing
 * key file makes every protected value read as null.
 */
#include "secret.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sodium.h>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the key; when missing and mayCreate, makes a random one readable by the user only.
bool loadKey(QByteArray &key, bool mayCreate)
{
    const QString path = SecretKeyPath();
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Reads one byte more than a key, so a file that is too long fails the size check instead
        // of being cut short.
        key = f.read(crypto_secretbox_KEYBYTES + 1);
        return key.size() == int(crypto_secretbox_KEYBYTES);
    }
    // UnprotectSecret passes mayCreate as false.
    if (!mayCreate || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    key.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    // Made new with the user's permissions only, so the key is never readable by others;
    // two programs making it at once: the second reads the first one's key.
    QFile out(path);
    // NewOnly fails if the file appeared meanwhile; the mode gives read and write to the owner
    // only.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile again(path);
        if (!again.open(QIODevice::ReadOnly))
            return false;
        key = again.read(crypto_secretbox_KEYBYTES + 1);
        return key.size() == int(crypto_secretbox_KEYBYTES);
    }
    // A partly written key is removed so that the next call makes a new one instead of failing the
    // size check every time.
    if (out.write(key) != key.size() || !out.flush()) {
        out.close();
        out.remove();
        return false;
    }
    return true;
}

} // namespace

QString SecretKeyPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("veltika/secret.key"));
}

bool IsProtectedSecret(const QString &stored) { return stored.startsWith(SecretMarker()); }

QString ProtectSecret(const QString &plain)
{
    if (plain.isEmpty())
        return QLatin1String("");
    QByteArray key;
    if (!sodiumReady() || !loadKey(key, true))
        return {};
    const QByteArray message = plain.toUtf8();
    // Layout is nonce, then MAC and ciphertext: a 5-byte message gives 24 + 16 + 5 = 45 bytes.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh random nonce on each call, so the same secret is sealed differently every time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    // The copy of the key is wiped once it has been used.
    sodium_memzero(key.data(), size_t(key.size()));
    return SecretMarker() + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectSecret(const QString &stored)
{
    if (!IsProtectedSecret(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(SecretMarker().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Invalid Base64 reads as null.
    if (!decoded)
        return {};
    const QByteArray &sealed = *decoded;
    // Anything shorter than nonce plus MAC cannot hold a message.
    if (sealed.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    QByteArray key;
    if (!sodiumReady() || !loadKey(key, false))
        return {};
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(cipherSize - qsizetype(crypto_secretbox_MACBYTES), '\0');
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(cipherSize), nonce,
        reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // A wrong key or altered data fails the MAC check and reads as null.
    if (rc != 0)
        return {};
    return QString::fromUtf8(message);
}
