#include "app/AppStrings.h"

#include <unordered_map>

#include "common/strings/LocalizedStrings.h"

namespace kv::app {

namespace {
// Texts the frame needs even when the shared string table lacks them.
const std::unordered_map<uint32_t, const char*>& builtIn()
{
    static const std::unordered_map<uint32_t, const char*> table{
        {103, "0,0 19,0 19,15 0,15 0,0"},
        {104, "0,9 20,9"},
        {2710, "Map"},
        {30129, "Draw"},
        {30229, "Graphics"},
        {30371, "Tools"},
        {30454, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
        {30502, "Input Name"},
        {30517, "Layout"},
        {30519, "Standard"},
        {30574, "Editor"},
        {30580, "Password confirmation error !"},
        {30586, "Customize"},
        {30614, "Table Source"},
        {32610, "Image Analyzer"},
        {34143, "Tahoma"},
        {39147, " "},
        {57344, "Kestrava10"},
        {32783, "Show the map view\nMap View"},
        {32785, "Show the page layout\nLayout View"},
        {34332, "Show or hide the rulers of the page layout\nRulers"},
        {57600, "Create a new document\nNew"},
        {57601, "Open an existing document\nOpen"},
        {57603, "Save the active document\nSave"},
        {57664, "Display program information, version number and copyright\nAbout"},
    };
    return table;
}
}  // namespace

QString LoadAppString(uint32_t id)
{
    const QString s = LoadStringWithFallback(id);
    if (!s.isEmpty()) return s;
    auto it = builtIn().find(id);
    return it == builtIn().end() ? QString() : QString::fromUtf8(it->second);
}

}  // namespace kv::app
