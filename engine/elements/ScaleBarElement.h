#pragma once
// A scale bar: a round ground distance split into divisions, drawn at the
// scale of its map frame, with the distances above the bar and the unit's
// name after or under it, all inside its box, in one colour.
#include <vector>

#include <QFont>
#include <QRectF>
#include <QString>

#include "engine/elements/SurroundElement.h"

namespace kv::engine {

class ScaleBarElement : public SurroundElement<CLSID_ScaleBarElement, IScaleBarElement> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    int32_t style() override { return style_; }
    void setStyle(int32_t style) override;
    int32_t units() override { return units_; }
    void setUnits(int32_t units) override;
    int32_t divisions() override { return divisions_; }
    void setDivisions(int32_t count) override;
    double barDistance() override { return measure().distance; }
    int32_t shownUnits() override { return measure().units; }
    double barLength() override { return measure().length; }
    int32_t subdivisions() override { return subdivisions_; }
    void setSubdivisions(int32_t count) override;
    int32_t labelEvery() override { return labelEvery_; }
    void setLabelEvery(int32_t every) override;
    int32_t unitPlace() override { return unitPlace_; }
    void setUnitPlace(int32_t place) override;
    uint32_t color() override { return color_; }
    void setColor(uint32_t colorref) override;

    // A distance written above the bar and the device rectangle it takes.
    struct DistanceLabel {
        QString text;
        QRectF rect;
    };
    // The distances as draw() writes them on display: both ends, and the
    // divisions between at an even step that keeps every one clear of its
    // neighbours.
    std::vector<DistanceLabel> distanceLabels(IDisplay* display);

protected:
    void saveSurround(pugi::xml_node e) override;
    void loadSurround(pugi::xml_node e) override;

private:
    struct Measure {
        double distance = 0;  // in the shown units
        int32_t units = kScaleBarUnitsMetres;
        double length = 0;  // page units
    };
    // The round distance whose bar fits room (page units).
    Measure measureIn(double room);
    // The bar with its labels in the box.
    Measure measure();
    // The labels' type size in page units.
    double typeSize() const;
    // From the first distance's left edge to the unit name's end.
    double labelledWidth(const Measure& m) const;
    // Where the bar and its writing go on a display, in device pixels.
    struct Layout {
        Measure m;
        QFont font;
        double fontPx = 0;
        double part = 0;  // one division
        QRectF device, bar;
        std::vector<DistanceLabel> labels;
    };
    // False when there is nothing to draw.
    bool layOut(IDisplay* display, Layout& out);

    int32_t style_ = kScaleBarAlternating;
    int32_t units_ = kScaleBarUnitsAutomatic;
    int32_t divisions_ = 4;
    int32_t subdivisions_ = 0;
    int32_t labelEvery_ = 0;
    int32_t unitPlace_ = kScaleBarUnitAfterBar;
    uint32_t color_ = 0;
};

}  // namespace kv::engine
