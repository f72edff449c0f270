/*
 * Creates the tools on demand, keeps them as plain IUnknown pointers and asks each for the
 * interface a step needs. The window tools come from the map windows, the measure tools from their
 * class identifiers. The measure tools share one listener, which passes their results to the
 * Measure window of the view that exists at that moment. Making skips the tools that exist
 * already, so moving those to another command target takes a separate attach.
 */
#include "document/MapWindowTools.h"

#include <utility>

#include "document/IMapWindows.h"
#include "engine/control/MeasureTools.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

// Shows the view's Measure window with each result of its tools.
class MeasureResultsToWindow : public kv::com::ComObject<IMeasureResults> {
public:
    // Keeps a function instead of a view pointer and calls it for each result, because the view
    // may be gone by then; a null answer drops the result.
    explicit MeasureResultsToWindow(std::function<CKestrava3View*()> view) : view_(std::move(view)) {}

    // A line has no area, so 0 is passed in its place.
    void lineMeasured(double segment, double total, bool finished) override { show(segment, total, 0, finished); }
    void areaMeasured(double segment, double perimeter, double area, bool finished) override
    {
        show(segment, perimeter, area, finished);
    }
    void featureMeasured(IGeometry* shape) override
    {
        CKestrava3View* view = view_();
        if (!view) return;
        mapWindows().showMeasureWindow(view);
        mapWindows().showFeatureMeasure(view, shape);
    }

private:
    void show(double segment, double total, double area, bool finished)
    {
        CKestrava3View* view = view_();
        if (!view) return;
        // The window is shown before the result is handed over, for every result and not just the
        // first.
        mapWindows().showMeasureWindow(view);
        mapWindows().showMeasureResult(view, segment, total, area, finished);
    }

    std::function<CKestrava3View*()> view_;
};

}  // namespace

void MapWindowTools::makeWindowTools(CKestrava3View& view, ICommandTarget* target)
{
    using namespace kv::ids;
    // The pairs hold the addresses of the members, so assigning through member fills the tool's
    // own field.
    for (auto [id, member] : {std::pair{ID_IDENTIFY, &identifyTool_}, std::pair{ID_HYPERLINK, &hyperlinkTool_},
                              std::pair{ID_PIXEL_VIEWER, &pixelViewerTool_}}) {
        if (*member) continue;
        *member = mapWindows().makeWindowTool(id, &view);
        if (auto item = member->query<IToolbarItem>()) item->attach(target);
    }
}

void MapWindowTools::makeMeasureTools(std::function<CKestrava3View*()> viewAlive, ICommandTarget* target,
                                      bool snapToFeatures)
{
    // The listener is made once and keeps the first viewAlive; a function passed in a later call
    // is not used.
    if (!measureResults_)
        measureResults_ = ComPtr<IUnknown>(kv::com::make<MeasureResultsToWindow>(std::move(viewAlive)).get());
    auto results = measureResults_.query<IMeasureResults>();
    for (auto [member, cls] : {std::pair{&measureLineTool_, kv::engine::CLSID_MeasureLineTool},
                               std::pair{&measureAreaTool_, kv::engine::CLSID_MeasureAreaTool},
                               std::pair{&measureFeatureTool_, kv::engine::CLSID_MeasureFeatureTool}}) {
        if (*member) continue;
        // A failure is caught for each tool, so the others are still made. The member stays empty,
        // and the next call tries it again.
        try {
            *member = kv::com::createInstance<IUnknown>(cls);
        } catch (const std::exception& e) {
            // Its command stays disabled; the log says why.
            qWarning("Map view: a measure tool is missing: %s", kv::com::errorText(e).c_str());
            continue;
        }
        if (auto item = member->query<IToolbarItem>()) item->attach(target);
        if (auto tool = member->query<IMeasureTool>()) tool->setResults(results.get());
    }
    // Done after the loop for all three tools, so that those made by an earlier call, which the
    // loop skips, take the setting too.
    setMeasureSnapping(snapToFeatures);
}

void MapWindowTools::attach(ICommandTarget* target) const
{
    // Tools not made yet are in this list too; their empty pointers are expected to yield no
    // IToolbarItem and are passed over.
    for (auto* tool : {&identifyTool_, &hyperlinkTool_, &pixelViewerTool_, &measureLineTool_, &measureAreaTool_,
                       &measureFeatureTool_})
        if (auto item = tool->query<IToolbarItem>()) item->attach(target);
}

ComPtr<IUnknown> MapWindowTools::tool(int id) const
{
    using namespace kv::ids;
    switch (id) {
    case ID_IDENTIFY: return identifyTool_;
    case ID_HYPERLINK: return hyperlinkTool_;
    case ID_PIXEL_VIEWER: return pixelViewerTool_;
    case ID_LINE_MEASUREMENT: return measureLineTool_;
    case ID_AREA_MEASUREMENT: return measureAreaTool_;
    case ID_FEATURE_MEASUREMENT: return measureFeatureTool_;
    default: return {};
    }
}

void MapWindowTools::setMeasureSnapping(bool snapToFeatures) const
{
    for (auto* member : {&measureLineTool_, &measureAreaTool_, &measureFeatureTool_})
        if (auto tool = member->query<IMeasureTool>()) tool->setSnapToFeatures(snapToFeatures);
}

void MapWindowTools::setMeasureSnapTolerance(double tolerance) const
{
    // The tools are set in this order, and the first missing one raises, so those before it
    // already have the new tolerance.
    for (auto* member : {&measureLineTool_, &measureAreaTool_, &measureFeatureTool_}) {
        auto tool = member->query<IMeasureTool>();
        kv::com::checkPointer<IMeasureTool>(tool.get(), "the measure tool is missing")->setSnapTolerance(tolerance);
    }
}

bool MapWindowTools::clickHyperlink(ICommandTarget* target, QPoint location) const
{
    // The page layout's hyperlink clicks are the view's tool clicking there.
    auto tool = hyperlinkTool_.query<ITool>();
    if (!tool) return false;
    // Attached before the click so that the click acts on target; the tool stays attached there
    // afterwards, until it is attached elsewhere.
    if (auto item = hyperlinkTool_.query<IToolbarItem>()) item->attach(target);
    tool->mouseDown(kButtonLeft, 0, location.x(), location.y());
    return true;
}
