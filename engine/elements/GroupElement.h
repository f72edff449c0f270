/*
 * Declares an element whose box, drawing and hit tests come from one ordered list of member
 * elements, with no position or size stored here.
 */
#pragma once
// A group of elements that moves, scales and rotates as one.
#include <vector>

#include "engine/elements/ElementBase.h"
#include "engine/elements/ElementClassIds.h"

namespace kv::engine {

class GroupElement : public ElementBase<CLSID_GroupElement, IMapGroupElement, IElementDisplayScale> {
public:
    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* geometry) override;
    WKSEnvelope bounds() override;
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    void applyTransform(const QTransform& t) override;

    int32_t memberCount() override { return static_cast<int32_t>(members_.size()); }
    kv::com::ComPtr<IMapElement> member(int32_t index) override;
    void addMember(IMapElement* element) override;
    void deleteMember(int32_t index) override;

    // Handed on to every member.
    void setDisplayScale(double mapUnitsPerPixel, double pointsToPixels) override;

protected:
    // Refuses every symbol, since a group paints nothing itself beyond its members.
    bool acceptsSymbol(ISymbol*) override { return false; }
    bool hitShape(double x, double y, double tolerance) override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    // Drawn and saved from first to last, so later members paint over earlier ones; deleting one
    // lowers the index of those after it.
    std::vector<kv::com::ComPtr<IMapElement>> members_;
};

}  // namespace kv::engine
