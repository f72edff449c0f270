/*
 * Maps the section and entry calls of an application profile onto registry keys and values. The
 * two name parts sit in one shared object behind a mutex; each read or write joins them afresh
 * into a key path, reaches that key through Key, and converts between Qt types and the registry's.
 * Set the names before the first read or write: a later change leads to another key and leaves the
 * old values behind.
 */
#include "platform/registry/Profile.h"

#include <mutex>

#include "platform/registry/RegistryKey.h"

namespace kv::registry {

namespace {

struct ProfileNames {
    std::mutex mutex;
    QString company = QStringLiteral("Morvanta\\Kestrava Desktop");
    QString profile = QStringLiteral("Kestrava10");
};

ProfileNames& names()
{
    static ProfileNames n;
    return n;
}

// Must not be called with the names mutex held: profileKeyPath() locks it, and one thread cannot
// lock a std::mutex twice.
std::string sectionPath(const QString& section)
{
    return (profileKeyPath() + QLatin1Char('\\') + section).toStdString();
}

}  // namespace

void SetRegistryKey(const QString& company)
{
    std::lock_guard lock(names().mutex);
    names().company = company;
}

void SetProfileName(const QString& profile)
{
    std::lock_guard lock(names().mutex);
    names().profile = profile;
}

QString profileKeyPath()
{
    std::lock_guard lock(names().mutex);
    return QStringLiteral("Software\\") + names().company + QLatin1Char('\\') + names().profile;
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    const Key key = Key::open(HKEY_CURRENT_USER, sectionPath(section));
    if (auto v = key.getString(entry.toStdString())) return QString::fromStdString(*v);
    return defaultValue;
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    // The entry is tested first, so with a null entry the value is not looked at. An empty but
    // non-null value is not a deletion and goes on to setString().
    if (entry.isNull()) {
        Key app = Key::open(HKEY_CURRENT_USER, profileKeyPath().toStdString(), KEY_ALL_ACCESS);
        return app && RegDeleteKey(app.handle(), section.toStdString().c_str()) == ERROR_SUCCESS;
    }
    if (value.isNull()) {
        Key key = Key::open(HKEY_CURRENT_USER, sectionPath(section), KEY_ALL_ACCESS);
        return key && key.deleteValue(entry.toStdString());
    }
    Key key = Key::create(HKEY_CURRENT_USER, sectionPath(section));
    return key && key.setString(entry.toStdString(), value.toStdString());
}

int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    const Key key = Key::open(HKEY_CURRENT_USER, sectionPath(section));
    // Undoes the cast in WriteProfileInt: -1 is stored as 4294967295 and comes back as -1.
    if (auto v = key.getDword(entry.toStdString())) return static_cast<int>(*v);
    return defaultValue;
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    Key key = Key::create(HKEY_CURRENT_USER, sectionPath(section));
    return key && key.setDword(entry.toStdString(), static_cast<uint32_t>(value));
}

bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data)
{
    data.clear();
    const Key key = Key::open(HKEY_CURRENT_USER, sectionPath(section));
    auto v = key.getBinary(entry.toStdString());
    if (!v) return false;
    // The QByteArray takes its own copy of the bytes, so it stays valid once v is gone.
    data = QByteArray(reinterpret_cast<const char*>(v->data()), static_cast<qsizetype>(v->size()));
    return true;
}

bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    Key key = Key::create(HKEY_CURRENT_USER, sectionPath(section));
    return key && key.setRaw(entry.toStdString(), REG_BINARY, data.constData(),
                             static_cast<size_t>(data.size()));
}

}  // namespace kv::registry
