// Graphic elements drawn on the map itself: the arrange commands on the
// selected elements, the Select Graphics and Label tools, and the marker the
// Go To XY window adds. Every change of the elements made here is one undo
// step of the active map frame.
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "common/data/DisplayField.h"
#include "common/graphics/AddedElementOperation.h"
#include "common/graphics/ElementChangeOperation.h"
#include "common/graphics/GraphicElements.h"
#include "document/CDlgElementProperties.h"
#include "document/CKestrava3View.h"
#include "document/EditUndoGroup.h"
#include "document/IDocumentFrame.h"
#include "document/IFrameEditing.h"
#include "document/PictureFile.h"
#include "document/tools/CGraphicTool.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/FieldValue.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/ElementDisplayScale.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/cursors/Cursors.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Without measuring the elements (the update handlers ask often).
ComPtr<IGraphicsLayer> activeGraphicsLayer(CKestrava3View& view) { return MapGraphicsLayer(view.GetActiveMap().get()); }

// The first feature of the layer within the map box (given in the display's
// system), or none.
ComPtr<IFeature> firstFeatureIn(IFeatureLayer* layer, IGeometry* box)
{
    auto featureClass = layer->featureClass();
    if (!featureClass) return {};
    ComPtr<IGeometry> shape(box);
    auto dataset = kv::com::query<IVovDataset>(featureClass.get());
    // The box is projected only when both systems are known; otherwise its numbers are compared
    // with the features' as they stand.
    if (auto own = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>(); own && box->spatialReference())
        shape = box->project(own.get());
    auto filter = kv::com::make<kv::engine::GeometryFilter>();
    filter->setGeometry(shape.get());
    filter->setSpatialRelation(kRelationIntersects);
    // A search that gives no cursor and a cursor with no rows both end as a null feature, so the
    // caller has one case to test.
    auto cursor = featureClass->search(filter.get());
    return cursor ? cursor->next() : ComPtr<IFeature>();
}

}  // namespace

void CKestrava3View::registerGraphicElementCommands()
{
    for (int id : ArrangeGraphicsCommands()) {
        // The id is captured by value, so each handler keeps its own after the loop ends. The
        // update handler needs no id because the CmdUI carries it.
        onCommand(id, [this, id] { OnArrangeGraphics(id); });
        onUpdate(id, [this](kv::framework::CmdUI& ui) { OnUpdateArrangeGraphics(ui); });
    }
    onCommand(ID_ARRANGE_PROPERTIES, [this] { OnGraphicsProperties(); });
    onUpdate(ID_ARRANGE_PROPERTIES, [this](kv::framework::CmdUI& ui) {
        auto selection = activeGraphicsLayer(*this).query<IElementSelection>();
        ui.Enable(selection && selection->selectedCount() > 0);
    });
}

// Null when the active map has no graphics layer, so callers test the result. Code that hit-tests
// or reads bounds comes through here rather than through activeGraphicsLayer, which leaves the
// elements unmeasured.
ComPtr<IGraphicsLayer> CKestrava3View::ActiveGraphicsLayer()
{
    auto graphics = MapGraphicsLayer(GetActiveMap().get());
    // Texts and markers measured at the map's present scale, drawn or not
    // (also those added next: the layer keeps the scale).
    if (graphics) kv::engine::FitElementToDisplay(graphics.get(), displayTransformation().get());
    return graphics;
}

// Runs the change between the start and finish of one ElementChangeOperation. Two answers are kept
// apart: finish() decides whether an undo step is recorded, while the callback's result decides
// whether the document is marked modified and the map redrawn. Without a graphics layer the
// callback is not called and the result is false.
bool CKestrava3View::ChangeGraphicsWithUndo(const std::function<bool(IGraphicsLayer*)>& change)
{
    auto graphics = ActiveGraphicsLayer();
    if (!graphics) return false;
    IFrameEditing& editing = frameEditing();
    if (CMapFrameData* frame = GetMapFrame(-99)) editing.ensureUndoRecord(*frame);
    // Made before the change runs, because the operation has to span it: created on the untouched
    // layer, finished on the altered one.
    auto operation = kv::com::make<ElementChangeOperation>(graphics.get());
    bool changed = false;
    {
        // The sinks hear of the change once, however many elements it adds
        // or selects one by one.
        const kv::engine::ElementBatch batch(graphics.get());
        changed = change(graphics.get());
    }
    // The batch has ended with its block by now, so the sinks are told before the step is recorded
    // and the view redrawn.
    if (operation->finish()) {
        EditUndoGroup step;
        editing.addOperation(static_cast<IEditOperation*>(operation.get()));
    }
    if (changed) {
        SetDocumentModified();
        RefreshActiveView(0);
    }
    return changed;
}

