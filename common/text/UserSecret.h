#pragma once
// Secrets that must be read back (proxy and connection passwords) are stored
// encrypted with a key that belongs to the user: a random key in the file
// "secret.key" of the per-user config folder ($KESTRAVA_HOME/config when set),
// readable only by its owner.
#include <QString>
#include <optional>

namespace kv::text {

// The encrypted form ("~1:" and Base64 of nonce and ciphertext); empty for an
// empty secret. Raises nothing: empty when no key could be made (reported on stderr).
QString protectUserSecret(const QString& secret);
// The secret of an encrypted text; nullopt when it does not decrypt (another
// user's key, a damaged text). A text not in the encrypted form is a plain
// value of an older profile and is returned as it is.
std::optional<QString> unprotectUserSecret(const QString& stored);
bool isProtectedUserSecret(const QString& stored);
// The key file in use (for tests and diagnostics).
QString userSecretKeyPath();

}  // namespace kv::text
