// Objects stored in XML (symbols, renderers, layers, maps, elements,
// geometries, coordinate systems): the root element of the input is loaded as
// a document loads any stored object, and what loads is saved again.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlDocument.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/control/NavigationTools.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/geometry/GeometryClasses.h"
#include "platform/com/ComError.h"
#include "tests/fuzz/FuzzApplication.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kv::fuzz::startOffscreenApplication(argc, argv);
    kv::engine::registerGeometryClasses();
    kv::engine::registerDisplayClasses();
    kv::engine::registerCartoClasses();
    kv::engine::registerControlClasses();
    kv::engine::registerElementClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto xml = CreateXmlDocument();
    if (!LoadXmlText(xml, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    std::string message;
    try {
        auto object = LoadObjectFromXml(GetDocumentElement(xml), &message);
        if (!object) return 0;
        auto out = CreateXmlDocumentWithRoot("root");
        SaveObjectToXml(object, GetDocumentElement(out));
        SaveXmlDocumentToText(out);
    } catch (const kv::com::ComError&) {
        // A stored object that cannot be used is refused with a reason.
    }
    return 0;
}