void CKestrava3View::OnGraphicsProperties()
{
    // The element selected first.
    ChangeGraphicsWithUndo([this](IGraphicsLayer* graphics) {
        // The dialog runs inside the change, so the batch and the operation stay open while it is
        // up. Apply() is reached only after OK; Cancel returns false and leaves the document
        // unmarked.
        auto selection = kv::com::query<IElementSelection>(graphics);
        if (!selection || selection->selectedCount() <= 0) return false;
        CDlgElementProperties dialog(selection->selected(0).get(), this);
        return kv::framework::UiSeam::runModal(dialog) == kv::framework::IDOK && dialog.Apply();
    });
    // The keyboard goes back to the map after the modal dialog, unless the view is hidden.
    if (isVisible()) setFocus();
}

void CKestrava3View::OnArrangeGraphics(int id)
{
    ChangeGraphicsWithUndo([id](IGraphicsLayer* graphics) { return ArrangeGraphics(id, graphics); });
    if (isVisible()) setFocus();
}

void CKestrava3View::OnUpdateArrangeGraphics(kv::framework::CmdUI& ui)
{
    UpdateArrangeGraphicsUI(activeGraphicsLayer(*this).get(), ui);
}

// Works on the selection directly and not through ChangeGraphicsWithUndo, so a click adds no undo
// step and does not mark the document modified.
void CKestrava3View::SelectGraphicsAt(QPoint devicePoint, bool shift)
{
    auto graphics = ActiveGraphicsLayer();
    auto selection = graphics.query<IElementSelection>();
    auto t = displayTransformation();
    if (!selection || !t) return;
    const WKSPoint p = t->deviceToMap(devicePoint.x(), devicePoint.y());
    // The setting is in pixels and hitTest works in map units, so the reach on screen stays the
    // same at every scale.
    const double tolerance = DeviceToMapDistance(mapViewSettings().selectiontolerance);
    // The top-most element under the point, selected or not.
    ComPtr<IMapElement> top;
    // Higher indexes lie on top, hence the count downwards. With three elements the order is 2, 1,
    // 0, and a hit on 1 ends the loop before 0 is tested.
    for (int32_t i = graphics->count() - 1; i >= 0 && !top; --i) {
        auto e = graphics->element(i);
        if (e->hitTest(p.x, p.y, tolerance, selection->isSelected(e.get())) > 0) top = e;
    }
    // Shift toggles the element hit and leaves the others alone; Shift over empty ground changes
    // nothing.
    if (shift && top) {
        if (selection->isSelected(top.get())) selection->unselect(top.get());
        else
            selection->select(top.get());
    } else if (!shift) {
        // A click on the selection keeps it (it is about to be worked on).
        if (!top || !selection->isSelected(top.get())) {
            // Reached for an unselected element, which replaces the selection, and for empty
            // ground, which just clears it.
            selection->clearSelection();
            if (top) selection->select(top.get());
        }
    }
    RefreshActiveView(0);
}

void CKestrava3View::SetCurrentToolWithCursor(int id)
{
    // The Edit commands read this id to choose between graphics and features, so it must be set
    // even when there is no map window for the cursor.
    mapViewSettings().currentToolId = id;
    // The drawing tools' own pointer, for the whole map window.
    if (QWidget* w = mapCtrl_ ? mapCtrl_->widget() : nullptr) w->setCursor(kv::cursors::LoadCursorResource(IDC_DRAWING_TOOL));
    if (isVisible()) setFocus();
}

std::string CKestrava3View::GetLabelFieldName(IUnknown* layer) { return DefaultLabelField(layer); }

