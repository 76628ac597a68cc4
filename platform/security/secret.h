#pragma once
// Secrets kept in configuration files (the database password, the automatic login's
// password): sealed with a random key that lives in the user's configuration folder, away
// from the program folder that several workstations may share.
//
// The stored form is a marker followed by the nonce and the sealed text in Base64. An
// empty secret stays empty. A value without the marker is an old clear value and reads
// unchanged; a marked value that cannot be opened (another user, a lost key, altered text)
// reads empty.

#include <QString>

// The marker that begins a sealed value.
inline QString SecretMarker() { return QStringLiteral("sealed1:"); }

// The key file: <user configuration folder>/veltika/secret.key.
QString SecretKeyPath();

// Seals a secret, making the key file (mode 0600) on first use. A null string when the key
// cannot be made or read: the caller must not store anything then.
QString ProtectSecret(const QString &plain);
// Opens a stored value as described above. Never makes a key.
QString UnprotectSecret(const QString &stored);
// Whether a stored value is in the sealed form.
bool IsProtectedSecret(const QString &stored);
