/*
 * Builds the table through which Python reads and drives the map view: layer list, extent, zoom,
 * adding data, redraw and selection by query. Each entry is a lambda that ignores its object and
 * asks shownView() for the current view, so the object holds no state and a script may keep it
 * while the view changes. Arguments arrive as variants, are checked here, and pass on to the view,
 * its map control or a layer. Refusals are thrown as ComError with a readable message.
 */
#include "automation/python/MapViewFace.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/ObjectFaces.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/IMapCtrl.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"

namespace kv::automation::python {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString MapViewFace::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("ActiveView"); }

namespace {

// Each link from application to frame to view may be null, and a null one makes the links after it
// null too, so the single test at the end covers all three. Callers therefore get a reference they
// need not check.
CKestrava3View& shownView()
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    CKestrava3View* view = frame ? frame->mapViewWnd() : nullptr;
    if (!view) throw ComError(E_UNEXPECTED, IDispatch::iid, "The program shows no map view.");
    return *view;
}

// The order minx, miny, maxx, maxy matches what envelopeOf reads back, so a script can store
// Extent and assign it again later.
Variant envelopeValue(const WKSEnvelope& e)
{
    return Variant(kv::com::SafeArray::ofVariants({Variant(e.minx), Variant(e.miny), Variant(e.maxx), Variant(e.maxy)}));
}

WKSEnvelope envelopeOf(const Variant& v)
{
    const Variant value = v.dereferenced();
    // The tests run left to right, so array() is reached only for a value that is an array. The
    // elements must themselves be variants; an array typed as plain doubles is refused.
    if (!value.isArray() || value.array().elementType() != VT_VARIANT || value.array().count() != 4)
        throw ComError(DISP_E_TYPEMISMATCH, IDispatch::iid, "An extent is four numbers: xmin, ymin, xmax, ymax.");
    const auto n = value.array().variants();
    WKSEnvelope e{n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble()};
    // Written as negated comparisons so that NaN is refused too. Equal edges also fail: 0, 0, 0, 5
    // has no width and throws.
    if (!(e.maxx > e.minx) || !(e.maxy > e.miny))
        throw ComError(E_INVALIDARG, IDispatch::iid, "An extent needs xmax above xmin and ymax above ymin.");
    return e;
}

}  // namespace

const kv::com::DispatchTable<MapViewFace>& MapViewFace::dispatchTable()
{
    using Self = MapViewFace;
    // Built once, on the first call, and shared by all instances. Extent has two entries under the
    // same id 2, told apart by the get and put flags.
    static const kv::com::DispatchTable<MapViewFace> table{
        {"Layers", 1, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             ComPtr<IMap> map = shownView().GetActiveMap();
             LayerArray layers;
             if (auto group = map.query<ILayerGroup>()) CollectLayers(group.get(), layers, true, true, true);
             std::vector<Variant> faces;
             for (const auto& layer : layers) faces.emplace_back(faceOf(layer.get()));
             return Variant(kv::com::SafeArray::ofVariants(std::move(faces)));
         },
         VT_VARIANT},
        {"Extent", 2, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             ComPtr<IMapCtrl> control = shownView().mapControl();
             if (!control) throw ComError(E_UNEXPECTED, IDispatch::iid, "The map view has no map.");
             return envelopeValue(control->extent());
         },
         VT_VARIANT},
        {"Extent", 2, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self&, DispatchArgs& a) {
             // A missing view or a malformed extent throws before ZoomToExtent is entered, so a
             // refused assignment does not move the map.
             shownView().ZoomToExtent(envelopeOf(a[0]), false);
             return Variant();
         },
         VT_EMPTY},
        {"Zoom", 3, DISPATCH_METHOD, {VT_R8},
         [](Self&, DispatchArgs& a) {
             const double factor = a[0].toDouble();
             // The factor is a divisor below, so zero must be stopped here; the negated form stops
             // NaN as well.
             if (!(factor > 0)) throw ComError(E_INVALIDARG, IDispatch::iid, "The zoom factor must be above 0.");
             CKestrava3View& view = shownView();
             ComPtr<IMapCtrl> control = view.mapControl();
             if (!control) throw ComError(E_UNEXPECTED, IDispatch::iid, "The map view has no map.");
             const WKSEnvelope e = control->extent();
             const double cx = (e.minx + e.maxx) / 2, cy = (e.miny + e.maxy) / 2;
             // Dividing the half sizes keeps the centre fixed. For 0, 0, 100, 50 and factor 2, the
             // centre is 50, 25 and the halves are 25 and 12.5, giving 25, 12.5, 75, 37.5; a
             // factor below 1 widens the extent.
             const double hw = (e.maxx - e.minx) / 2 / factor, hh = (e.maxy - e.miny) / 2 / factor;
             view.ZoomToExtent({cx - hw, cy - hh, cx + hw, cy + hh}, false);
             return Variant();
         },
         VT_EMPTY},
        {"AddData", 4, DISPATCH_METHOD, {VT_BSTR},
         [](Self&, DispatchArgs& a) {
             QString reason;
             const QString path = QString::fromStdString(a[0].stringValue());
             if (!shownView().AddDataFileToMap(nullptr, path, true, &reason))
                 throw ComError(E_FAIL, IDispatch::iid,
                                "\"" + path.toStdString() + "\" could not be added" +
                                    (reason.isEmpty() ? std::string(".") : ": " + reason.toStdString()));
             return Variant();
         },
         VT_EMPTY},
        {"Refresh", 5, DISPATCH_METHOD, {},
         [](Self&, DispatchArgs&) {
             shownView().RefreshActiveView(0);
             return Variant();
         },
         VT_EMPTY},
        {"Select", 6, DISPATCH_METHOD, {VT_BSTR, VT_BSTR},
         [](Self&, DispatchArgs& a) {
             // The features of the named layer of the active map that meet
             // the where clause become its selection; their count comes back.
             const std::string name = a[0].stringValue();
             CKestrava3View& view = shownView();
             ComPtr<IMap> map = view.GetActiveMap();
             LayerArray layers;
             if (auto group = map.query<ILayerGroup>()) CollectLayers(group.get(), layers, true, false, true);
             // By the name the map contents show; a layer's inner name (a
             // class path of a geodatabase, say) is taken when none shows it.
             ComPtr<IFeatureSelection> selection;
             // Titles of all layers are tried before any inner name, so a later layer titled
             // "roads" wins over an earlier one merely named so.
             for (const bool shown : {true, false}) {
                 // A matching layer without IFeatureSelection leaves selection null and the search
                 // goes on. Among duplicates the first usable layer is taken; this break ends only
                 // the inner loop, hence the second test below.
                 for (const auto& layer : layers)
                     if ((shown ? layer->title() : layer->name()) == name &&
                         (selection = kv::com::query<IFeatureSelection>(layer.get())))
                         break;
                 if (selection) break;
             }
             if (!selection)
                 throw ComError(E_INVALIDARG, IDispatch::iid, "The map has no feature layer named \"" + name + "\".");
             auto query = kv::com::make<kv::engine::AttributeQuery>();
             query->setWhereClause(a[1].stringValue());
             selection->select(query.query<IFeatureFilter>().get(), 0);
             view.RefreshActiveView(0);
             return Variant(int32_t(selection->count()));
         },
         VT_I4},
    };
    return table;
}

}  // namespace kv::automation::python