// Tries the layers in collected order and stops at the first whose feature yields a text. Only one
// feature per layer is tried; if its value is null or empty, the next layer gets its turn. False
// means nothing was labelled.
bool CKestrava3View::LabelFeatureAt(int x, int y)
{
    auto t = displayTransformation();
    if (!t || !GetActiveMap()) return false;
    const WKSPoint p = t->deviceToMap(x, y);
    const double tolerance = DeviceToMapDistance(mapViewSettings().selectiontolerance);
    // A click at (100, 200) with a tolerance of 2 searches from (98, 198) to (102, 202). The box
    // carries the display's system so that firstFeatureIn can project it.
    auto box = kv::engine::makeEnvelope(p.x - tolerance, p.y - tolerance, p.x + tolerance, p.y + tolerance,
                                        t->spatialReference().get())
                   .query<IGeometry>();
    std::vector<ComPtr<IFeatureLayer>> layers;
    CollectFeatureLayers(layers, false, false, false);
    for (auto& layer : layers) {
        auto mapLayer = layer.query<IMapLayer>();
        if (mapLayer && !mapLayer->visible()) continue;
        auto feature = firstFeatureIn(layer.get(), box.get());
        // No feature and no label field both leave this empty, so the single test below skips the
        // layer for either.
        const std::string field = feature ? GetLabelFieldName(layer.get()) : std::string();
        if (field.empty()) continue;
        const kv::engine::FieldValue value = feature->valueByName(field);
        const std::string text = kv::engine::isNull(value) ? std::string() : kv::engine::toText(value);
        if (text.empty()) continue;
        auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_TextElement);
        auto textElement = element.query<ITextElement>();
        // The label is anchored where the user clicked, not at a point of the feature's shape.
        textElement->setAnchor(p.x, p.y);
        textElement->setText(text);
        if (const CGraphicTool* styles = documentFrame().graphicStyles())
            element->setSymbol(styles->makeTextSymbol().query<ISymbol>().get());
        addGraphicWithUndo(element.get());
        return true;
    }
    return false;
}

// The coordinates go into the element unprojected, so they must already be in the active map's
// system.
void CKestrava3View::AddPointGraphicAt(double x, double y)
{
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MarkerElement);
    element.query<IMarkerElement>()->setPosition(x, y);
    if (const CGraphicTool* styles = documentFrame().graphicStyles())
        element->setSymbol(styles->makeMarkerSymbol().query<ISymbol>().get());
    addGraphicWithUndo(element.get());
}

ComPtr<IMapElement> CKestrava3View::InsertPictureFile(const QString& path)
{
    // Layer and transformation are checked before the file is read, so nothing is loaded that
    // could not be placed.
    auto graphics = ActiveGraphicsLayer();
    auto t = displayTransformation();
    if (!graphics || !t) return {};
    auto picture = ReadPictureFile(path, this);
    if (!picture) return {};
    const WKSEnvelope shown = t->visibleBounds();
    const QSizeF natural = picture->naturalSize();
    // A quarter of the shown width, with the height following the picture's proportions: a view
    // 4000 units wide and a picture of 800 by 600 give 1000 by 750, centred. A picture of no
    // natural width becomes a square instead of dividing by zero.
    const double w = std::abs(shown.maxx - shown.minx) / 4;
    const double h = natural.width() > 0 ? w * natural.height() / natural.width() : w;
    const double cx = (shown.minx + shown.maxx) / 2, cy = (shown.miny + shown.maxy) / 2;
    picture->setGeometry(kv::engine::makeEnvelope(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2).get());
    ComPtr<IMapElement> element(static_cast<IMapElement*>(picture.get()));
    addGraphicWithUndo(element.get());
    // The picture becomes the sole selection after its undo step has closed, so selecting it is
    // not part of that step.
    if (auto selection = graphics.query<IElementSelection>()) {
        selection->clearSelection();
        selection->select(element.get());
    }
    return element;
}

// The shared end of adding a label, marker or picture. It records the single added element instead
// of spanning the whole layer as ChangeGraphicsWithUndo does, and does nothing without a layer or
// an element.
void CKestrava3View::addGraphicWithUndo(IMapElement* element)
{
    // Its bounds are right before the map draws it (a label aligned or zoomed to at once).
    auto graphics = ActiveGraphicsLayer();
    if (!graphics || !element) return;
    IFrameEditing& editing = frameEditing();
    if (CMapFrameData* frame = GetMapFrame(-99)) editing.ensureUndoRecord(*frame);
    {
        // The add and its record share this group, which closes before the document is marked
        // modified and the map redrawn.
        EditUndoGroup step;
        graphics->add(element);
        editing.addOperation(static_cast<IEditOperation*>(kv::com::make<AddedElementOperation>(graphics.get(), element).get()));
    }
    SetDocumentModified();
    RefreshActiveView(0);
}
