#pragma once
// A north arrow: an arrow pointing up the page with an "N" above it, centred
// in its box; its size (IMarkerSize, points) is the height of arrow and
// letter, shrunk to the box when the box is smaller. A marker given to it
// (INorthArrowElement) is drawn instead, at the marker's own size and angle.
#include "engine/elements/SurroundElement.h"

namespace kv::engine {

class NorthArrowElement : public SurroundElement<CLSID_NorthArrowElement, INorthArrowElement, IMarkerSize> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    double size() override { return marker_ ? marker_->size() : size_; }
    void setSize(double points) override;

    kv::com::ComPtr<IMarkerSymbol> marker() override { return marker_; }
    void setMarker(IMarkerSymbol* marker) override;

protected:
    void saveSurround(pugi::xml_node e) override;
    void loadSurround(pugi::xml_node e) override;

private:
    double size_ = 72;
    kv::com::ComPtr<IMarkerSymbol> marker_;
};

}  // namespace kv::engine
