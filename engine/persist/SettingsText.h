#pragma once
// An object's stored settings as compact text, and back. One document is kept
// and reused, so that taking the settings of thousands of elements in a row
// costs the text and little else.
#include <string>

#include <pugixml.hpp>

#include "platform/com/ComPtr.h"

namespace kv::persist {

class SettingsText {
public:
    // The object's settings; empty when the object does not store itself.
    std::string of(IUnknown* object);
    // Puts settings taken by `of` back into the object; false when the object
    // does not store itself or the text is no settings. The object's own
    // Load may raise ComError for settings it refuses.
    bool load(IUnknown* object, const std::string& text);

private:
    pugi::xml_document doc_;
};

}  // namespace kv::persist
