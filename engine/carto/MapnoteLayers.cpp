/*
 * Recognises tables of stored notes, sets layers up to show them and orders layers for label
 * placing. showAsMapnote() sets the placed-as-stored property, labelsPlacedAsStored() reads it
 * back and notesFirst() sorts by it, so the order depends on that property and not on the kind of
 * table.
 */
#include "engine/carto/MapnoteLayers.h"

#include <algorithm>

#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/Labels.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"

namespace kv::engine {

bool isMapnoteTable(IFeatureClass* featureClass)
{
    auto source = kv::com::query<ILayerDataSource>(featureClass);
    if (!source || !dataFormats().is(source->path(), "gpkg")) return false;
    auto fields = featureClass->fields();
    if (!fields) return false;
    // The colour, placed and feature columns are not asked for; a table without them still counts.
    for (const char* column : {kMapnoteText, kMapnoteAngle, kMapnoteFont, kMapnoteSize, kMapnoteScale})
        if (fields->find(column) < 0) return false;
    return true;
}

void showAsMapnote(IFeatureLayer* layer)
{
    if (!layer) return;
    layer->setRenderer(static_cast<IFeatureRenderer*>(kv::com::make<NoteRenderer>().get()));
    // The layer's own label object stays (and with it the text symbol a user
    // gave it); a layer without one gets one.
    kv::com::ComPtr<ILayerLabels> labels = layer->labels();
    if (!labels) {
        labels = kv::com::ComPtr<ILayerLabels>(static_cast<ILayerLabels*>(kv::com::make<LayerLabels>().get()));
        layer->setLabels(labels.get());
    }
    kv::com::ComPtr<ILabelProperties> props = labels->properties();
    props->setEnabled(true);
    props->setFieldName(kMapnoteText);
    props->setStyleFields({kMapnoteAngle, kMapnoteFont, kMapnoteSize, kMapnoteColor});
    props->setPlaceAsStored(true);
    // A note is kept with the spot its text is centred on.
    auto centred = kv::com::make<PointLabelPlacement>();
    centred->setPosition(kPointLabelCentre);
    centred->setOffset(0);
    props->setPlacement(static_cast<IPointLabelPlacement*>(centred.get()));
}

// Looks at the layer's own labels only; the layers inside a group are not searched.
bool labelsPlacedAsStored(IMapLayer* layer)
{
    auto feature = kv::com::query<IFeatureLayer>(layer);
    auto labels = feature ? feature->labels() : kv::com::ComPtr<ILayerLabels>();
    auto props = labels ? labels->properties() : kv::com::ComPtr<ILabelProperties>();
    return props && props->enabled() && props->placeAsStored();
}

std::vector<kv::com::ComPtr<IMapLayer>> notesFirst(std::vector<kv::com::ComPtr<IMapLayer>> layers)
{
    // The partition must be stable, as a plain one could shuffle the layers within each kind.
    // Bottom to top, roads, notes, towns becomes notes, roads, towns.
    std::stable_partition(layers.begin(), layers.end(),
                          [](const kv::com::ComPtr<IMapLayer>& l) { return labelsPlacedAsStored(l.get()); });
    return layers;
}

}  // namespace kv::engine
