#pragma once
// XML helpers of the map module: typed attributes that fail with a clear
// message, child objects stored by class, and copies through XML.
#include <string>

#include <pugixml.hpp>

#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Persist.h"

namespace kv::engine::cartoxml {

// Attribute readers: the fallback when absent; a present value of the wrong
// type raises ComError(E_INVALIDARG, IPersistXML) naming the element and value.
double readDouble(pugi::xml_node e, const char* name, double fallback);
int32_t readInt(pugi::xml_node e, const char* name, int32_t fallback);
// A whole number 0..4294967295, written in decimal.
uint32_t readUnsigned(pugi::xml_node e, const char* name, uint32_t fallback);
bool readBool(pugi::xml_node e, const char* name, bool fallback);
// COLORREF as decimal, or "none" for kNoColor.
uint32_t readColor(pugi::xml_node e, const char* name, uint32_t fallback);
std::string readText(pugi::xml_node e, const char* name, const std::string& fallback = {});

// Refuses (ComError naming the element and the attribute) a number that is
// not finite: readDouble refuses it, and a document holding one would not
// open again. The save fails before it replaces anything.
void writeDouble(pugi::xml_node e, const char* name, double v);
void writeColor(pugi::xml_node e, const char* name, uint32_t colorref);

// Writes obj into a new child <name clsid="..."> (nothing when obj is none).
// The object must answer IPersist and IPersistXML.
void saveChild(pugi::xml_node parent, const char* name, IUnknown* obj);
// Creates and loads the object stored in the element itself (none for a null
// element). An unknown class, one of the wrong kind, or objects nested deeper
// than kv::persist::LoadNesting allows raise E_INVALIDARG.
kv::com::ComPtr<IUnknown> loadElement(pugi::xml_node element, const IID& expected);
template <class I>
kv::com::ComPtr<I> loadElementAs(pugi::xml_node element)
{
    return loadElement(element, I::iid).template query<I>();
}
// The same for the first child <name> (none when the child is absent).
kv::com::ComPtr<IUnknown> loadChild(pugi::xml_node parent, const char* name, const IID& expected);
template <class I>
kv::com::ComPtr<I> loadChildAs(pugi::xml_node parent, const char* name)
{
    return loadChild(parent, name, I::iid).template query<I>();
}
// A new object of obj's class with obj's state, by a round trip through XML.
kv::com::ComPtr<IUnknown> copyThroughXml(IUnknown* obj);
// Logs why an object could not be copied so.
void warnNotCopied(const kv::com::ComError& error);
// The same as interface I; none when obj cannot be copied so.
template <class I>
kv::com::ComPtr<I> copyAs(IUnknown* obj)
{
    try {
        return copyThroughXml(obj).template query<I>();
    } catch (const kv::com::ComError& e) {
        // The copy goes on without the part; the log says why it was left out.
        warnNotCopied(e);
        return {};
    }
}

[[noreturn]] void fail(const std::string& message);

}  // namespace kv::engine::cartoxml
