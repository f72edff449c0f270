#pragma once
// The map view's tools that work with a tool window: Identify, Hyperlink and
// Pixel Viewer, which the map windows make, and Line, Area and Feature
// Measurement, whose results go to the Measure window and whose options are
// set from it. Each is made once; all follow the view's command target.
#include <QPoint>
#include <functional>

#include "engine/control/ICommands.h"

class CKestrava3View;

class MapWindowTools {
public:
    MapWindowTools() = default;
    MapWindowTools(const MapWindowTools&) = delete;
    MapWindowTools& operator=(const MapWindowTools&) = delete;

    // Makes the tools that are still missing, attached to the target; a
    // missing tool leaves its command disabled. The measure tools' results
    // go to the Measure window of the view that viewAlive gives, while it
    // gives one (the tools can outlive the view).
    void makeWindowTools(CKestrava3View& view, ICommandTarget* target);
    void makeMeasureTools(std::function<CKestrava3View*()> viewAlive, ICommandTarget* target, bool snapToFeatures);
    // Attaches every tool to the target (the view's, or a map viewer's).
    void attach(ICommandTarget* target) const;
    // The tool of a command identifier; none for the commands of other tools.
    kv::com::ComPtr<IUnknown> tool(int id) const;

    // The measure tools snap to features, and with that tolerance (a missing
    // tool raises E_POINTER for the tolerance).
    void setMeasureSnapping(bool snapToFeatures) const;
    void setMeasureSnapTolerance(double tolerance) const;

    // The Hyperlink tool, attached to target, clicks at a point of the map
    // control; false without the tool.
    bool clickHyperlink(ICommandTarget* target, QPoint location) const;

private:
    kv::com::ComPtr<IUnknown> identifyTool_, hyperlinkTool_, pixelViewerTool_;
    kv::com::ComPtr<IUnknown> measureLineTool_, measureAreaTool_, measureFeatureTool_;
    // The listener of the measure tools' results.
    kv::com::ComPtr<IUnknown> measureResults_;
};
