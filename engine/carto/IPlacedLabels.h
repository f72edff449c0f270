#pragma once
// A label placer that keeps what it placed, so that a picture drawn in parts
// draws every label once, where a drawing of the whole picture puts it, and
// never cut or twice at the parts' edges.
#include <cstdint>
#include <functional>
#include <string>

#include <QPointF>

#include "platform/com/ComPtr.h"

// A label's own text style where it has one (a note's font, size and
// colour); own false: the layer's label symbol as it is.
struct KeptLabelStyle {
    bool own = false;
    std::string font;
    double size = 0;
    uint32_t color = 0;
};

struct IPlacedLabels : IUnknown {
    static constexpr IID iid = kv::com::guid("{68D9A741-734C-42FF-B8E9-5336281C8BEC}");
    using Base = IUnknown;

    // True while labels are placed: a layer keeps each label it places here
    // and draws none. False while they are drawn: a layer draws what it kept.
    virtual bool placing() = 0;
    // Keeps a label of layer: its centre in the placing drawing's device
    // pixels, its turn in degrees, its text and its own style.
    virtual void keep(const void* layer, const QPointF& centre, double angle, const std::string& text,
                      const KeptLabelStyle& style) = 0;
    // Hands every label layer kept to draw, in the order kept, with the centre
    // in the present drawing's device pixels.
    virtual void replay(const void* layer, const std::function<void(const QPointF& centre, double angle, const std::string& text,
                                                                    const KeptLabelStyle& style)>& draw) = 0;
};
