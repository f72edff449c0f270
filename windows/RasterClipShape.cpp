/*
 * Finds the shape to clip a raster with and writes it as WKT along with the map's coordinate
 * system. Areas are gathered from the selected graphics, or failing these from the selected
 * polygon features, and united into one geometry; with neither, the visible extent serves. The
 * helpers append to one list of owned OGR geometries, and an empty list is what sends the search
 * on to the next source.
 */
#include "windows/RasterClipShape.h"

#include <ogr_geometry.h>

#include <memory>
#include <vector>

#include "common/data/FeatureAccess.h"
#include "common/graphics/GraphicElements.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplay.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/OgrGeometry.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::windows {
namespace {

using Shapes = std::vector<std::unique_ptr<OGRGeometry>>;

// The fifth point repeats the first to close the ring: an envelope from 0,0 to 4,3 gives 0,0 then
// 0,3 then 4,3 then 4,0 then 0,0. The polygon takes over the ring, hence the release.
std::unique_ptr<OGRGeometry> rectanglePolygon(const WKSEnvelope& e)
{
    auto ring = std::make_unique<OGRLinearRing>();
    ring->addPoint(e.minx, e.miny);
    ring->addPoint(e.minx, e.maxy);
    ring->addPoint(e.maxx, e.maxy);
    ring->addPoint(e.maxx, e.miny);
    ring->addPoint(e.minx, e.miny);
    auto polygon = std::make_unique<OGRPolygon>();
    polygon->addRingDirectly(ring.release());
    return polygon;
}

// Areas only: points and lines cut nothing.
void appendArea(IGeometry* geometry, Shapes& shapes)
{
    if (!geometry || geometry->isEmpty() || geometry->dimension() != 2) return;
    // An envelope has only its bounds, so its polygon is built from them. Other areas are
    // converted by toOgr, and one that yields no geometry is left out without an error.
    if (kv::com::query<IEnvelope>(geometry))
        shapes.push_back(rectanglePolygon(geometry->extent2D()));
    else if (std::unique_ptr<OGRGeometry> g = kv::engine::toOgr(geometry))
        shapes.push_back(std::move(g));
}

// The area of a graphic: rectangle-like elements and drawn shapes; groups give
// their members' areas, never their own.
void collectElementShapes(IMapElement* element, Shapes& shapes)
{
    if (auto group = kv::com::query<IMapGroupElement>(element)) {
        // Members may be groups themselves, so the call descends until it reaches single elements.
        for (int32_t i = 0; i < group->memberCount(); ++i) collectElementShapes(group->member(i).get(), shapes);
        return;
    }
    // A drawn shape is asked for first; the element's geometry is used only for rectangle elements
    // that offer no such shape. Other graphics add nothing.
    if (auto drawn = kv::com::query<IGeometryElement>(element))
        appendArea(drawn->shape().get(), shapes);
    else if (kv::com::query<IRectangleElement>(element))
        appendArea(element->geometry().get(), shapes);
}

void collectSelectedGraphics(IMap* map, Shapes& shapes)
{
    auto selection = kv::com::query<IElementSelection>(MapGraphicsLayer(map));
    // Without a selection the list stays as it is, and the caller turns to the features.
    if (!selection) return;
    for (int32_t i = 0; i < selection->selectedCount(); ++i)
        if (ComPtr<IMapElement> element = selection->selected(i)) collectElementShapes(element.get(), shapes);
}

// Selected features of the visible polygon layers, each brought into the
// map's coordinate system so that their union means something.
void collectSelectedPolygons(CKestrava3View& view, IMap* map, Shapes& shapes)
{
    LayerArray layers;
    CollectFeatureLayers(kv::com::query<ILayerGroup>(map).get(), layers, true, true);
    for (const ComPtr<IMapLayer>& layer : layers) {
        auto features = layer.query<IFeatureLayer>();
        auto selection = layer.query<IFeatureSelection>();
        // Checked before a cursor is opened, so layers with nothing selected cost no data access.
        if (!features || !selection || features->geometryKind() != 3 || selection->count() < 1) continue;
        // The selection's filter limits the cursor to the selected features; the layer's others
        // are not read.
        ComPtr<IFeatureCursor> cursor =
            OpenFeatureCursor(features->featureClass().get(), GetSelectionFilter(selection.get()).get(), layer.get());
        if (!cursor) continue;
        // The cursor ends with a null feature. Features without geometry are skipped, and
        // appendArea drops whatever is null or empty after the change of system.
        while (ComPtr<IFeature> feature = cursor->next())
            if (ComPtr<IGeometry> g = feature->geometry()) appendArea(view.InActiveMapSystem(g.get()).get(), shapes);
    }
}

}  // namespace

// On false, error holds a text for the user and shape may be partly filled, as its system and
// source are set along the way. Use shape only after true.
bool FindRasterClipShape(CKestrava3View& view, RasterClipShape& shape, std::string& error)
{
    ComPtr<IMap> map = view.GetActiveMap();
    ComPtr<IDisplay> display = view.GetDisplay();
    ComPtr<IDisplayTransformation> transformation = display ? display->transformation() : nullptr;
    if (!map || !transformation) {
        error = "There is no map to find a clipping shape on.";
        return false;
    }
    // A map without a coordinate system is no failure: srsWkt then keeps the value it came with.
    if (ComPtr<ISpatialReference> sr = transformation->spatialReference()) shape.srsWkt = sr->wkt();

    Shapes shapes;
    try {
        // Graphics win over features, but only if they yield an area. With just a line graphic
        // selected the list stays empty, and the selected polygons are tried next.
        collectSelectedGraphics(map.get(), shapes);
        shape.source = RasterClipShape::Source::Graphics;
        if (shapes.empty()) {
            collectSelectedPolygons(view, map.get(), shapes);
            shape.source = RasterClipShape::Source::Features;
        }
    } catch (const kv::com::ComError& e) {
        // Reading layers and graphics can throw ComError; it ends here as a message, so the caller
        // has only the return value to check.
        error = "Cannot read the selected shapes: " + e.text();
        return false;
    }
    std::unique_ptr<OGRGeometry> united;
    if (shapes.empty()) {
        // Replaces the Features source set above, which was only an attempt that found nothing.
        shape.source = RasterClipShape::Source::VisibleExtent;
        const WKSEnvelope e = transformation->visibleBounds();
        // Written as a negated test so that NaN bounds are refused too, along with extents of no
        // width or height.
        if (!(e.minx < e.maxx && e.miny < e.maxy)) {
            error = "The map shows no extent to clip with.";
            return false;
        }
        united = rectanglePolygon(e);
    } else {
        // The union grows one shape at a time: with three shapes, the first joins the second, and
        // that result joins the third. A single shape skips the loop and is used unchanged.
        united = std::move(shapes.front());
        for (size_t i = 1; i < shapes.size(); ++i) {
            // Union returns a new geometry that the caller owns, or null on failure. The previous
            // result is freed when next moves into its place.
            std::unique_ptr<OGRGeometry> next(united->Union(shapes[i].get()));
            if (!next) {
                error = "The selected shapes cannot be united into one clipping shape.";
                return false;
            }
            united = std::move(next);
        }
    }
    OGRErr err = OGRERR_NONE;
    shape.wkt = united->exportToWkt(OGRWktOptions(), &err);
    // Both the error code and the text are checked, so true means that wkt is not empty.
    if (err != OGRERR_NONE || shape.wkt.empty()) {
        error = "The clipping shape cannot be written as text.";
        return false;
    }
    return true;
}

}  // namespace kv::windows
