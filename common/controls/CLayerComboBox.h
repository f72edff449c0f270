#pragma once
// A drop-down list of a map's layers, filtered by kind. Item i is always
// layers[i]: the box never sorts.
#include <QComboBox>

#include "common/layers/LayerFunctions.h"

class CLayerComboBox : public QComboBox {
public:
    // Filter bits.
    static constexpr int kPoint = 1;
    static constexpr int kLine = 2;
    static constexpr int kPolygon = 4;
    static constexpr int kRaster = 8;
    static constexpr int kEditable = 256;  // alone: the editable feature layers

    explicit CLayerComboBox(QWidget* parent = nullptr);

    // Keeps the map (any layer collection); does not refill.
    void SetMap(IUnknown* map);
    kv::com::ComPtr<IUnknown> map() const { return map_; }
    // Empties the box and lists the map's layers.
    void FillLayerCombo();
    int AddLayer(IMapLayer* layer);
    void RemoveLayer(IMapLayer* layer);
    // The index of the first entry of the layer, made current; -1 when absent.
    int SelectLayer(IMapLayer* layer);
    int FindLayer(IMapLayer* layer) const;
    kv::com::ComPtr<IMapLayer> GetLayerAt(int index) const;
    kv::com::ComPtr<IMapLayer> GetComboLayer() const;

    // Set by the owner before filling.
    int filter = 0;
    // 1: each layer by its name, which identifies its data and stays when
    // the user renames the layer; 0: by its title, the name the user gave it
    // and the map contents show.
    int useName = 1;
    kv::com::ComPtr<IMapLayer> excludedLayer;

private:
    QString textOf(IMapLayer* layer) const;

    LayerArray layers_;
    kv::com::ComPtr<IUnknown> map_;
};
