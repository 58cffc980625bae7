#pragma once
// The login password, PARAMETRES/PASSWORD of the settings file, read afresh at every check.
// Stored as a salted Argon2id hash; an older Base64 value is still accepted.
#include <QString>

namespace ordilux::password {

// True when the typed text is the stored password (exact comparison, letter case included).
// A missing or empty value is the empty password; an unreadable value matches nothing.
bool check(const QString &typed);
// Stores the hash of a new password. Throws SettingsWriteError when the file cannot be written.
void store(const QString &newPassword);
// True when the stored value is an old Base64 text that should be stored again as a hash
// after the next successful login.
bool needsRestoring();

} // namespace ordilux::password
