/*
 * Stores a COM object as an XML element whose clsid attribute names its class, and makes it again
 * from there. Loading creates the object from that text, checks that it has the wanted interface,
 * then lets it read its own content from the same element. Saving asks the object for its class id
 * and lets it write itself.
 */
#include "filegdb/component/GdbStoredObjects.h"

#include "engine/persist/ClassText.h"
#include "engine/persist/LoadNesting.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/Persist.h"

namespace kv::filegdb {

namespace {
kv::engine::GdbStoredObjectCreator hostStoredObjectCreator = nullptr;

[[noreturn]] void failStoredObject(pugi::xml_node element, const std::string& why)
{
    throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, std::string("<") + element.name() + ">: " + why);
}
}  // namespace

void useStoredObjectCreator(kv::engine::GdbStoredObjectCreator create)
{
    // Null is ignored, so a creator once set can be replaced but not removed.
    if (create) hostStoredObjectCreator = create;
}

kv::com::ComPtr<IUnknown> loadStoredObject(pugi::xml_node element, const IID& iid)
{
    if (!element) return {};
    // Group layers hold layers, which may be groups again: the depth is bounded.
    const kv::persist::LoadNesting level;
    const std::string classText = element.attribute("clsid").value();
    std::string message;
    // A host creator takes over entirely: when it yields nothing, the load fails without trying
    // createStoredObject.
    kv::com::ComPtr<IUnknown> object = hostStoredObjectCreator ? hostStoredObjectCreator(classText, &message)
                                                               : kv::persist::createStoredObject(classText, &message);
    if (!object) failStoredObject(element, message.empty() ? "the stored object cannot be made" : message);
    void* pv = nullptr;
    if (FAILED(object->QueryInterface(iid, &pv)) || !pv)
        failStoredObject(element, "holds an object of the wrong kind (" + classText + ").");
    // Only the answer mattered: the reference QueryInterface added is given back, and object keeps
    // its own.
    static_cast<IUnknown*>(pv)->Release();
    auto xml = object.query<IPersistXML>();
    if (!xml) failStoredObject(element, "holds an object that cannot be loaded.");
    xml->Load(element);
    return object;
}

void saveStoredObject(pugi::xml_node parent, const char* name, IUnknown* object)
{
    kv::com::ComPtr<IUnknown> o(object);
    auto persist = o.query<IPersist>();
    auto xml = o.query<IPersistXML>();
    if (!persist || !xml)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, std::string("The object of <") + name + "> cannot be stored.");
    CLSID clsid{};
    kv::com::check<IPersist>(persist->GetClassID(&clsid));
    // Appended only once the class id is known, so an object refused above leaves no element in
    // parent.
    pugi::xml_node child = parent.append_child(name);
    child.append_attribute("clsid") = kv::persist::classIdToText(clsid).c_str();
    xml->Save(child);
}

}  // namespace kv::filegdb
