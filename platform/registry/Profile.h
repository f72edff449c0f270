#pragma once
// The application profile: sections under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>, by default
// "Morvanta\Kestrava Desktop" and "Kestrava10". Texts are REG_SZ, integers
// REG_DWORD, binaries REG_BINARY; a missing value, or one of another type,
// gives the caller's default.
#include <QByteArray>
#include <QString>

namespace kv::registry {

// Company part of the path (may hold a backslash), like SetRegistryKey.
void SetRegistryKey(const QString& company);
// The profile name below it.
void SetProfileName(const QString& profile);
// "Software\<company>\<profile>", relative to HKEY_CURRENT_USER.
QString profileKeyPath();

QString GetProfileString(const QString& section, const QString& entry,
                         const QString& defaultValue = QString());
// A null entry deletes the section (when it has no sub-keys); a null value deletes the entry.
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

// Reads REG_DWORD; the value as a signed int like the framework gives it.
int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
bool WriteProfileInt(const QString& section, const QString& entry, int value);

// False (and data emptied) when the entry is missing or not binary.
bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data);
bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);

}  // namespace kv::registry
