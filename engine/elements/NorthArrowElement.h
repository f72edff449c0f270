#pragma once
// A north arrow: an arrow pointing up the page with an "N" above it, centred
// in its box; its size (IMarkerSize, points) is the height of arrow and
// letter, shrunk to the box when the box is smaller.
#include "engine/elements/SurroundElement.h"

namespace kv::engine {

class NorthArrowElement : public SurroundElement<CLSID_NorthArrowElement, INorthArrowElement, IMarkerSize> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    double size() override { return size_; }
    void setSize(double points) override;

protected:
    void saveSurround(pugi::xml_node e) override;
    void loadSurround(pugi::xml_node e) override;

private:
    double size_ = 72;
};

}  // namespace kv::engine
