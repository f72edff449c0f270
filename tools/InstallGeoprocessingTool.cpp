// Gives the map view's Geoprocessing Tool command its dialog when the program
// starts; the command is offered while the active map holds a feature layer.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgGeoprocessing.h"
#include "tools/OfferOutputToMap.h"

namespace {

// The choices of the session's last run, kept with the map view.
class GeoprocessingChoices : public QObject {
public:
    // The view becomes the parent, so Qt deletes this object together with it; the name is what
    // of() finds it by.
    explicit GeoprocessingChoices(QObject* parent) : QObject(parent) { setObjectName(kName); }
    static CDlgGeoprocessing::Choices& of(QObject* view)
    {
        // The class has no Q_OBJECT macro, so findChild cannot tell it by type: the child is
        // sought by name as a plain QObject and then cast.
        auto* kept = dynamic_cast<GeoprocessingChoices*>(view->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
        if (!kept) kept = new GeoprocessingChoices(view);
        return kept->choices;
    }
    CDlgGeoprocessing::Choices choices;

private:
    static constexpr const char* kName = "kvGeoprocessingChoices";
};

void runGeoprocessingTool(CKestrava3View* view)
{
    if (!view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    // Tested again here, because the command's enabled state was worked out at an earlier moment.
    if (!CKestrava3View::HasFeatureLayers(map.get(), 1)) return;
    const double metres = view->document() ? view->document()->GetMetersPerMapUnit() : 1.0;
    CDlgGeoprocessing dialog(map.get(), metres, view);
    // The choices belong to the view's child object, so their address stays good for as long as
    // the dialog runs.
    dialog.setChoices(&GeoprocessingChoices::of(view));
    if (dialog.DoModal() == kv::framework::IDOK) OfferOutputToMap(view, map.get(), dialog.outputPath());
}

void installGeoprocessingTool(CMainFrame& frame)
{
    // The view is asked for when the command runs, not captured here, so a frame without a view
    // ends at the null test.
    frame.onCommand(kv::ids::ID_TOOLS_GEOPROCESSING_TOOL, [&frame] { runGeoprocessingTool(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_TOOLS_GEOPROCESSING_TOOL, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && CKestrava3View::HasFeatureLayers(view->GetActiveMap().get(), 1));
    });
}

// The initialiser is there for the connection it makes; the constant's value carries nothing.
const bool geoprocessingToolRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installGeoprocessingTool);
    return true;
}();

}  // namespace
