#include "legacy/LegacyImageConversion.h"

#include <cmath>

#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

QString stretchWords(int32_t kind)
{
    return kind == kLegacyHistogramStretch ? QStringLiteral("histogram") : QStringLiteral("break-point");
}

// The old records count bands from 0, this program from 1; a damaged index
// keeps the renderer's own band for that channel.
void setOldBand(IRasterRenderer* renderer, int32_t channel, int32_t index, QStringList& notes)
{
    if (index >= 0 && index < 0x7FFFFFFF)
        renderer->setBand(channel, index + 1);
    else
        notes << QStringLiteral("its band index %1, which names no band").arg(index);
}

// A standard-deviation window: the band's mean +- factor deviations, kept
// within the band's minimum and maximum (this program's renderers clamp it
// so, around the middle of the clamped window).
double deviations(double factor) { return std::isfinite(factor) && factor > 0 ? factor : 2.0; }

ComPtr<IRasterRenderer> rgb(const LegacyImageRenderer& r, QStringList& notes)
{
    auto renderer = kv::com::createInstance<IRasterRenderer>(kv::engine::CLSID_RasterRGBRenderer);
    for (int32_t c = 0; c < 3; ++c) setOldBand(renderer.get(), c, r.bands[c], notes);
    auto rgb = renderer.query<IRasterRGBRenderer>();
    switch (r.stretchKind) {
    case kLegacyNoStretch:
        // The cells' own values, unstretched.
        for (int32_t c = 0; c < 3; ++c) rgb->setStretchRange(c, 0, 255);
        break;
    case kLegacyStdDevStretch: rgb->setStandardDeviations(deviations(r.stretchFactor)); break;
    case kLegacyHistogramStretch:
    case kLegacyBreakPointStretch:
        notes << QStringLiteral("its %1 stretch (stretched from each band's minimum to maximum)").arg(stretchWords(r.stretchKind));
        break;
    default: break;  // minimum to maximum, this renderer's own
    }
    return renderer;
}

ComPtr<IRasterRenderer> stretched(const LegacyImageRenderer& r, QStringList& notes)
{
    auto renderer = kv::com::createInstance<IRasterRenderer>(kv::engine::CLSID_RasterStretchRenderer);
    setOldBand(renderer.get(), 0, r.band, notes);
    auto stretch = renderer.query<IRasterStretchRenderer>();
    // A gradient of K colours: the first starts it, the last ends it, the
    // others are evenly spaced between; one colour is only the start; none
    // keeps this renderer's own ramp.
    const std::vector<uint32_t>& k = r.colours;
    if (k.size() == 1) {
        stretch->setFromColor(k[0]);
    } else if (k.size() == 2) {
        stretch->setFromColor(k[0]);
        stretch->setToColor(k[1]);
    } else if (k.size() > 2) {
        stretch->setRampColors(k);
    }
    switch (r.stretchKind) {
    case kLegacyStdDevStretch: stretch->setStandardDeviations(deviations(r.stretchFactor)); break;
    case kLegacyMinMaxStretch:
        notes << QStringLiteral("its stretch from %1 to %2 (stretched from the band's minimum to maximum)")
                     .arg(r.minimum)
                     .arg(r.maximum);
        break;
    case kLegacyHistogramStretch:
    case kLegacyBreakPointStretch:
        notes << QStringLiteral("its %1 stretch (stretched from the band's minimum to maximum)").arg(stretchWords(r.stretchKind));
        break;
    default: break;
    }
    return renderer;
}

}  // namespace

ComPtr<IRasterRenderer> makeLegacyImageRenderer(const LegacyImageRenderer& r, QStringList& notes)
{
    switch (r.code) {
    case kLegacyImageRGB: return rgb(r, notes);
    case kLegacyImageStretched: return stretched(r, notes);
    case kLegacyImageClassified: {
        auto renderer = kv::com::createInstance<IRasterClassifyRenderer>(kv::engine::CLSID_RasterClassifyRenderer);
        for (const LegacyImageClass& c : r.classes)
            if (std::isfinite(c.upper)) renderer->addClass(c.upper, c.colour);
        return renderer.query<IRasterRenderer>();
    }
    default: {
        // A colour table gives the colour of each cell value from 0 on.
        auto renderer = kv::com::createInstance<IRasterValueRenderer>(kv::engine::CLSID_RasterValueRenderer);
        for (size_t i = 0; i < r.classes.size(); ++i) {
            const double value = r.code == kLegacyImageColorTable ? double(i) : r.classes[i].value;
            if (std::isfinite(value)) renderer->addValue(value, r.classes[i].colour);
        }
        return renderer.query<IRasterRenderer>();
    }
    }
}

ComPtr<IMapLayer> makeLegacyImageLayer(const LegacyLayerNode& node, QStringList& leftOut)
{
    const QString& name = node.record.name;
    auto layer = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    layer.query<IMapLayer>()->setName(name.toStdString());
    try {
        layer->open(node.record.path.toStdString());
    } catch (const kv::com::ComError&) {
        leftOut << QStringLiteral("The data of the layer \"%1\" (%2) cannot be opened").arg(name, node.record.path);
    }
    if (node.image->renderer) {
        QStringList notes;
        if (auto renderer = makeLegacyImageRenderer(*node.image->renderer, notes)) try {
                layer->setRenderer(renderer.get());
            } catch (const kv::com::ComError& e) {
                notes << QString::fromUtf8(e.what());
            }
        for (const QString& note : notes) leftOut << QStringLiteral("The layer \"%1\": %2").arg(name, note);
    }
    return layer.query<IMapLayer>();
}

}  // namespace kv::legacy
