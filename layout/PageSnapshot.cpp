#include "layout/PageSnapshot.h"

#include <pugixml.hpp>
#include <sstream>

#include "engine/persist/PersistXML.h"

namespace kv::layout {

namespace {

std::string settingsOf(IMapElement* element)
{
    auto persist = kv::com::query<IPersistXML>(element);
    if (!persist) return {};
    pugi::xml_document doc;
    persist->Save(doc.append_child("Element"));
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

ElementState capture(const kv::com::ComPtr<IMapElement>& element)
{
    ElementState s;
    s.element = element;
    s.name = element->name();
    s.flags = element->flags();
    if (auto group = element.query<IMapGroupElement>()) {
        s.group = true;
        for (int32_t i = 0; i < group->memberCount(); ++i) s.members.push_back(capture(group->member(i)));
    } else {
        s.settings = settingsOf(element.get());
    }
    return s;
}

bool sameMembers(IMapGroupElement* group, const std::vector<ElementState>& members)
{
    if (group->memberCount() != static_cast<int32_t>(members.size())) return false;
    for (int32_t i = 0; i < group->memberCount(); ++i)
        if (group->member(i).get() != members[static_cast<size_t>(i)].element.get()) return false;
    return true;
}

void restore(const ElementState& s)
{
    if (s.element->name() != s.name) s.element->setName(s.name);
    if (s.element->flags() != s.flags) s.element->setFlags(s.flags);
    if (s.group) {
        auto group = s.element.query<IMapGroupElement>();
        if (!group) return;
        if (!sameMembers(group.get(), s.members)) {
            while (group->memberCount() > 0) group->deleteMember(group->memberCount() - 1);
            for (const ElementState& m : s.members) group->addMember(m.element.get());
        }
        for (const ElementState& m : s.members) restore(m);
        return;
    }
    if (s.settings.empty() || settingsOf(s.element.get()) == s.settings) return;
    auto persist = s.element.query<IPersistXML>();
    pugi::xml_document doc;
    if (!persist || !doc.load_string(s.settings.c_str())) return;
    persist->Load(doc.first_child());
}

bool sameState(const ElementState& a, const ElementState& b)
{
    if (a.element.get() != b.element.get() || a.settings != b.settings || a.name != b.name || a.flags != b.flags ||
        a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (!sameState(a.members[i], b.members[i])) return false;
    return true;
}

}  // namespace

PageSnapshot CapturePage(IGraphicsLayer* layer)
{
    PageSnapshot snapshot;
    if (!layer) return snapshot;
    for (int32_t i = 0; i < layer->count(); ++i) snapshot.elements.push_back(capture(layer->element(i)));
    if (auto selection = kv::com::query<IElementSelection>(layer))
        for (int32_t i = 0; i < selection->selectedCount(); ++i) snapshot.selection.push_back(selection->selected(i));
    return snapshot;
}

void RestorePage(IGraphicsLayer* layer, const PageSnapshot& snapshot)
{
    if (!layer) return;
    bool sameOrder = layer->count() == static_cast<int32_t>(snapshot.elements.size());
    for (int32_t i = 0; sameOrder && i < layer->count(); ++i)
        sameOrder = layer->element(i).get() == snapshot.elements[static_cast<size_t>(i)].element.get();
    auto selection = kv::com::query<IElementSelection>(layer);
    if (selection) selection->clearSelection();
    if (!sameOrder) {
        while (layer->count() > 0) layer->remove(layer->element(layer->count() - 1).get());
        for (const ElementState& s : snapshot.elements) layer->add(s.element.get());
    }
    for (const ElementState& s : snapshot.elements) restore(s);
    if (selection)
        for (const auto& e : snapshot.selection)
            if (layer->indexOf(e.get()) >= 0) selection->select(e.get());
}

bool SamePage(const PageSnapshot& a, const PageSnapshot& b)
{
    if (a.elements.size() != b.elements.size()) return false;
    for (size_t i = 0; i < a.elements.size(); ++i)
        if (!sameState(a.elements[i], b.elements[i])) return false;
    return true;
}

}  // namespace kv::layout
