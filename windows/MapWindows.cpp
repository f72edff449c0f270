// Installs the map windows for the map view, the page layout, the attribute
// tables and automation when the program starts: the identify pane (while the
// main frame has it), the view's Measure window and the tools whose windows
// these are.
#include "document/IMapWindows.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgMeasure.h"
#include "windows/HyperlinkTool.h"
#include "windows/IdentifyPane.h"
#include "windows/IdentifyTool.h"
#include "windows/PixelViewerTool.h"

namespace kv::windows {
namespace {

using kv::com::ComPtr;

class MapWindows final : public IMapWindows {
public:
    bool hasIdentifyPane() override { return HasIdentifyPane(); }
    void identifyInRect(CKestrava3View* view, int flags, const QRect& pixels, bool fromTool) override
    {
        IdentifyInView(view, flags, pixels, fromTool);
    }
    bool identifyFeature(IMapLayer* layer, int32_t id) override { return IdentifyOneFeature(layer, id); }
    void setIdentifyMapAndDisplay(IMap* map, IDisplay* display) override { IdentifyOnMap(map, display); }

    void showMeasureWindow(CKestrava3View* view) override { CDlgMeasure::Show(view); }
    void showMeasureResult(CKestrava3View* view, double segment, double total, double area, bool finished) override
    {
        if (CDlgMeasure* dialog = CDlgMeasure::Find(view)) dialog->ShowMeasureResult(segment, total, area, finished);
    }
    void showFeatureMeasure(CKestrava3View* view, IGeometry* shape) override
    {
        if (CDlgMeasure* dialog = CDlgMeasure::Find(view)) dialog->ShowFeatureMeasure(shape);
    }

    ComPtr<IUnknown> makeWindowTool(int id, CKestrava3View* view) override
    {
        switch (id) {
        case kv::ids::ID_IDENTIFY: return MakeIdentifyTool(view);
        case kv::ids::ID_HYPERLINK:
            return ComPtr<IUnknown>(static_cast<IKvCommand*>(kv::com::make<HyperlinkTool>(view).get()));
        case kv::ids::ID_PIXEL_VIEWER:
            return ComPtr<IUnknown>(static_cast<IKvCommand*>(kv::com::make<PixelViewerTool>().get()));
        default: return nullptr;
        }
    }
};

const bool mapWindowsRegistered = [] {
    static MapWindows windows;
    mapWindowsSlot().install(windows);
    return true;
}();

}  // namespace
}  // namespace kv::windows
