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
    const std::string name = combo->text();
    for (int32_t i = 0; i < group->count(); ++i)
        if (ComPtr<IMapLayer> layer = group->layer(i); layer && layer->name() == name) return layer;
    return {};
}

void SampleState::fillCombo()
{
    if (!combo) return;
    const std::string chosen = combo->text();
    combo->clear();
    if (ComPtr<ILayerGroup> group = layers())
        for (int32_t i = 0; i < group->count(); ++i)
            if (ComPtr<IMapLayer> layer = group->layer(i)) combo->add(layer->name());
    const int32_t again = combo->find(-1, chosen);
    combo->select(again >= 0 && !chosen.empty() ? again : (combo->count() > 0 ? 0 : -1));
}

void SampleState::updatePanel()
{
    if (!panel) return;
    QStringList lines;
    if (ComPtr<ILayerGroup> group = layers())
        for (int32_t i = 0; i < group->count(); ++i)
            if (ComPtr<IMapLayer> layer = group->layer(i))
                lines << QString::fromStdString(layer->name()) + (layer->visible() ? QString() : QStringLiteral(" (hidden)"));
    panel->showLayers(lines, lastAction);
}
