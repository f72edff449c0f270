#pragma once
// An object that writes itself into an XML element and reads itself back from
// one. The element is the caller's; the object owns its content (attributes and
// child elements) and never the element's "clsid" or "PersistStream".
#include <pugixml.hpp>

#include "platform/com/Unknown.h"

struct IPersistXML : IUnknown {
    static constexpr IID iid = kv::com::guid("{1A15E8E2-85F8-4F4B-B29E-22135A5B8832}");
    using Base = IUnknown;

    // S_OK when the object changed since it was last saved, else S_FALSE.
    virtual HRESULT IsDirty() = 0;
    // Reads the object's state from the element; raises ComError on bad content.
    virtual void Load(pugi::xml_node element) = 0;
    // Writes the object's state into the element.
    virtual void Save(pugi::xml_node element) = 0;
};
