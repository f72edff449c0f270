/*
 * Keeps two sets of network places for each document: the allowed ones in a registry value under
 * the current user, the offline ones in a map that lives as long as the process. Both are looked
 * up by the same resolved path, so a link and its target share their answers. Adding to either set
 * merges with what is there and removes nothing.
 */
#include "document/NetworkConsentStore.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <map>

#include "platform/registry/Profile.h"
#include "platform/registry/RegistryKey.h"

namespace {

// The document as one file, however it was named (links followed).
QString documentKey(const QString& documentPath)
{
    const QFileInfo file(documentPath);
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty while the file does not exist; the absolute path then serves as
    // the key.
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

std::string settingsKey()
{
    return (kv::registry::profileKeyPath() + QStringLiteral("\\Network Data")).toStdString();
}

// Names of values compare without regard to case, paths do not: the value
// is named by a hash of the path and holds the path, then the places.
std::string valueName(const QString& key)
{
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
}

std::map<QString, std::set<std::string>>& sessionOffline()
{
    static std::map<QString, std::set<std::string>> kept;
    return kept;
}

}  // namespace

std::set<std::string> RememberedNetworkPlaces(const QString& documentPath)
{
    if (documentPath.isEmpty()) return {};
    const QString key = documentKey(documentPath);
    const auto k = kv::registry::Key::open(kv::registry::HKEY_CURRENT_USER, settingsKey());
    const auto stored = k ? k.getMultiString(valueName(key)) : std::nullopt;
    // The first string must equal the key exactly, case included, or the value counts as no
    // allowance.
    if (!stored || stored->empty() || QString::fromStdString(stored->front()) != key) return {};
    return {stored->begin() + 1, stored->end()};
}

void RememberNetworkPlaces(const QString& documentPath, const std::set<std::string>& places)
{
    if (documentPath.isEmpty() || places.empty()) return;
    // The value is written as a whole, so the earlier places are read first: stored {a} and new
    // {a, b} give path, a, b.
    std::set<std::string> all = RememberedNetworkPlaces(documentPath);
    all.insert(places.begin(), places.end());
    const QString key = documentKey(documentPath);
    std::vector<std::string> value{key.toStdString()};
    value.insert(value.end(), all.begin(), all.end());
    auto k = kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, settingsKey());
    if (k) k.setMultiString(valueName(key), value);
}

std::set<std::string> NetworkPlacesKeptOffline(const QString& documentPath)
{
    const auto it = sessionOffline().find(documentKey(documentPath));
    // Looked up with find, since [] would add an empty entry for each document asked about.
    return it == sessionOffline().end() ? std::set<std::string>() : it->second;
}

void KeepNetworkPlacesOffline(const QString& documentPath, const std::set<std::string>& places)
{
    sessionOffline()[documentKey(documentPath)].insert(places.begin(), places.end());
}
