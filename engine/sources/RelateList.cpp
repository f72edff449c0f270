/*
 * Keeps relates in a vector whose positions are the indexes callers use, and writes and reads them
 * as child elements. Each relate stores its own content through IPersistXML, while the list adds
 * the enclosing element and the class id.
 */
#include "engine/sources/RelateList.h"

#include "engine/sources/Relate.h"
#include "engine/persist/ClassText.h"
#include "platform/com/ComError.h"

namespace kv::engine {

void RelateList::add(IRelate* relate)
{
    if (!relate) throw kv::com::ComError(E_POINTER, ILayerRelates::iid, "No relate to add");
    relates_.emplace_back(relate);
}

kv::com::ComPtr<IRelate> RelateList::at(int32_t index) const
{
    if (index < 0 || index >= count()) throw kv::com::ComError(E_INVALIDARG, ILayerRelates::iid, "No relate at that index");
    return relates_[size_t(index)];
}

void RelateList::remove(int32_t index)
{
    // Called for its range check alone: erasing through an iterator outside the vector would be
    // undefined behaviour.
    at(index);
    relates_.erase(relates_.begin() + index);
}

void RelateList::save(pugi::xml_node parent) const
{
    if (relates_.empty()) return;
    pugi::xml_node list = parent.append_child("Relates");
    for (const auto& r : relates_) {
        auto xml = r.query<IPersistXML>();
        // A relate that cannot be stored is left out, so those after it get lower indexes once the
        // list is loaded again.
        if (!xml) continue;
        pugi::xml_node child = list.append_child("Relate");
        child.append_attribute("clsid") = kv::persist::classIdToText(CLSID_Relate).c_str();
        xml->Save(child);
    }
}

RelateList RelateList::load(pugi::xml_node parent)
{
    // Only relates are read here, whatever class an element names.
    RelateList list;
    // pugixml answers a missing element with a null node whose children are null too, so a parent
    // without relates simply gives an empty list.
    for (pugi::xml_node r = parent.child("Relates").child("Relate"); r; r = r.next_sibling("Relate")) {
        auto relate = kv::com::make<Relate>();
        relate->Load(r);
        list.relates_.push_back(relate.query<IRelate>());
    }
    return list;
}

}  // namespace kv::engine
