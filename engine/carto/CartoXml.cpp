/*
 * Turns XML attributes into checked values and back, and stores whole objects as child elements. A
 * reader gives the fallback only for an absent attribute; a present one must parse to its last
 * character and lie in range, or fail throws. Saving an object writes its class id and then lets
 * the object fill the element; loading creates an object from that id, checks its interface and
 * lets it read the same element. Objects that hold other objects call back into these functions
 * from their own Save and Load, so the recursion follows the document's tree.
 */
#include "engine/carto/CartoXml.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QtGlobal>

#include "engine/carto/ISymbol.h"
#include "engine/geometry/GeometryXml.h"
#include "engine/persist/ClassText.h"
#include "engine/persist/LoadNesting.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"

namespace kv::engine::cartoxml {

void fail(const std::string& message) { throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, message); }

namespace {
// Builds the shared start of the readers' messages, for example: <Dot> attribute 'size' has a
// wrong value: 'abc'. The caller adds what is needed instead.
std::string where(pugi::xml_node e, const char* name, const char* value)
{
    return std::string("<") + e.name() + "> attribute '" + name + "' has a wrong value: '" + value + "'";
}
}  // namespace

double readDouble(pugi::xml_node e, const char* name, double fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    const char* t = a.value();
    const std::optional<double> v = kv::com::doubleFromChars(t);
    if (!v) fail(where(e, name, t) + " (a number is needed)");
    return *v;
}

int32_t readInt(pugi::xml_node e, const char* name, int32_t fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    const char* t = a.value();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(t, &end, 10);
    // The number is parsed wider than the result so that the range can be tested before the cast:
    // 2147483648 parses well and is refused here. The end pointer catches empty text (end == t)
    // and trailing characters such as "12px".
    if (end == t || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        fail(where(e, name, t) + " (a whole number is needed)");
    return static_cast<int32_t>(v);
}

uint32_t readUnsigned(pugi::xml_node e, const char* name, uint32_t fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    const char* t = a.value();
    uint64_t v = 0;
    const char* end = t + std::strlen(t);
    const auto [p, ec] = std::from_chars(t, end, v);
    // from_chars takes no sign for an unsigned type, so "-1" is refused rather than wrapped to a
    // large number. Empty text comes back as an error code.
    if (ec != std::errc() || p != end || p == t || v > UINT32_MAX)
        fail(where(e, name, t) + " (a whole number 0..4294967295 is needed)");
    return static_cast<uint32_t>(v);
}

bool readBool(pugi::xml_node e, const char* name, bool fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    const char* t = a.value();
    // The comparison is exact and case-sensitive, so "True" or "yes" ends in the failure below.
    if (!std::strcmp(t, "true") || !std::strcmp(t, "1")) return true;
    if (!std::strcmp(t, "false") || !std::strcmp(t, "0")) return false;
    fail(where(e, name, t) + " (true or false is needed)");
}

uint32_t readColor(pugi::xml_node e, const char* name, uint32_t fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return fallback;
    const char* t = a.value();
    if (!std::strcmp(t, "none")) return kNoColor;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(t, &end, 10);
    // strtoull accepts a minus sign and negates the result, so "-18446744073709551615" would come
    // back as 1; the test of the first character refuses it.
    if (end == t || *end != '\0' || errno == ERANGE || v > 0xFFFFFFull || t[0] == '-')
        fail(where(e, name, t) + " (a colour 0..16777215 or 'none' is needed)");
    return static_cast<uint32_t>(v);
}

std::string readText(pugi::xml_node e, const char* name, const std::string& fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    return a ? std::string(a.value()) : fallback;
}

void writeDouble(pugi::xml_node e, const char* name, double v)
{
    if (!std::isfinite(v)) {
        // The object's name, where it has one, tells the user which it is.
        const pugi::xml_attribute named = e.attribute("name");
        // The name is found only if the object wrote its name attribute before this number.
        const std::string which = named && *named.value() ? std::string(" of \"") + named.value() + "\"" : std::string();
        fail(std::string("<") + e.name() + ">" + which + " attribute '" + name + "' cannot be saved: '" +
             kv::com::doubleToChars(v) + "' is not a number a document can hold");
    }
    geometryxml::writeDouble(e, name, v);
}

void writeColor(pugi::xml_node e, const char* name, uint32_t c)
{
    // Tested before the mask below, which would store the marker as an ordinary colour number. The
    // mask keeps what is written within the 0..16777215 that readColor accepts.
    if (c == kNoColor)
        e.append_attribute(name) = "none";
    else
        e.append_attribute(name) = static_cast<unsigned>(c & 0xFFFFFF);
}

void saveChild(pugi::xml_node parent, const char* name, IUnknown* obj)
{
    if (!obj) return;
    kv::com::ComPtr<IUnknown> o(obj);
    auto persist = o.query<IPersist>();
    auto xml = o.query<IPersistXML>();
    // Both interfaces and the class id are obtained before the child is appended, so an object
    // that cannot be stored leaves no empty element in the parent.
    if (!persist || !xml) fail(std::string("The object of <") + name + "> cannot be stored.");
    CLSID clsid{};
    kv::com::check<IPersist>(persist->GetClassID(&clsid));
    pugi::xml_node child = parent.append_child(name);
    child.append_attribute("clsid") = kv::persist::classIdToText(clsid).c_str();
    xml->Save(child);
}

kv::com::ComPtr<IUnknown> loadElement(pugi::xml_node child, const IID& expected)
{
    if (!child) return {};
    // Lives until this function returns, so it also covers the loadElement calls that xml->Load
    // makes for nested objects; that is how the depth adds up.
    const kv::persist::LoadNesting level;
    const char* name = child.name();
    std::string message;
    kv::com::ComPtr<IUnknown> obj = kv::persist::createStoredObject(child.attribute("clsid").value(), &message);
    if (!obj) fail(std::string("<") + name + ">: " + message);
    void* pv = nullptr;
    // The kind is checked before Load, so an object of the wrong kind never reads the element.
    if (FAILED(obj->QueryInterface(expected, &pv)) || !pv)
        fail(std::string("<") + name + "> holds an object of the wrong kind (" + child.attribute("clsid").value() +
             ").");
    // QueryInterface served only as a test, and its added reference is given back at once; obj
    // keeps the object alive.
    static_cast<IUnknown*>(pv)->Release();
    auto xml = obj.query<IPersistXML>();
    if (!xml) fail(std::string("<") + name + "> holds an object that cannot be loaded.");
    xml->Load(child);
    return obj;
}

kv::com::ComPtr<IUnknown> loadChild(pugi::xml_node parent, const char* name, const IID& expected)
{
    return loadElement(parent.child(name), expected);
}

// The document lives only for this call, and the object is loaded while it still exists. An object
// that cannot be stored or loaded raises ComError, which copyAs turns into a log entry and an
// empty result.
kv::com::ComPtr<IUnknown> copyThroughXml(IUnknown* obj)
{
    if (!obj) return {};
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Copy");
    saveChild(root, "Object", obj);
    return loadChild(root, "Object", IUnknown::iid);
}

void warnNotCopied(const kv::com::ComError& error)
{
    qWarning("An object could not be copied: %s", error.text().c_str());
}

}  // namespace kv::engine::cartoxml
