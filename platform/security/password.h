#pragma once
// Passwords of the users table. A password written by the program is stored as a salted
// hash in libsodium's string form, which begins with "$argon2"; any other stored value is
// a plain-text password of an existing database.

#include <QString>

// The stored form of a new password; an empty password stays empty. A null string means
// hashing failed (out of memory): the caller must not store it.
QString PasswordHash(const QString &plain);
// Whether the typed password matches the stored value: a hash is checked with its own salt
// and parameters; a plain value must equal the typed text exactly (letter case counts).
bool PasswordMatches(const QString &stored, const QString &typed);
// Whether the stored value is in the hashed form.
bool IsPasswordHash(const QString &stored);
