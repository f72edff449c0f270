/*
 * Answers questions about classes, ProgIDs and categories from the registry, and writes category
 * changes back to it. useRegistryClassLookup hands a single RegistryClasses object to the
 * ClassRegistry, which reaches the hive through its overrides. Lookups of one value go through
 * classesString, where a per-user value hides the machine-wide one. Category listings instead join
 * the entries of both roots.
 */
#include "platform/com/RegistryClassLookup.h"

#include <string>

#include "platform/com/ClassRegistry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"

namespace kv::com {

namespace {
using kv::registry::HKEY_CLASSES_ROOT;
using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

// The default value of a key under the merged class root.
std::optional<std::string> classesString(const std::string& path)
{
    // A per-user key without a default value does not end the search: the machine-wide key is
    // still tried.
    if (auto user = Key::open(HKEY_CURRENT_USER, std::string(kv::registry::keys::kClassesPrefix) + path))
        if (auto text = user.getString("")) return text;
    if (auto machine = Key::open(HKEY_CLASSES_ROOT, path)) return machine.getString("");
    return std::nullopt;
}

// A ProgID names one key: a separator or an empty name would reach another one.
bool validProgId(const std::string& progId)
{
    return !progId.empty() && progId.size() <= 255 && progId.find('\\') == std::string::npos;
}

// The ProgID's own CLSID key comes first, and its text decides the result even when it is no valid
// GUID. Without that key, CurVer is followed for one step only, so names that point at each other
// cannot loop. For example, "App.Doc" with a CurVer of "App.Doc.2" gives the class found under
// "App.Doc.2\CLSID".
std::optional<CLSID> classIdOf(const std::string& progId)
{
    if (!validProgId(progId)) return std::nullopt;
    if (auto text = classesString(progId + "\\CLSID")) return parseGuid(*text);
    // A version-independent ProgID may name only its current version.
    if (auto current = classesString(progId + "\\CurVer"); current && validProgId(*current) && *current != progId)
        if (auto text = classesString(*current + "\\CLSID")) return parseGuid(*text);
    return std::nullopt;
}

// Collects one pair for each category key below each class. The prefix is joined directly to
// "CLSID", so it must be empty or end with a backslash. A missing CLSID key gives an empty list.
std::vector<std::pair<CLSID, CATID>> implementedIn(kv::registry::HKEY root, const std::string& prefix)
{
    std::vector<std::pair<CLSID, CATID>> pairs;
    Key classes = Key::open(root, prefix + "CLSID");
    if (!classes) return pairs;
    for (const std::string& name : classes.subKeyNames()) {
        const auto clsid = parseGuid(name);
        // Subkeys whose names are not GUIDs are passed over, since they name no class.
        if (!clsid) continue;
        Key cats = Key::open(root, prefix + "CLSID\\" + name + "\\Implemented Categories");
        // Many classes declare no categories; their missing key is normal and not an error.
        if (!cats) continue;
        for (const std::string& cat : cats.subKeyNames())
            if (auto catid = parseGuid(cat)) pairs.emplace_back(*clsid, *catid);
    }
    return pairs;
}

// The hive as the class registry's outside lookup.
class RegistryClasses : public ExternalClasses {
public:
    std::optional<std::string> inprocServerPath(const CLSID& clsid) const override
    {
        // The path is the default value of InprocServer32, the same place where
        // server::registerClass writes it.
        return classesString("CLSID\\" + toString(clsid) + "\\InprocServer32");
    }
    std::optional<CLSID> classIdFromProgId(const std::string& progId) const override { return classIdOf(progId); }
    std::optional<std::string> progIdFromClassId(const CLSID& clsid) const override
    {
        return classesString("CLSID\\" + toString(clsid) + "\\ProgID");
    }
    std::vector<std::pair<CLSID, CATID>> implementedCategories() const override
    {
        auto pairs = implementedIn(HKEY_CURRENT_USER, kv::registry::keys::kClassesPrefix);
        auto machine = implementedIn(HKEY_CLASSES_ROOT, "");
        // Per-user pairs come first. Nothing is merged, so a pair present under both roots appears
        // twice in the result.
        pairs.insert(pairs.end(), machine.begin(), machine.end());
        return pairs;
    }
    void storeImplementedCategory(const CLSID& clsid, const CATID& catid, bool add) const override
    {
        const std::string path = "CLSID\\" + toString(clsid) + "\\Implemented Categories";
        if (add) {
            // The key's existence is the whole record, so no value is set; implementedIn reads
            // back only the key names.
            Key::create(HKEY_CLASSES_ROOT, path + "\\" + toString(catid));
        } else if (Key key = Key::open(HKEY_CLASSES_ROOT, path, kv::registry::KEY_ALL_ACCESS)) {
            // Removes just this category's key, leaving the class's other categories in place.
            // When the parent key cannot be opened, nothing is done.
            key.deleteTree(toString(catid));
        }
    }
    void storeCategory(const CategoryInfo& info, bool add) const override
    {
        if (add) {
            Key::create(HKEY_CLASSES_ROOT, "Component Categories\\" + toString(info.catid))
                .setString("409", info.description);
        } else if (Key key = Key::open(HKEY_CLASSES_ROOT, "Component Categories", kv::registry::KEY_ALL_ACCESS)) {
            key.deleteTree(toString(info.catid));
        }
    }
};
}  // namespace

void useRegistryClassLookup()
{
    // One for the program's run: the registry keeps a pointer to it.
    static const RegistryClasses hive;
    // A repeated call passes the same object again, so calling twice changes nothing.
    ClassRegistry::instance().setExternalClasses(&hive);
}

}  // namespace kv::com
