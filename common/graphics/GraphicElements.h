#pragma once
// Graphic elements of maps and pages: finding the graphics and tracking
// layers, hit tests, the Arrange commands, the drawing-objects clipboard,
// text fonts and the links of elements to map frames.
#include <string>
#include <vector>

#include <QString>

#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/CmdUI.h"

// Objects with property pages (recognition only here).
struct ISpecifyPropertyPages : IUnknown {
    static constexpr IID iid = kv::com::guid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;
};

// The clipboard format of drawing objects: its name and the MIME type that
// carries it.
inline constexpr const char* kDrawingObjectsFormatName = "Kestrava3.1 Drawing Objects";
QString RegisterDrawingObjectsFormat();

// Command identifiers of the Arrange menu.
enum ArrangeCommand : int {
    ID_ARRANGE_PROPERTIES = 32898,
    ID_ARRANGE_GROUP = 33311,
    ID_ARRANGE_UNGROUP = 33312,
    ID_ALIGN_LEFT = 32903,
    ID_ALIGN_CENTER = 32904,
    ID_ALIGN_RIGHT = 32905,
    ID_ALIGN_TOP = 32906,
    ID_ALIGN_VCENTER = 32907,
    ID_ALIGN_BOTTOM = 32908,
    ID_SPACE_ACROSS = 32909,
    ID_SPACE_DOWN = 32910,
    ID_SAME_WIDTH = 32911,
    ID_SAME_HEIGHT = 32912,
    ID_SAME_SIZE = 32913,
    ID_FLIP_HORIZONTAL = 32930,
    ID_FLIP_VERTICAL = 32931,
    ID_ROTATE_RIGHT = 33458,
    ID_ROTATE_LEFT = 33459,
    ID_MOVE_FORWARD = 32894,
    ID_MOVE_BACKWARD = 32895,
    ID_BRING_TO_FRONT = 32896,
    ID_SEND_TO_BACK = 32897,
    ID_CONVERT_TO_GRAPHICS = 34333,
};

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
kv::com::ComPtr<ITrackingLayer> FindTrackingLayer(IMapElements* elements);
// The element to act on at a map point: null when a selected element lies
// under the point, else the top-most element there. hit tells whether any
// element lies under the point. tolerance in map units.
kv::com::ComPtr<IMapElement> HitTestElements(IGraphicsLayer* layer, double x, double y, bool& hit,
                                              double tolerance = 0);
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
