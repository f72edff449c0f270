/*
 * Shows a text for what lies under a resting pointer. Each move hides the tip and restarts the
 * delay timer; pointerRested() reads the cursor and hands its client point to showAt(), which asks
 * textAt() for the text and places the tip. textAt() walks the map's layers and gathers raster
 * readings until a layer yields a feature, whose value is then the whole answer. An empty text
 * means no tip.
 */
#include "document/MapTips.h"

#include <QCursor>

#include "common/controls/CToolTipEx.h"
#include "common/data/DisplayField.h"
#include "common/layers/RasterPixel.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/ViewEventControl.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/FieldValue.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;

namespace {

// The text of a value as the table shows it: through the field's format when it has one.
std::string shownText(IFieldInfos* infos, const std::string& field, const kv::engine::FieldValue& value)
{
    // A field without an entry, or an entry whose formatter has no IFormatter, falls back to the
    // plain text.
    if (auto entry = infos->entryByName(field))
        if (auto formatter = kv::com::query<IFormatter>(entry->formatter())) return formatter->format(value);
    return kv::engine::toText(value);
}

}  // namespace

MapTips::MapTips(CKestrava3View& view) : view_(view) {}

MapTips::~MapTips() = default;

QString MapTips::textAt(int x, int y)
{
    auto t = view_.displayTransformation();
    auto map = view_.GetActiveMap();
    if (!t || !map) return {};
    // A box of 4 pixels each way around the point.
    const WKSPoint a = t->deviceToMap(x - 4, y - 4), b = t->deviceToMap(x + 4, y + 4);
    auto sr = t->spatialReference();
    // Device y grows down and map y up, so min and max put the corners in order. A pointer at
    // (100, 100) searches from 96 to 104 each way.
    ComPtr<IGeometry> box = kv::engine::makeEnvelope(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                     std::max(a.y, b.y), sr.get())
                                .query<IGeometry>();
    LayerArray layers;
    CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, true);
    QString text;
    for (auto& layer : layers) {
        auto infos = layer.query<IFieldInfos>();
        if (!infos || !infos->mapTips()) continue;
        if (auto raster = layer.query<IRasterLayer>()) {
            // The pixel under the pointer as the layer's renderer reads it.
            RasterPixelReading pixel;
            // A raster is read at the pointer itself, not over the box; a failed or empty reading
            // adds no line.
            if (!ReadRasterPixel(raster.get(), sr.get(), t->deviceToMap(x, y), pixel) || pixel.rows.empty()) continue;
            if (!text.isEmpty()) text += QLatin1Char('\n');
            // Each raster makes one line, its rows separated by two spaces.
            for (size_t i = 0; i < pixel.rows.size(); ++i) {
                if (i > 0) text += QStringLiteral("  ");
                text += pixel.rows[i].first + QStringLiteral(": ") + pixel.rows[i].second;
            }
            continue;
        }
        auto featureLayer = layer.query<IFeatureLayer>();
        if (!featureLayer) continue;
        auto featureClass = featureLayer->featureClass();
        if (!featureClass) continue;
        const std::string field = DefaultLabelField(layer.get());
        if (field.empty()) continue;
        // Each layer starts again from the box made for the map, as feature classes may differ in
        // spatial reference.
        ComPtr<IGeometry> shape = box;
        auto dataset = kv::com::query<IVovDataset>(featureClass.get());
        // Projected only when both references are known; otherwise the box is searched as it
        // stands.
        if (auto own = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>(); own && sr)
            shape = box->project(own.get());
        auto filter = kv::com::make<kv::engine::GeometryFilter>();
        filter->setGeometry(shape.get());
        filter->setSpatialRelation(kRelationIntersects);
        auto cursor = featureClass->search(filter.get());
        // Only the first feature found counts; a layer without one lets the walk go on.
        auto feature = cursor ? cursor->next() : ComPtr<IFeature>();
        if (!feature) continue;
        // A feature's value replaces what rasters before it showed.
        return QString::fromStdString(shownText(infos.get(), field, feature->valueByName(field)));
    }
    return text;
}

void MapTips::pointerMoved()
{
    // The tip follows only a pointer that rests: every move hides it and starts again.
    if (tip_ && tip_->shown()) tip_->Hide();
    // Killing the timer before setting it makes the full delay run again.
    view_.timers().KillTimer(CKestrava3View::kMapTipTimer);
    view_.timers().SetTimer(CKestrava3View::kMapTipTimer, CKestrava3View::kMapTipDelayMs);
}

void MapTips::pointerRested()
{
    const ComPtr<IMapCtrl> control = ViewEventControl(view_);
    if (QWidget* w = control ? control->widget() : nullptr) showAt(w->mapFromGlobal(QCursor::pos()));
}

void MapTips::hideTip()
{
    // The timer goes too, or a tip still waiting could appear after the hide.
    view_.timers().KillTimer(CKestrava3View::kMapTipTimer);
    if (tip_ && tip_->shown()) tip_->Hide();
}

bool MapTips::showAt(QPoint client)
{
    const ComPtr<IMapCtrl> control = ViewEventControl(view_);
    QWidget* w = control ? control->widget() : nullptr;
    if (!w || !w->isVisible()) return false;
    // Not on the outermost pixels of the map window.
    if (!w->rect().adjusted(1, 1, -1, -1).contains(client)) return false;
    const QString text = textAt(client.x(), client.y());
    // A tip already on screen is left alone here; pointerMoved() and hideTip() take it away.
    if (text.isEmpty()) return false;
    // Made when there is first a text to show, then reused.
    if (!tip_) {
        tip_ = std::make_unique<CToolTipEx>();
        tip_->Create(w);
    }
    tip_->SetText(text);
    // The tip is asked for 5 pixels right of the pointer and 10 above it.
    return tip_->Show(w->mapToGlobal(client) + QPoint(5, -10));
}
