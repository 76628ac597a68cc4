/*
 * Hashes and checks user passwords in libsodium's Argon2 string form, starting the library once on
 * first use; a stored value without the "$argon2" prefix is compared as plain text.
 */
#include "password.h"

#include <QByteArray>
#include <sodium.h>

namespace {
bool sodiumReady()
{
    // The static local runs sodium_init once; the result is kept, so a failed start is not tried
    // again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

QString PasswordHash(const QString &plain)
{
    if (plain.isEmpty())
        return QLatin1String(""); // empty, not null: an empty password is stored empty
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = plain.toUtf8();
    // The encoded string holds the salt and the parameters with it, so checking needs nothing
    // else.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    // A value that is not yet hashed must equal the typed text exactly.
    if (!IsPasswordHash(stored))
        return stored == typed;
    if (!sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                     static_cast<unsigned long long>(utf8.size())) == 0;
}
