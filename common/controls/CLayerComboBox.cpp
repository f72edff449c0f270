/*
 * Fills a combo box with the layers of a map that pass a filter and translates between box rows
 * and layers. The vector layers_ runs parallel to the items: row i shows layers_[i], so items must
 * be added and removed through these methods. SetMap only stores the map; FillLayerCombo has to be
 * called to show its layers.
 */
#include "common/controls/CLayerComboBox.h"

#include "engine/carto/IRasterLayer.h"

namespace {
// Two interface pointers to one object can differ in value, so unequal pointers are compared by
// object identity.
bool sameLayer(IUnknown* a, IUnknown* b) { return a == b || kv::com::sameObject(a, b); }
}  // namespace

CLayerComboBox::CLayerComboBox(QWidget* parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
}

void CLayerComboBox::SetMap(IUnknown* map) { map_ = map; }

QString CLayerComboBox::textOf(IMapLayer* layer) const
{
    // The alias is the title the lists show; the name identifies the layer.
    return QString::fromStdString(useName ? layer->name() : layer->title());
}

void CLayerComboBox::FillLayerCombo()
{
    clear();
    layers_.clear();
    auto group = map_.query<ILayerGroup>();
    if (!group) return;
    LayerArray all;
    CollectLayers(group.get(), all, true, false, true);
    LayerArray listed;
    for (auto& layer : all) {
        auto fl = layer.query<IFeatureLayer>();
        // Zero stands for a layer that is no feature layer, so it matches none of the kinds below.
        const int g = fl ? fl->geometryKind() : 0;
        // Compared as a whole value, unlike the kind flags below, which combine: kPoint with kLine
        // lists the layers of geometry kind 1 and 2.
        if (filter == kEditable) {
            if (fl && IsLayerEditable(layer.get(), false)) listed.push_back(layer);
            continue;
        }
        if (filter == 0) {
            listed.push_back(layer);
            continue;
        }
        const bool kindMatch = ((filter & kPoint) && g == 1) || ((filter & kLine) && g == 2) || ((filter & kPolygon) && g == 3);
        if (kindMatch) {
            // The excluded layer is left out only here, among layers matched by geometry kind.
            if (!excludedLayer || !sameLayer(excludedLayer.get(), layer.get())) listed.push_back(layer);
        } else if ((filter & kRaster) && layer.query<IRasterLayer>()) {
            listed.push_back(layer);
        }
    }
    for (auto& layer : listed) AddLayer(layer.get());
}

int CLayerComboBox::AddLayer(IMapLayer* layer)
{
    if (!layer) return -1;
    // Stored before the item is added, because addItem can signal a new current index and a
    // handler may then ask for that row's layer.
    layers_.emplace_back(layer);
    // The box starts on no layer: the first item added is not chosen for the user.
    const bool none = currentIndex() < 0;
    addItem(textOf(layer));
    if (none) setCurrentIndex(-1);
    return count() - 1;
}

void CLayerComboBox::RemoveLayer(IMapLayer* layer)
{
    // Goes from the end, so that a removal does not shift the rows still to be checked.
    for (int i = static_cast<int>(layers_.size()) - 1; i >= 0; --i) {
        if (sameLayer(layers_[i].get(), layer)) {
            layers_.erase(layers_.begin() + i);
            removeItem(i);
        }
    }
}

int CLayerComboBox::FindLayer(IMapLayer* layer) const
{
    if (!layer) return -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (sameLayer(layers_[i].get(), layer)) return static_cast<int>(i);
    return -1;
}

int CLayerComboBox::SelectLayer(IMapLayer* layer)
{
    const int i = FindLayer(layer);
    if (i >= 0) setCurrentIndex(i);
    return i;
}

kv::com::ComPtr<IMapLayer> CLayerComboBox::GetLayerAt(int index) const
{
    // An empty selection has index -1 and so yields a null layer.
    if (index < 0 || index >= static_cast<int>(layers_.size())) return {};
    return layers_[index];
}

kv::com::ComPtr<IMapLayer> CLayerComboBox::GetComboLayer() const { return GetLayerAt(currentIndex()); }
