/*
 * Implements the state and behaviour common to layer classes, which derive from the template and
 * add their own drawing and data. Setters validate and store, drawsOn decides from that state
 * whether to draw, and saveCommon and loadCommon carry it through XML. Errors have two sources:
 * the layer's own error text, and a mutex-guarded record that a layer shares with its draw copies,
 * so a failure on a drawing thread shows up in the layer it was copied from.
 */
#pragma once
// The properties every layer shares: name, title, visibility, scale range,
// description, transparency, changed flag, display filter, error state, and
// their XML.
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "engine/carto/CartoXml.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IMapLayer.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/NumberChars.h"
#include "platform/com/Persist.h"

namespace kv::engine {

// Clsid is the class id that GetClassID reports for the concrete layer; Ifaces are the further
// interfaces that layer offers. A derived class that keeps more than the common state writes and
// reads it beside saveCommon and loadCommon.
template <const CLSID& Clsid, class... Ifaces>
class LayerBase : public kv::com::ComObject<IMapLayer, Ifaces..., ILegendItem, ILayerStatus, ILayerDescription,
                                            ILayerTransparency, IPersist, IPersistXML> {
public:
    std::string name() override { return name_; }
    void setName(const std::string& n) override { name_ = n; }
    bool changed() override { return changed_; }
    void setChanged(bool c) override { changed_ = c; }
    // An empty title falls back to the name, here and in the legend label; saveCommon stores the
    // raw title, so the fallback is not frozen into a document.
    std::string title() override { return title_.empty() ? name_ : title_; }
    void setTitle(const std::string& t) override
    {
        title_ = t;
        changed_ = true;
    }
    bool visible() override { return visible_; }
    void setVisible(bool v) override
    {
        visible_ = v;
        changed_ = true;
    }
    double maximumScale() override { return maxScale_; }
    void setMaximumScale(double d) override { maxScale_ = checkedScale(d); }
    double minimumScale() override { return minScale_; }
    void setMinimumScale(double d) override { minScale_ = checkedScale(d); }
    kv::com::ComPtr<IUnknown> displayFilter() override { return filter_; }
    void setDisplayFilter(IUnknown* f) override { filter_ = f; }
    std::string description() override { return description_; }
    void setDescription(const std::string& text) override
    {
        description_ = text;
        changed_ = true;
    }
    int32_t transparency() override { return transparency_; }
    void setTransparency(int32_t percent) override
    {
        transparency_ = checkedTransparency(percent);
        changed_ = true;
    }

    // ILegendItem: the title is the label; a layer's swatch is its symbol.
    std::string label() override { return title(); }
    bool drawSwatch(QPainter* painter, const QRect& rect) override
    {
        if (!painter || rect.isEmpty()) return false;
        painter->save();
        // Intersecting keeps a clip already set on the painter, so the swatch cannot spill outside
        // the area its caller allowed.
        painter->setClipRect(rect, Qt::IntersectClip);
        const bool drawn = paintSwatch(*painter, QRectF(rect).adjusted(1, 1, -1, -1));
        painter->restore();
        return drawn;
    }
    bool hitTest(int32_t kind, const QRect& rect, const QPoint& point, int32_t button) override
    {
        if (kind != kLegendClickDown || button != 1 || !rect.contains(point)) return false;
        // Only the strip at the row's left edge toggles. With rect.left() at 10, a click counts
        // from x = 10 up to, but not including, 10 + kLegendToggleBox.
        if (point.x() >= rect.left() + kLegendToggleBox) return false;
        setVisible(!visible_);
        return true;
    }
    bool doubleClick() override { return false; }
    int32_t rowCount() override { return 1; }

    // A layer is valid only when both error sources are empty; errorText prefers the layer's own
    // text over the shared one.
    bool valid() override { return error_.empty() && drawFailure().empty(); }
    std::string errorText() override { return error_.empty() ? drawFailure() : error_; }
    std::string errorDetails() override { return errorDetails_; }
    std::string dataSource() override { return {}; }

    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = Clsid;
        return S_OK;
    }
    // S_FALSE is the COM answer for "not changed", so a test with SUCCEEDED would not tell the two
    // apart.
    HRESULT IsDirty() override { return changed_ ? S_OK : S_FALSE; }

protected:
    // The swatch inside r (already clipped); false when there is none.
    virtual bool paintSwatch(QPainter&, const QRectF&) { return false; }
    // Whether the layer draws on this display now.
    bool drawsOn(IDisplay* display)
    {
        if (!visible_ || !display || !display->painter()) return false;
        // The limits are scale denominators while the display gives a ratio, hence the inverse: a
        // ratio of 0.0001 is compared as 10000. A ratio of 0 or less, or NaN, means no drawing and
        // is ruled out before the division.
        const double ratio = display->transformation()->scaleRatio();
        return ratio > 0 && scaleInRange(minScale_, maxScale_, 1.0 / ratio);
    }
    // Name, title, visibility and scale range from a layer of the same kind (draw copies).
    void takeCommon(const LayerBase& from)
    {
        // The display filter, the changed flag and the layer's own error text are not taken over;
        // a copy that needs them must get them elsewhere.
        name_ = from.name_;
        title_ = from.title_;
        visible_ = from.visible_;
        minScale_ = from.minScale_;
        maxScale_ = from.maxScale_;
        description_ = from.description_;
        transparency_ = from.transparency_;
        // Copies the pointer, not the text, so both layers use one record from here on. The mutex
        // does not guard the pointer itself, so this has to happen before the copy starts drawing
        // on another thread.
        drawFailure_ = from.drawFailure_;
    }
    // A drawing failed: the layer tells why it is blank (a draw copy tells
    // the layer it copies, from its thread).
    void drawFailed(const std::string& why)
    {
        // error_ belongs to this object alone and is set without the lock; only the shared text
        // needs it.
        error_ = why;
        std::lock_guard lock(drawFailure_->mutex);
        drawFailure_->text = why;
    }
    static double checkedScale(double d)
    {
        // Infinity is no limit a document can hold: 0 is "none".
        if (!(d >= 0) || !std::isfinite(d))
            throw kv::com::ComError(E_INVALIDARG, IMapLayer::iid,
                                    "A scale limit must be 0 (none) or a positive number, not " + kv::com::doubleToChars(d) + ".");
        return d;
    }
    static int32_t checkedTransparency(int32_t percent)
    {
        if (percent < 0 || percent > 100)
            throw kv::com::ComError(E_INVALIDARG, ILayerTransparency::iid,
                                    "A layer's transparency is 0 to 100 percent, not " + std::to_string(percent) + ".");
        return percent;
    }
    void saveCommon(pugi::xml_node e)
    {
        e.append_attribute("version") = "1.0.0.0";
        e.append_attribute("name") = name_.c_str();
        e.append_attribute("title") = title_.c_str();
        e.append_attribute("visible") = visible_;
        cartoxml::writeDouble(e, "minScale", minScale_);
        cartoxml::writeDouble(e, "maxScale", maxScale_);
        // Left out at 0, which is the value loadCommon assumes when the attribute is missing.
        if (transparency_ != 0) e.append_attribute("transparency") = transparency_;
        // An element keeps the lines of the text as they are (an attribute would not).
        if (!description_.empty()) e.append_child("Description").text() = description_.c_str();
    }
    void loadCommon(pugi::xml_node e)
    {
        // Values are read and range-checked into locals first, so a refused scale or transparency
        // leaves the layer's members untouched.
        const bool visible = cartoxml::readBool(e, "visible", true);
        const double mn = cartoxml::readDouble(e, "minScale", 0), mx = cartoxml::readDouble(e, "maxScale", 0);
        if (mn < 0 || mx < 0) cartoxml::fail("<" + std::string(e.name()) + ">: scale limits must not be negative.");
        const int32_t transparency = cartoxml::readInt(e, "transparency", 0);
        if (transparency < 0 || transparency > 100)
            cartoxml::fail("<" + std::string(e.name()) + ">: the transparency must be 0 to 100 percent.");
        name_ = cartoxml::readText(e, "name");
        title_ = cartoxml::readText(e, "title");
        visible_ = visible;
        minScale_ = mn;
        maxScale_ = mx;
        transparency_ = transparency;
        description_ = e.child("Description").text().as_string();
    }

    std::string name_;
    std::string title_;
    bool visible_ = true;
    bool changed_ = false;
    double minScale_ = 0;
    double maxScale_ = 0;
    std::string description_;
    int32_t transparency_ = 0;
    void setError(const kv::com::ComError& e)
    {
        error_ = e.text();
        errorDetails_ = e.details();
    }
    void clearError()
    {
        error_.clear();
        errorDetails_.clear();
        // Also empties the record shared with draw copies; otherwise an old drawing failure would
        // keep the layer invalid.
        std::lock_guard lock(drawFailure_->mutex);
        drawFailure_->text.clear();
    }

    kv::com::ComPtr<IUnknown> filter_;
    std::string error_;
    std::string errorDetails_;

private:
    // The text and the lock that guards it live together, so whichever layer lasts longest keeps
    // both alive.
    struct DrawFailure {
        std::mutex mutex;
        std::string text;
    };
    std::string drawFailure()
    {
        std::lock_guard lock(drawFailure_->mutex);
        return drawFailure_->text;
    }
    // Dereferenced without a check, so it must not become null; each layer starts with a record of
    // its own.
    std::shared_ptr<DrawFailure> drawFailure_ = std::make_shared<DrawFailure>();
};

}  // namespace kv::engine
