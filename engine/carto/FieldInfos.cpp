/*
 * Keeps display settings in a map by field name and moves them to and from the layer's XML.
 * Entries come into being when they are first asked for, so the table also holds plain ones, which
 * save leaves out. load builds a new map and swaps it in at the end.
 */
#include "engine/carto/FieldInfos.h"

#include <pugixml.hpp>

#include "engine/carto/CartoXml.h"

namespace kv::engine {

kv::com::ComPtr<IFieldInfo> FieldInfoTable::entry(IFields* fields, int32_t index)
{
    // -2 is the key field, which the fields give apart from their list.
    if (!fields || index < -2 || index == -1 || index >= fields->count()) return {};
    kv::com::ComPtr<IField> field = fields->field(index);
    return field ? entryOf(field->name()) : kv::com::ComPtr<IFieldInfo>();
}

// A known entry is returned even when fields is null or no longer has the field; only making a new
// one needs the field to exist.
kv::com::ComPtr<IFieldInfo> FieldInfoTable::entryByName(IFields* fields, const std::string& name)
{
    if (auto found = entries_.find(name); found != entries_.end()) return found->second;
    if (!fields || fields->find(name) < 0) return {};
    return entryOf(name);
}

kv::com::ComPtr<IFieldInfo> FieldInfoTable::entryOf(const std::string& name)
{
    // operator[] inserts an empty pointer for a new name, and the next line fills it, so no null
    // stays in the map.
    auto& slot = entries_[name];
    if (!slot) slot = kv::com::make<FieldInfo>(name);
    return slot;
}

void FieldInfoTable::save(pugi::xml_node layer) const
{
    pugi::xml_node infos;
    // Creates the element at its first use, so a table with nothing to store adds nothing to the
    // layer.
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
        // Zero stands for not set, and load reads a missing attribute back as 0.
        if (info->position() > 0) f.append_attribute("position") = info->position();
        if (info->width() > 0) f.append_attribute("width") = info->width();
        // A format that cannot store itself is shown for this session only
        // rather than failing the whole document's save.
        kv::com::ComPtr<IUnknown> formatter = info->formatter();
        if (formatter && formatter.query<IPersist>() && formatter.query<IPersistXML>())
            cartoxml::saveChild(f, "Formatter", formatter.get());
    }
}

void FieldInfoTable::load(pugi::xml_node layer)
{
    // Read whole before anything changes: a bad value leaves the table as it was.
    std::map<std::string, kv::com::ComPtr<FieldInfo>> read;
    pugi::xml_node infos = layer.child("FieldInfos");
    // Without a FieldInfos element the pugi node is null, the loop finds nothing, and the table
    // ends up empty.
    for (pugi::xml_node f = infos.child("Field"); f; f = f.next_sibling("Field")) {
        const std::string name = cartoxml::readText(f, "name");
        if (name.empty()) continue;
        auto info = kv::com::make<FieldInfo>(cartoxml::readText(f, "alias", name));
        info->setHidden(cartoxml::readBool(f, "hidden", false));
        info->setFrozen(cartoxml::readBool(f, "frozen", false));
        info->setPosition(cartoxml::readInt(f, "position", 0));
        info->setWidth(cartoxml::readInt(f, "width", 0));
        info->setFormatter(cartoxml::loadChild(f, "Formatter", IFormatter::iid).get());
        // If a name occurs twice, the later element wins.
        read[name] = info;
    }
    displayField = cartoxml::readText(infos, "displayField");
    mapTips = cartoxml::readBool(infos, "mapTips", false);
    entries_ = std::move(read);
}

}  // namespace kv::engine
