#pragma once
// Graphic elements of maps and pages: finding the graphics and tracking
// layers, hit tests, the Arrange commands, the drawing-objects clipboard,
// text fonts and the links of elements to map frames.
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/PropertyPageIds.h"
#include "platform/framework/CmdUI.h"


// The clipboard format of drawing objects: its name and the MIME type that
// carries it.
inline constexpr const char* kDrawingObjectsFormatName = "Kestrava3.1 Drawing Objects";
QString RegisterDrawingObjectsFormat();

// Font record of SetTextElementFont (size in points; 0 keeps the size).
struct ElementFontRecord {
    double size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::string faceName;  // empty keeps the face
};

kv::com::ComPtr<IGraphicsLayer> FindGraphicsLayer(IMapElements* elements);
// The graphics layer of a map (none without a map or one).
kv::com::ComPtr<IGraphicsLayer> MapGraphicsLayer(IUnknown* map);
kv::com::ComPtr<ITrackingLayer> FindTrackingLayer(IMapElements* elements);
// The element to act on at a map point: null when a selected element lies
// under the point, else the top-most element there. hit tells whether any
// element lies under the point. tolerance in map units.
kv::com::ComPtr<IMapElement> HitTestElements(IGraphicsLayer* layer, double x, double y, bool& hit,
                                             double tolerance = 0);
// The arrange commands of the graphics menus (group, order, align, distribute,
// size, flip, rotate, convert), all carried out by ArrangeGraphics, on a map
// and on the page alike.
std::span<const int> ArrangeGraphicsCommands();
bool ArrangeGraphics(int command, IGraphicsLayer* layer);
void UpdateArrangeGraphicsUI(IGraphicsLayer* layer, kv::framework::CmdUI& ui);
// The selected elements (map frames left out) as the clipboard XML; empty
// when none was written.
std::string ElementsToClipboardXml(IGraphicsLayer* layer);
bool CopyElementsToClipboard(IGraphicsLayer* layer, const QString& format);
// Elements read from clipboard XML (see PasteElementsFromClipboard).
bool ElementsFromClipboardXml(const std::string& xml, std::vector<kv::com::ComPtr<IMapElement>>& pasted,
                              const std::vector<kv::com::ComPtr<IMapElement>>& sources, IGraphicsLayer* layer);
bool PasteElementsFromClipboard(const QString& format, std::vector<kv::com::ComPtr<IMapElement>>& pasted,
                                const std::vector<kv::com::ComPtr<IMapElement>>& sources, IGraphicsLayer* layer);
void SetTextElementFont(IMapElement* element, const ElementFontRecord& font);
void CopyElementProperties(IMapElement* source, IMapElement* target, IGraphicsLayer* layer);
void LinkMapFrameElements(IMapElement* element, IUnknown* finder);
