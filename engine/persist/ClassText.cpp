/*
 * Turns a class identifier into the text stored for it and makes an object from such a text,
 * reporting a ComError as an empty pointer and a message.
 */
#include "engine/persist/ClassText.h"

#include "platform/com/Activation.h"

namespace kv::persist {

std::string classIdToText(const CLSID& clsid)
{
    std::string progId;
    if (SUCCEEDED(kv::com::ProgIDFromCLSID(clsid, &progId)) && !progId.empty()) return progId;
    return kv::com::toString(clsid);
}

kv::com::ComPtr<IUnknown> createStoredObject(std::string_view classText, std::string* message)
{
    if (classText.empty()) {
        if (message) *message = "The stored object names no class.";
        return {};
    }
    try {
        kv::com::ComPtr<IUnknown> object = kv::com::createPersistableInstance(classText);
        if (!object && message) *message = "The class " + std::string(classText) + " could not be created.";
        return object;
    } catch (const kv::com::ComError& e) {
        // The error's own words win; the class name and result code are used only when it has
        // none. Exceptions other than ComError pass through to the caller.
        if (message) *message = e.text().empty() ? "The class " + std::string(classText) + " cannot be created: " +
                                                       kv::com::describeResult(e.result())
                                                 : e.text();
        return {};
    }
}

}  // namespace kv::persist
