/*
 * Records the page's elements as name, flags and settings text, with groups as trees, and puts
 * such a record back onto the layer. CapturePage reuses the texts of an earlier snapshot where
 * they are unchanged; RestorePage rebuilds the layer only when its elements or their order differ,
 * then loads only settings whose text differs. Snapshots refer to the live element objects, so
 * restoring changes those same objects instead of making copies. Map frames get special care:
 * their present view is kept, frames of dead maps stay away, and frames added since the snapshot
 * remain.
 */
#include "layout/PageSnapshot.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/elements/ElementBatch.h"
#include "engine/elements/IElements.h"
#include "engine/persist/PersistXML.h"
#include "engine/persist/SettingsText.h"

namespace kv::layout {

namespace {

using Shared = std::unordered_map<const IMapElement*, std::shared_ptr<const std::string>>;

// An empty result makes capture store no settings, and restoreElement then leaves the element's
// settings alone.
std::string settingsOf(IMapElement* element)
{
    // One document for the whole page: a snapshot takes every element's.
    thread_local kv::persist::SettingsText text;
    try {
        return text.of(element);
    } catch (const kv::com::ComError&) {
        // A state no document can hold (a place that is no number, after an
        // edit the page takes back): never the same as a snapshot's text, and
        // no text to load back.
        return std::string(1, '\0');
    }
}

// Flattens the tree, so an element's text is found again even if it has since entered or left a
// group. The raw pointers are sound keys because the earlier snapshot holds its elements for as
// long as the table is used.
void collectShared(const std::vector<ElementState>& states, Shared& out)
{
    for (const ElementState& s : states) {
        if (s.settings) out[s.element.get()] = s.settings;
        collectShared(s.members, out);
    }
}

// A group carries no settings text of its own, only its members' states in order. For other
// elements an unchanged text is shared with the earlier snapshot, which saves memory and lets
// sameState settle the comparison by pointer.
ElementState capture(const kv::com::ComPtr<IMapElement>& element, const Shared& previous)
{
    ElementState s;
    s.element = element;
    s.name = element->name();
    s.flags = element->flags();
    if (auto group = element.query<IMapGroupElement>()) {
        s.group = true;
        for (int32_t i = 0; i < group->memberCount(); ++i) s.members.push_back(capture(group->member(i), previous));
        return s;
    }
    std::string text = settingsOf(element.get());
    if (text.empty()) return s;
    const auto it = previous.find(element.get());
    if (it != previous.end() && *it->second == text) s.settings = it->second;
    else s.settings = std::make_shared<const std::string>(std::move(text));
    return s;
}

// Asks for IUnknown because COM promises one pointer per object only for that interface; the
// callers compare maps by address. Null for an element that is no map frame or has no map.
kv::com::ComPtr<IUnknown> mapOf(IMapElement* element)
{
    auto f = kv::com::query<IMapFrameElement>(element);
    auto map = f ? f->map() : kv::com::ComPtr<IUnknown>();
    return map ? map.query<IUnknown>() : map;
}

void collectFrames(IMapElement* element, std::vector<kv::com::ComPtr<IMapElement>>& out)
{
    if (kv::com::query<IMapFrameElement>(element)) out.emplace_back(element);
    if (auto group = kv::com::query<IMapGroupElement>(element))
        for (int32_t i = 0; i < group->memberCount(); ++i) collectFrames(group->member(i).get(), out);
}

// Walks the members recorded in the snapshot, not those the groups have now, since a group may
// have changed in between.
void collectStateFrames(const std::vector<ElementState>& states, std::set<const IMapElement*>& elements,
                        std::set<const IUnknown*>& maps)
{
    for (const ElementState& s : states) {
        if (kv::com::query<IMapFrameElement>(s.element.get())) {
            elements.insert(s.element.get());
            if (auto map = mapOf(s.element.get())) maps.insert(map.get());
        }
        collectStateFrames(s.members, elements, maps);
    }
}

// A snapshot's frame comes back only while its map is live.
bool keeps(const ElementState& s, const LiveFrame& live)
{
    return !live || !kv::com::query<IMapFrameElement>(s.element.get()) || live(s.element.get());
}

// Compares only the members that may come back. With A, B and C recorded and the map of B gone, a
// group now holding A and C counts as the same. The final test catches extra members at the end.
bool sameMembers(IMapGroupElement* group, const std::vector<ElementState>& members, const LiveFrame& live)
{
    int32_t i = 0;
    for (const ElementState& m : members) {
        if (!keeps(m, live)) continue;
        if (i >= group->memberCount() || group->member(i).get() != m.element.get()) return false;
        ++i;
    }
    return i == group->memberCount();
}

// The snapshot's settings of a map frame with the extent and draft flag it
// has now.
void keepFrameView(pugi::xml_node stored, IPersistXML* persist)
{
    // The element is saved to a scratch document to read its present view; only the in-memory copy
    // of the snapshot's text is changed, so the snapshot itself stays as taken.
    pugi::xml_document now;
    persist->Save(now.append_child("Element"));
    const pugi::xml_node current = now.first_child();
    stored.remove_child("Extent");
    if (pugi::xml_node extent = current.child("Extent")) stored.append_copy(extent);
    pugi::xml_attribute draft = stored.attribute("draft");
    if (!draft) draft = stored.append_attribute("draft");
    draft.set_value(current.attribute("draft").value());
}

// Touches only what differs, so an unchanged element gets no set or load calls. For a group the
// member list is settled first, then each member is restored in turn, even when the list already
// matched, as their settings may still differ.
void restoreElement(const ElementState& s, const LiveFrame& live)
{
    if (s.element->name() != s.name) s.element->setName(s.name);
    if (s.element->flags() != s.flags) s.element->setFlags(s.flags);
    if (s.group) {
        auto group = s.element.query<IMapGroupElement>();
        if (!group) return;
        if (!sameMembers(group.get(), s.members, live)) {
            while (group->memberCount() > 0) group->deleteMember(group->memberCount() - 1);
            for (const ElementState& m : s.members)
                if (keeps(m, live)) group->addMember(m.element.get());
        }
        for (const ElementState& m : s.members)
            if (keeps(m, live)) restoreElement(m, live);
        return;
    }
    if (!s.settings) return;
    const std::string now = settingsOf(s.element.get());
    if (now == *s.settings) return;
    auto persist = s.element.query<IPersistXML>();
    pugi::xml_document doc;
    if (!persist || !doc.load_string(s.settings->c_str())) return;
    if (s.element.query<IMapFrameElement>()) {
        // Without this, taking back an edit would also throw the map back to the extent it showed
        // when the snapshot was taken.
        keepFrameView(doc.first_child(), persist.get());
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        // Equal texts here mean that only the view had differed, and nothing is left to load.
        if (out.str() == now) return;
    }
    persist->Load(doc.first_child());
}

// Elements match by identity, not by likeness: two objects with equal settings are different.
// Members must agree in order as well.
bool sameState(const ElementState& a, const ElementState& b)
{
    const bool sameSettings = a.settings == b.settings || (a.settings && b.settings && *a.settings == *b.settings);
    if (a.element.get() != b.element.get() || !sameSettings || a.name != b.name || a.flags != b.flags ||
        a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (!sameState(a.members[i], b.members[i])) return false;
    return true;
}

}  // namespace

// A null layer gives an empty snapshot. The previous snapshot may be null; it only lets texts be
// shared and does not alter what is recorded.
PageSnapshot CapturePage(IGraphicsLayer* layer, const PageSnapshot* previous)
{
    PageSnapshot snapshot;
    if (!layer) return snapshot;
    Shared shared;
    if (previous) collectShared(previous->elements, shared);
    for (int32_t i = 0; i < layer->count(); ++i) snapshot.elements.push_back(capture(layer->element(i), shared));
    if (auto selection = kv::com::query<IElementSelection>(layer))
        for (int32_t i = 0; i < selection->selectedCount(); ++i) snapshot.selection.push_back(selection->selected(i));
    return snapshot;
}

// The order of steps matters: frames are sorted into known and added while the layer is still
// untouched, the layer is rebuilt if needed, the elements get their state back, and the selection
// comes last.
void RestorePage(IGraphicsLayer* layer, const PageSnapshot& snapshot, const LiveFrame& live)
{
    if (!layer) return;
    // The sinks hear once that the page changed, not once per element put back.
    const kv::engine::ElementBatch batch(layer);
    // The frames on the page now that the snapshot knows nothing of: their
    // maps got their frames after it was taken.
    std::set<const IMapElement*> snapshotFrames;
    std::set<const IUnknown*> snapshotMaps;
    collectStateFrames(snapshot.elements, snapshotFrames, snapshotMaps);
    std::vector<kv::com::ComPtr<IMapElement>> current, added;
    for (int32_t i = 0; i < layer->count(); ++i) collectFrames(layer->element(i).get(), current);
    for (const auto& f : current) {
        auto map = mapOf(f.get());
        // A new frame whose map the snapshot already shows through another frame does not count as
        // added, so a rebuild leaves it out.
        if (!snapshotFrames.count(f.get()) && (!map || !snapshotMaps.count(map.get()))) added.push_back(f);
    }

    std::vector<const ElementState*> top;
    for (const ElementState& s : snapshot.elements)
        if (keeps(s, live)) top.push_back(&s);
    // The layer may stay as it is when it holds the snapshot's kept elements in order, followed by
    // the added frames. For A and B recorded and F added, A, B, F passes, while F, A, B or an F
    // inside a group forces a rebuild.
    bool sameOrder = layer->count() == static_cast<int32_t>(top.size() + added.size());
    for (int32_t i = 0; sameOrder && i < static_cast<int32_t>(top.size()); ++i)
        sameOrder = layer->element(i).get() == top[static_cast<size_t>(i)]->element.get();
    for (size_t i = 0; sameOrder && i < added.size(); ++i)
        sameOrder = layer->element(static_cast<int32_t>(top.size() + i)).get() == added[i].get();
    auto selection = kv::com::query<IElementSelection>(layer);
    // Cleared before elements leave the layer, and also when none do, so that the selection ends
    // up as the snapshot had it.
    if (selection) selection->clearSelection();
    if (!sameOrder) {
        while (layer->count() > 0) layer->remove(layer->element(layer->count() - 1).get());
        for (const ElementState* s : top) layer->add(s->element.get());
    }
    // Runs after the layer is filled and before the added frames are looked for, because restoring
    // a group can drop members, among them such a frame.
    for (const ElementState* s : top) restoreElement(*s, live);
    if (!sameOrder) {
        // Frames that were in a group the snapshot does not have stand on their own.
        std::vector<kv::com::ComPtr<IMapElement>> placed;
        for (int32_t i = 0; i < layer->count(); ++i) collectFrames(layer->element(i).get(), placed);
        for (const auto& f : added) {
            const bool there = std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.get() == f.get(); });
            if (!there) layer->add(f.get());
        }
    }
    if (selection)
        for (const auto& e : snapshot.selection)
            if (layer->indexOf(e.get()) >= 0) selection->select(e.get());
}

// The order of the elements counts, but the selection does not: pages that differ only in what is
// selected are the same.
bool SamePage(const PageSnapshot& a, const PageSnapshot& b)
{
    if (a.elements.size() != b.elements.size()) return false;
    for (size_t i = 0; i < a.elements.size(); ++i)
        if (!sameState(a.elements[i], b.elements[i])) return false;
    return true;
}

}  // namespace kv::layout
