#include "extensions/sample/SampleState.h"

#include "extensions/sample/SamplePanel.h"

using kv::com::ComPtr;

ComPtr<ILayerGroup> SampleState::layers() const
{
    if (!hook) return {};
    return hook->targetMap().query<ILayerGroup>();
}

ComPtr<IMapLayer> SampleState::chosenLayer() const
{
    ComPtr<ILayerGroup> group = layers();
    if (!group || !combo) return {};
    // The layer listed at the chosen item, while it is still in the map
    // (renamed or not; two layers may share a name).
    const int32_t at = combo->selection();
    if (at < 0 || at >= int32_t(listed.size())) return {};
    for (int32_t i = 0; i < group->count(); ++i)
        if (ComPtr<IMapLayer> layer = group->layer(i); layer && kv::com::sameObject(layer.get(), listed[size_t(at)].get()))
            return layer;
    return {};
}

void SampleState::fillCombo()
{
    if (!combo) return;
    const int32_t at = combo->selection();
    const ComPtr<IMapLayer> chosen = at >= 0 && at < int32_t(listed.size()) ? listed[size_t(at)] : ComPtr<IMapLayer>();
    combo->clear();
    listed.clear();
    // Each layer by the name the user gave it, as the map contents show it.
    int32_t again = -1;
    if (ComPtr<ILayerGroup> group = layers())
        for (int32_t i = 0; i < group->count(); ++i)
            if (ComPtr<IMapLayer> layer = group->layer(i)) {
                if (chosen && kv::com::sameObject(layer.get(), chosen.get())) again = int32_t(listed.size());
                combo->add(layer->title());
                listed.push_back(layer);
            }
    combo->select(again >= 0 ? again : (combo->count() > 0 ? 0 : -1));
}

void SampleState::updatePanel()
{
    if (!panel) return;
    QStringList lines;
    if (ComPtr<ILayerGroup> group = layers())
        for (int32_t i = 0; i < group->count(); ++i)
            if (ComPtr<IMapLayer> layer = group->layer(i))
                lines << QString::fromStdString(layer->title()) + (layer->visible() ? QString() : QStringLiteral(" (hidden)"));
    panel->showLayers(lines, lastAction);
}
