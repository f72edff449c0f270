// The view's three measure tools: made with the other built-in tools, their
// results passed to the Measure window, their options set from it.
#include "document/CKestrava3View.h"
#include "document/IMapWindows.h"
#include "engine/control/MeasureTools.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace {

// Shows the view's Measure window with each result of its tools.
class MeasureResultsToWindow : public kv::com::ComObject<IMeasureResults> {
public:
    // The view is held through a QPointer (see view_), so this object does not keep it alive and
    // may outlive it.
    explicit MeasureResultsToWindow(CKestrava3View* view) : view_(view) {}

    void lineMeasured(double segment, double total, bool finished) override { show(segment, total, 0, finished); }
    void areaMeasured(double segment, double perimeter, double area, bool finished) override
    {
        // A line result goes through the same show() with area 0, so the window receives one form
        // of result for both tools.
        show(segment, perimeter, area, finished);
    }
    void featureMeasured(IGeometry* shape) override
    {
        // The view may be gone while a tool still holds this object; the result is then dropped.
        if (!view_) return;
        mapWindows().showMeasureWindow(view_);
        mapWindows().showFeatureMeasure(view_, shape);
    }

private:
    void show(double segment, double total, double area, bool finished)
    {
        // view_ reads as null once the view is destroyed. The window is opened before the numbers
        // are sent to it.
        if (!view_) return;
        mapWindows().showMeasureWindow(view_);
        mapWindows().showMeasureResult(view_, segment, total, area, finished);
    }

    QPointer<CKestrava3View> view_;
};

}  // namespace

void CKestrava3View::makeMeasureTools()
{
    // All three tools share this one results object. It is kept in the view, so a repeated call
    // reuses it.
    if (!measureResults_) measureResults_ = ComPtr<IUnknown>(kv::com::make<MeasureResultsToWindow>(this).get());
    auto results = measureResults_.query<IMeasureResults>();
    for (auto [member, cls] : {std::pair{&m_pMeasureLineTool, kv::engine::CLSID_MeasureLineTool},
                               std::pair{&m_pMeasureAreaTool, kv::engine::CLSID_MeasureAreaTool},
                               std::pair{&m_pMeasureFeatureTool, kv::engine::CLSID_MeasureFeatureTool}}) {
        // A tool made earlier is kept as it is, so calling again only tries those still missing.
        if (*member) continue;
        try {
            *member = kv::com::createInstance<IUnknown>(cls);
        } catch (const std::exception& e) {
            // Its command stays disabled; the log says why.
            qWarning("Map view: a measure tool is missing: %s", kv::com::errorText(e).c_str());
            // The member stays empty, and the other tools are still made.
            continue;
        }
        if (auto item = member->query<IToolbarItem>()) item->attach(cmdTarget_.get());
        if (auto tool = member->query<IMeasureTool>()) tool->setResults(results.get());
    }
    // Tools made just now have not yet been given the snapping option, so it is passed on last.
    ApplyMeasureToggle();
}

void CKestrava3View::ApplyMeasureToggle()
{
    // A missing tool yields no IMeasureTool and is skipped.
    for (auto* member : {&m_pMeasureLineTool, &m_pMeasureAreaTool, &m_pMeasureFeatureTool})
        if (auto tool = member->query<IMeasureTool>()) tool->setSnapToFeatures(mapViewSettings().measureSnapping);
}

void CKestrava3View::ApplySnapToleranceToMeasureTools(double tolerance)
{
    // Unlike ApplyMeasureToggle, this does not skip a missing tool: its null pointer goes to
    // checkPointer with the message.
    for (auto* member : {&m_pMeasureLineTool, &m_pMeasureAreaTool, &m_pMeasureFeatureTool}) {
        auto tool = member->query<IMeasureTool>();
        kv::com::checkPointer<IMeasureTool>(tool.get(), "the measure tool is missing")->setSnapTolerance(tolerance);
    }
}
