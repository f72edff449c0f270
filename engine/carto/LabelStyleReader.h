#pragma once
// Each label's own style from fields of the layer's data (a mapnote's font,
// size, colour and angle): read feature by feature and put on the layer's
// label symbol only where it changes; the symbol gets its own style back at
// the end.
#include <cstdint>
#include <string>

#include "engine/carto/ILabels.h"
#include "engine/carto/IPlacedLabels.h"
#include "engine/data/IFeature.h"

namespace kv::engine {

class LabelStyleReader {
public:
    // Names the class lacks are left to the symbol.
    LabelStyleReader(const LabelStyleFields& fields, IFields* classFields, ITextSymbol* symbol);
    ~LabelStyleReader();
    LabelStyleReader(const LabelStyleReader&) = delete;
    LabelStyleReader& operator=(const LabelStyleReader&) = delete;

    bool any() const { return angle_ >= 0 || font_ >= 0 || size_ >= 0 || color_ >= 0; }
    // The fields read, for a sub-field list: "[a],[b]," ("" with none).
    std::string subFields() const { return subFields_; }
    // Puts f's style on the symbol; the label's own turn (degrees) comes back.
    double apply(IFeature* f);
    // The style now on the symbol, for a label kept to draw later.
    KeptLabelStyle kept() const;
    // Puts a kept style on the symbol.
    void apply(const KeptLabelStyle& style);

private:
    void put(const TextFont& font, uint32_t color);

    ITextSymbol* symbol_;
    int32_t angle_ = -1, font_ = -1, size_ = -1, color_ = -1;
    std::string subFields_;
    TextFont base_;
    uint32_t baseColor_ = 0;
    TextFont current_;
    uint32_t currentColor_ = 0;
};

}  // namespace kv::engine
