#pragma once
// The customisation lock a document carries. It is held and written only in a
// protected form: a salted one-way hash (Argon2id) from which the password
// cannot be recovered. Documents of earlier versions carry a reversible form,
// which is read and taken over, never written.
#include <QString>

// The protected form of a password; empty for an empty password.
QString EncodeStoredPassword(const QString& password);
// The password of a text in the reversible form; a protected text is returned
// unchanged (it cannot be decoded).
QString DecodeStoredPassword(const QString& stored);
// True when the password matches the protected lock. False for an empty or
// reversible lock.
bool CheckStoredPassword(const QString& password, const QString& lock);

namespace kv::text {
// Whether a stored text is in the protected form.
bool isProtectedPassword(const QString& stored);
// A stored text as the lock to hold: protected texts unchanged, reversible ones
// decoded and protected, empty stays empty.
QString takeOverStoredPassword(const QString& stored);
}  // namespace kv::text
