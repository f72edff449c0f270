#include "common/graphics/ChangedElementOperation.h"

#include <sstream>

#include "engine/persist/PersistXML.h"

namespace {

bool save(IMapElement* element, pugi::xml_document& into)
{
    auto persist = kv::com::query<IPersistXML>(element);
    if (!persist) return false;
    into.reset();
    persist->Save(into.append_child("Element"));
    return true;
}

std::string text(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

void load(IMapElement* element, const pugi::xml_document& from)
{
    if (auto persist = kv::com::query<IPersistXML>(element)) persist->Load(from.child("Element"));
}

}  // namespace

ChangedElementOperation::ChangedElementOperation(IMapElement* element) : element_(element)
{
    save(element_.get(), before_);
}

bool ChangedElementOperation::Record()
{
    return save(element_.get(), after_) && before_.child("Element") && text(before_) != text(after_);
}

void ChangedElementOperation::undo(int32_t)
{
    if (element_) load(element_.get(), before_);
}

void ChangedElementOperation::redo(int32_t)
{
    if (element_) load(element_.get(), after_);
}
