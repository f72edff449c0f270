/*
 * Holds what the surrounds have in common and turns the followed frame's scale and the size factor
 * into page measures. Saving and loading handle the shared settings here and pass the rest to
 * saveSurround() and loadSurround() of the derived class. The frame itself is not written, only
 * its map id, so frame_ has to be set again through setMapFrame() after a load.
 */
#pragma once
// The shared part of the map surrounds (legend, north arrow, scale bar,
// scale text): the frame element they follow, its map id and the size
// factor against A4.
#include "engine/carto/IMap.h"
#include "engine/elements/BoxElement.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/FrameScale.h"

namespace kv::engine {

template <const CLSID& Clsid, class... Ifaces>
class SurroundElement : public BoxElement<Clsid, IMapSurround, IMapFrameBinding, Ifaces...> {
public:
    kv::com::ComPtr<IMapElement> mapFrame() override { return frame_; }
    void setMapFrame(IMapElement* frame) override
    {
        // An element that is not a map frame is not kept; frame_ becomes null instead.
        frame_ = kv::com::query<IMapFrameElement>(frame) ? kv::com::ComPtr<IMapElement>(frame) : nullptr;
        // The id is taken over only from a frame that offers a binding; otherwise the earlier one
        // stays.
        if (auto binding = frame_.template query<IMapFrameBinding>()) mapId_ = binding->mapId();
        this->dirty_ = true;
    }
    double sizeFactor() override { return sizeFactor_; }
    void setSizeFactor(double factor) override
    {
        if (!(factor > 0) || !std::isfinite(factor))
            throw kv::com::ComError(E_INVALIDARG, IMapSurround::iid, "The size factor must be a positive number.");
        sizeFactor_ = factor;
        this->dirty_ = true;
    }
    int32_t mapId() override { return mapId_; }
    void setMapId(int32_t id) override
    {
        mapId_ = id;
        this->dirty_ = true;
    }

protected:
    kv::com::ComPtr<IMap> frameMap()
    {
        auto f = frame_.template query<IMapFrameElement>();
        return f ? kv::com::query<IMap>(f->map().get()) : nullptr;
    }
    // 0 stands for no frame, which the derived classes test before dividing by it.
    double groundMetresPerPageUnit() { return frame_ ? GroundMetresPerPageUnit(frame_.get()) : 0; }
    // Page units (millimetres) of a type size in points at the size factor.
    double pointsToPage(double points) const { return points * sizeFactor_ * 25.4 / 72.0; }

    void saveOwn(pugi::xml_node e) override
    {
        e.append_attribute("mapId") = mapId_;
        cartoxml::writeDouble(e, "sizeFactor", sizeFactor_);
        saveSurround(e);
    }
    void loadOwn(pugi::xml_node e) override
    {
        const double factor = cartoxml::readDouble(e, "sizeFactor", 1.0);
        if (!(factor > 0) || !std::isfinite(factor) || factor > 1000) cartoxml::fail("An element's size factor is out of range.");
        const int32_t id = cartoxml::readInt(e, "mapId", 0);
        // Runs before the two assignments below, so loadSurround() still sees the old size factor
        // and map id.
        loadSurround(e);
        sizeFactor_ = factor;
        mapId_ = id;
    }
    virtual void saveSurround(pugi::xml_node e) = 0;
    virtual void loadSurround(pugi::xml_node e) = 0;

    kv::com::ComPtr<IMapElement> frame_;
    int32_t mapId_ = 0;
    double sizeFactor_ = 1.0;
};

}  // namespace kv::engine
