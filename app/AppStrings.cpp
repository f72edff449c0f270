/*
 * Looks up a text by id, first through LoadStringWithFallback and then in a small table compiled
 * into the program. LoadCommandPrompt goes through the same lookup and cuts the result, so both
 * functions draw on the same sources.
 */
#include "app/AppStrings.h"

#include <unordered_map>

#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace kv::app {

namespace {
// Texts the frame needs even when the shared string table lacks them.
const std::unordered_map<uint32_t, const char*>& builtIn()
{
    // Built on the first call and kept for the rest of the run. In the command texts a line feed
    // parts the prompt from the tooltip, and LoadCommandPrompt relies on it.
    static const std::unordered_map<uint32_t, const char*> table{
        {103, "0,0 19,0 19,15 0,15 0,0"},
        {104, "0,9 20,9"},
        {IDS_MAP, "Map"},
        {IDS_TOOLBAR_DRAW, "Draw"},
        {IDS_TOOLBAR_GRAPHICS, "Graphics"},
        {IDS_TOOLBAR_TOOLS, "Tools"},
        {IDS_OLE_INITIALIZATION_FAILED_MAKE_SURE,
         "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
        {IDS_INPUT_NAME, "Input Name"},
        {IDS_TOOLBAR_LAYOUT, "Layout"},
        {IDS_TOOLBAR_STANDARD, "Standard"},
        {IDS_TOOLBAR_EDITOR, "Editor"},
        {IDS_PASSWORD_CONFIRMATION_ERROR, "Password confirmation error !"},
        {IDS_CUSTOMIZE, "Customize"},
        {IDS_TABLE_SOURCE, "Table Source"},
        {ID_PANE_IMAGE_ANALYZER, "Image Analyzer"},
        {IDS_TAHOMA, "Tahoma"},
        {IDS_STATUS_INDICATOR, " "},
        {AFX_IDS_APP_TITLE, "Kestrava10"},
        {ID_VIEW_MAP, "Show the map view\nMap View"},
        {ID_VIEW_LAYOUT, "Show the page layout\nLayout View"},
        {ID_VIEW_RULERS, "Show or hide the rulers of the page layout\nRulers"},
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    };
    return table;
}
}  // namespace

QString LoadAppString(uint32_t id)
{
    // An empty text counts as missing, so the built-in one takes its place. An id found in neither
    // place gives a null QString.
    const QString s = LoadStringWithFallback(id);
    if (!s.isEmpty()) return s;
    auto it = builtIn().find(id);
    return it == builtIn().end() ? QString() : QString::fromUtf8(it->second);
}

QString LoadCommandPrompt(uint32_t id)
{
    // "Create a new document\nNew" gives "Create a new document"; a text without a line feed comes
    // back whole.
    return LoadAppString(id).section(QLatin1Char('\n'), 0, 0);
}

}  // namespace kv::app
