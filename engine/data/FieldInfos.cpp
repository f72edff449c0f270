/*
 * Keeps per-field display settings by name, hands them out as shared entries and moves them to and
 * from XML. Entries are made when first asked for, and saving leaves out those that say nothing
 * beyond the field's name, since a later request makes them again. Loading builds a new set of
 * entries and swaps it in, so entries handed out earlier no longer belong to the table afterwards.
 */
#include "engine/data/FieldInfos.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "engine/persist/ClassText.h"
#include "engine/persist/LoadNesting.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/Persist.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

// A stored setting that is not what it should be fails the read, naming it.
[[noreturn]] void refuse(pugi::xml_node e, const char* name, const char* wanted)
{
    // For a Field whose position is "12a" the message reads: <Field> position="12a" (a whole
    // number is needed).
    throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                            std::string("<") + e.name() + "> " + name + "=\"" + e.attribute(name).value() + "\" (" +
                                wanted + " is needed)");
}

// A missing attribute means false, which is why saving writes a flag only when it is set. The
// match is exact, so "True" or an empty value is refused.
bool readFlag(pugi::xml_node e, const char* name)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return false;
    const char* t = a.value();
    if (!std::strcmp(t, "true") || !std::strcmp(t, "1")) return true;
    if (!std::strcmp(t, "false") || !std::strcmp(t, "0")) return false;
    refuse(e, name, "true or false");
}

// Missing gives 0, the unset value of position and width. The whole text must be a number that
// fits: "12px" stops early and "3000000000" overflows, so both are refused. A negative number
// passes here, and the entry's setter raises it to 0.
int32_t readWhole(pugi::xml_node e, const char* name)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return 0;
    const std::string_view t = a.value();
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) refuse(e, name, "a whole number");
    return v;
}

// A value format kept as an object of its class, read back through the
// class registry.
void saveFormatter(pugi::xml_node field, IUnknown* formatter)
{
    kv::com::ComPtr<IUnknown> o(formatter);
    auto persist = o.query<IPersist>();
    auto xml = o.query<IPersistXML>();
    CLSID clsid{};
    // Leaves before the child is appended, so a format that cannot be stored adds no Formatter
    // element, which loadFormatter would have to turn into an object.
    if (!persist || !xml || FAILED(persist->GetClassID(&clsid))) return;
    pugi::xml_node child = field.append_child("Formatter");
    child.append_attribute("clsid") = kv::persist::classIdToText(clsid).c_str();
    xml->Save(child);
}

// No Formatter child is normal and gives null, but a child that yields no usable format throws.
kv::com::ComPtr<IUnknown> loadFormatter(pugi::xml_node field)
{
    pugi::xml_node child = field.child("Formatter");
    if (!child) return {};
    const kv::persist::LoadNesting level;
    std::string message;
    kv::com::ComPtr<IUnknown> obj = kv::persist::createStoredObject(child.attribute("clsid").value(), &message);
    auto xml = obj ? obj.query<IPersistXML>() : kv::com::ComPtr<IPersistXML>();
    // The object must be a value format as well as readable from XML; this is checked before Load,
    // so an object of another kind never reads the element.
    if (!xml || !obj.query<IFormatter>())
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                "<Formatter> holds no value format" + (message.empty() ? std::string() : ": " + message));
    xml->Load(child);
    return obj;
}

}  // namespace

kv::com::ComPtr<IFieldInfo> FieldInfoTable::entry(IFields* fields, int32_t index)
{
    // -2 is the key field, which the fields give apart from their list.
    if (!fields || index < -2 || index == -1 || index >= fields->count()) return {};
    kv::com::ComPtr<IField> field = fields->field(index);
    return field ? entryOf(field->name()) : kv::com::ComPtr<IFieldInfo>();
}

// An entry already held is returned without asking the fields, so settings of a field the data no
// longer has stay reachable, even with null fields. A new entry is made only for a name the fields
// can find.
kv::com::ComPtr<IFieldInfo> FieldInfoTable::entryByName(IFields* fields, const std::string& name)
{
    if (auto found = entries_.find(name); found != entries_.end()) return found->second;
    if (!fields || fields->find(name) < 0) return {};
    return entryOf(name);
}

kv::com::ComPtr<IFieldInfo> FieldInfoTable::entryOf(const std::string& name)
{
    // Indexing the map adds an empty slot for a new name, and the next line fills it. The caller
    // shares the object with the table, so changes made through it are what gets saved.
    auto& slot = entries_[name];
    if (!slot) slot = kv::com::make<FieldInfo>(name);
    return slot;
}

void FieldInfoTable::save(pugi::xml_node layer) const
{
    pugi::xml_node infos;
    // Creates the FieldInfos element at the first thing to write; a table with only plain entries
    // and no other settings adds nothing to the layer.
    auto node = [&] {
        if (!infos) infos = layer.append_child("FieldInfos");
        return infos;
    };
    if (!displayField.empty()) node().append_attribute("displayField") = displayField.c_str();
    if (mapTips) node().append_attribute("mapTips") = true;
    for (const auto& [name, info] : entries_) {
        if (info->plain(name)) continue;
        pugi::xml_node f = node().append_child("Field");
        f.append_attribute("name") = name.c_str();
        f.append_attribute("alias") = info->alias().c_str();
        if (info->hidden()) f.append_attribute("hidden") = true;
        if (info->frozen()) f.append_attribute("frozen") = true;
        // 0 means no place or width was set, and reading a missing attribute gives 0 back.
        if (info->position() > 0) f.append_attribute("position") = info->position();
        if (info->width() > 0) f.append_attribute("width") = info->width();
        // A format that cannot store itself is shown for this session only
        // rather than failing the whole document's save.
        kv::com::ComPtr<IUnknown> formatter = info->formatter();
        if (formatter) saveFormatter(f, formatter.get());
    }
}

// Without a FieldInfos child the loop does not run and the attributes read as empty, so the table
// ends up with no entries, no display field and map tips off.
void FieldInfoTable::load(pugi::xml_node layer)
{
    // Read whole before anything changes: a bad value leaves the table as it was.
    std::map<std::string, kv::com::ComPtr<FieldInfo>> read;
    pugi::xml_node infos = layer.child("FieldInfos");
    for (pugi::xml_node f = infos.child("Field"); f; f = f.next_sibling("Field")) {
        const std::string name = f.attribute("name").value();
        if (name.empty()) continue;
        // A missing alias falls back to the field's name, while an alias stored as empty text
        // stays empty.
        auto info = kv::com::make<FieldInfo>(f.attribute("alias") ? std::string(f.attribute("alias").value()) : name);
        info->setHidden(readFlag(f, "hidden"));
        info->setFrozen(readFlag(f, "frozen"));
        info->setPosition(readWhole(f, "position"));
        info->setWidth(readWhole(f, "width"));
        info->setFormatter(loadFormatter(f).get());
        // If a name occurs twice, the later element wins.
        read[name] = info;
    }
    displayField = infos.attribute("displayField").value();
    mapTips = readFlag(infos, "mapTips");
    entries_ = std::move(read);
}

}  // namespace kv::engine
