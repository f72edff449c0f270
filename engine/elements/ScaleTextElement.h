#pragma once
// The scale of its map frame as text, "1:25,000", centred in its box.
#include "engine/elements/SurroundElement.h"

namespace kv::engine {

class ScaleTextElement : public SurroundElement<CLSID_ScaleTextElement, IScaleTextElement> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    double scaleDenominator() override;
    std::string text() override;

protected:
    void saveSurround(pugi::xml_node) override {}
    void loadSurround(pugi::xml_node) override {}
};

}  // namespace kv::engine
