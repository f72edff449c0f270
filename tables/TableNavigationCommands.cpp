/*
 * Ties the clicked record of a layer's table window to the map and to the layer's hyperlinks.
 * Flash, zoom and pan fetch the feature behind the clicked row and give its shape or extent to the
 * map view. Identify and add hyperlink instead hand on the number the grid keeps for that row. The
 * run side checks the feature or row itself and does not rely on the enabling function.
 */
#include "tables/TableNavigationCommands.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "document/IMapWindows.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgAddLink.h"
#include "tables/HyperlinkText.h"
#include "tables/LayerTableWindow.h"
#include "tables/TableRecordLookup.h"

using kv::tables::TableWindow;
using kv::tables::LayerTableWindow;
using kv::com::ComPtr;
using namespace kv::ids;

bool TableNavigationAllowed(int id)
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return !frame || frame->IsNavigationEnabled(id);
}

namespace {

// The flash shows the shape itself; zooming and panning take its extent.
void showFeature(LayerTableWindow& w, int id)
{
    CKestrava3View* view = TableWindow::view();
    // Without a map view no feature is read, so the one test below covers a missing view too.
    ComPtr<IFeature> feature = view ? GetFeatureAtRow(w, w.clickedRow()) : ComPtr<IFeature>();
    if (!feature) return;
    ComPtr<IGeometry> shape = feature->geometry();
    switch (id) {
    case ID_TABLE_FLASH:
        if (shape) view->FlashFeatureShape(shape.get(), 200);
        break;
    case ID_TABLE_ZOOM_TO: {
        ComPtr<IGeometry> extent = shape ? ComPtr<IGeometry>(shape->envelope()) : ComPtr<IGeometry>(feature->extent());
        if (extent) view->ZoomToGeometry(extent.get(), true);
        break;
    }
    case ID_TABLE_PAN_TO: {
        ComPtr<IEnvelope> extent = feature->extent();
        if (!extent || extent->isEmpty()) break;
        const WKSEnvelope e = extent->extent2D();
        // The map moves to the middle of the extent: x from 10 to 30 and y from 40 to 60 give the
        // point (20, 50), in the extent's own spatial reference.
        view->PanToPoint(
            kv::engine::makePoint((e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2, extent->spatialReference().get()).get());
        break;
    }
    }
}

void addToHyperlink(LayerTableWindow& w)
{
    auto links = w.layer().query<ILayerHyperlinks>();
    const int row = w.clickedRow();
    // Links are stored under the row data number, which needs whole-number ids. Valid rows run
    // from 1 to the number of records shown.
    if (!links || w.noWholeNumberIds() || row < 1 || row > w.recordsShown()) return;
    CDlgAddLink dialog(&w);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    const QString text = kv::tables::HyperlinkText(dialog.m_kind, dialog.m_url, dialog.m_file);
    if (text.isEmpty()) return;
    links->add(w.grid()->GetRowData(row), text.toStdString());
    if (CKestrava3View* view = TableWindow::view()) view->SetDocumentModified();
}

}  // namespace

bool tableNavigationCommandEnabled(LayerTableWindow& w, int id, bool& known)
{
    // Set first and taken back in the default case: false with known still true means a command of
    // this family that is disabled now.
    known = true;
    switch (id) {
    case ID_TABLE_FLASH:
    case ID_TABLE_ZOOM_TO:
    case ID_TABLE_PAN_TO:
        return w.layer() && TableNavigationAllowed(id);
    case ID_MAP_IDENTIFY:
        return w.layer() && mapWindows().hasIdentifyPane() && !w.noWholeNumberIds();
    case ID_TABLE_ADD_TO_HYPERLINK:
        return w.layer() && TableNavigationAllowed(id) && !w.noWholeNumberIds();
    default:
        known = false;
        return false;
    }
}

bool runTableNavigationCommand(LayerTableWindow& w, int id)
{
    switch (id) {
    case ID_TABLE_FLASH:
    case ID_TABLE_ZOOM_TO:
    case ID_TABLE_PAN_TO:
        showFeature(w, id);
        return true;
    case ID_TABLE_ADD_TO_HYPERLINK:
        addToHyperlink(w);
        return true;
    case ID_MAP_IDENTIFY: {
        const int row = w.clickedRow();
        // True still marks the command as handled, though there is nothing to identify.
        if (!w.layer() || w.noWholeNumberIds() || row < 1 || row > w.recordsShown()) return true;
        mapWindows().identifyFeature(w.layer().query<IMapLayer>().get(), static_cast<int32_t>(w.grid()->GetRowData(row)));
        return true;
    }
    default:
        return false;
    }
}
