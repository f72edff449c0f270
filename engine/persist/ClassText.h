#pragma once
// How a stored object names its class: the ProgID when the class has one, else
// the class identifier in registry form. Objects are made from such a text only
// when their class is registered as persistable.
#include <string>
#include <string_view>

#include "platform/com/ComPtr.h"

namespace kv::persist {

std::string classIdToText(const CLSID& clsid);
// A new object of the class the text names, or empty with the reason in
// *message when the text is malformed, the class is unknown, not allowed to be
// created from stored files, or its creation fails.
kv::com::ComPtr<IUnknown> createStoredObject(std::string_view classText, std::string* message = nullptr);

}  // namespace kv::persist
