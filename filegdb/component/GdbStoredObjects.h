#pragma once
// Objects a document stores inside the library's group layers are mostly the
// program's (its layers, display filters, extensions). The library keeps a
// class registry of its own, so it creates them through the program's
// creation, which the program hands over with every workspace it makes; the
// library's own registry serves when none was handed over (tests that load
// the library alone).
#include <pugixml.hpp>

#include "engine/formats/IGdbWorkspace.h"

namespace kv::filegdb {

void useStoredObjectCreator(kv::engine::GdbStoredObjectCreator create);

// Creates the object an element stores ("clsid" attribute), checks that it
// answers iid and loads it from the element. Raises ComError (E_INVALIDARG)
// with the element's name and the reason when it cannot.
kv::com::ComPtr<IUnknown> loadStoredObject(pugi::xml_node element, const IID& iid);

// Stores the object into a new child element `name` (class and content).
void saveStoredObject(pugi::xml_node parent, const char* name, IUnknown* object);

}  // namespace kv::filegdb
