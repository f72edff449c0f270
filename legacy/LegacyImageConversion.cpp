#include "legacy/LegacyImageConversion.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/RasterHistogram.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

double truncated(double v)
{
    if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? 2147483647.0 : -2147483648.0;  // also NaN
    return std::trunc(v);
}

// The histogram stretch of one channel: the band's cells spread evenly over
// the colours. A band that cannot be read keeps the range stretch.
void histogramStretch(IRasterStretchCurve* curves, int32_t channel, const QString& path, int32_t band,
                      QStringList& notes)
{
    if (path.isEmpty()) {
        notes << QStringLiteral("its histogram stretch (no raster to read it from; stretched from minimum to maximum)");
        return;
    }
    try {
        double minimum = 0, maximum = 0;
        const auto bins = kv::engine::rasterBandHistogram(path.toStdString(), band, &minimum, &maximum);
        const auto curve = kv::engine::equalisingCurve(bins, minimum);
        if (curve.empty())
            notes << QStringLiteral("the histogram stretch of band %1 (its range %2 to %3 gives no histogram; stretched from minimum to maximum)")
                         .arg(band)
                         .arg(minimum)
                         .arg(maximum);
        else
            curves->setCurve(channel, curve);
    } catch (const kv::com::ComError& e) {
        notes << QStringLiteral("the histogram stretch of band %1 (%2)").arg(band).arg(QString::fromStdString(e.text()));
    }
}

// The break points of point list `list`; a list number outside the seven
// lists gives no break points (said in notes).
void breakPointStretch(IRasterStretchCurve* curves, int32_t channel, const LegacyImageRenderer& r, int32_t list,
                       QStringList& notes)
{
    if (list < 0 || list > 6) {
        notes << QStringLiteral("its break-point stretch of list %1, which is none of the seven lists").arg(list);
        return;
    }
    const auto points = legacyBreakPoints(r.pointLists[list]);
    if (!points.empty()) curves->setCurve(channel, points);
}

// The old records count bands from 0, this program from 1; a damaged index
// keeps the renderer's own band for that channel. An index past the raster's
// `bandCount` bands (0: not known) draws its first band instead, so that the
// rest of the renderer is kept.
void setOldBand(IRasterRenderer* renderer, int32_t channel, const QString& which, int32_t index, int32_t bandCount,
                QStringList& notes)
{
    if (index < 0 || index == 0x7FFFFFFF) {
        notes << QStringLiteral("its %1 %2, which names no band").arg(which).arg(index);
    } else if (bandCount > 0 && index >= bandCount) {
        notes << QStringLiteral("its %1 %2, which the raster of %3 band(s) lacks (drawn from band 1)")
                     .arg(which)
                     .arg(index)
                     .arg(bandCount);
        renderer->setBand(channel, 1);
    } else {
        renderer->setBand(channel, index + 1);
    }
}

// A standard-deviation window: the band's mean +- factor deviations, kept
// within the band's minimum and maximum (this program's renderers clamp it
// so, around the middle of the clamped window). A factor that gives no window
// draws two deviations, said in notes.
double deviations(double factor, QStringList& notes)
{
    if (std::isfinite(factor) && factor > 0) return factor;
    notes << QStringLiteral("its standard-deviation factor %1 (drawn with 2)").arg(factor);
    return 2.0;
}

// The old renderers took the low 16 bits of their flags.
int32_t oldFlag(int32_t stored) { return int32_t(int16_t(stored & 0xFFFF)); }

// A symbol record in words, every stored value with its name.
QString lineText(const LegacyLineSymbol& l)
{
    return QStringLiteral("style %1, width %2, colour %3, values %4 %5 %6, flag %7, name \"%8\"")
        .arg(l.a)
        .arg(l.width)
        .arg(l.b)
        .arg(l.c)
        .arg(l.d)
        .arg(l.e)
        .arg(l.flag)
        .arg(l.name);
}

QString fillText(const LegacyFillSymbol& f, bool withColour)
{
    QString text = QStringLiteral("style %1").arg(f.a);
    if (withColour) text += QStringLiteral(", colour %1").arg(f.b);
    return text + QStringLiteral(", value %1, flags %2 %3, name \"%4\", outline %5")
                      .arg(f.c)
                      .arg(f.flag1)
                      .arg(f.flag2)
                      .arg(f.name, lineText(f.outline));
}

bool isEmptyFill(const LegacyFillSymbol& f, bool withColour)
{
    const LegacyLineSymbol& l = f.outline;
    return f.a == 0 && (!withColour || f.b == 0) && f.c == 0 && f.flag1 == 0 && f.flag2 == 0 && f.name.isEmpty() && l.a == 0 &&
           l.width == 0 && l.b == 0 && l.c == 0 && l.d == 0 && l.e == 0 && l.flag == 0 && l.name.isEmpty();
}

// The settings of a record that this program's raster renderers have no
// place for, named with their stored values. A flag or integer of 0, an empty
// text or symbol and the colour that records older than the colour's field
// stand for are what a record without them means, and are not named.
void nameLeftOut(const LegacyImageRenderer& r, QStringList& notes)
{
    QStringList rest;
    const auto flag = [&rest](const QString& name, int32_t stored) {
        if (oldFlag(stored) != 0) rest << QStringLiteral("%1 %2").arg(name).arg(stored);
    };
    const auto value = [&rest](const QString& name, int32_t stored) {
        if (stored != 0) rest << QStringLiteral("%1 %2").arg(name).arg(stored);
    };
    const auto text = [&rest](const QString& name, const QString& stored) {
        if (!stored.isEmpty()) rest << QStringLiteral("%1 \"%2\"").arg(name, stored);
    };
    // This program's colours are red, green and blue only.
    const auto colour = [&rest](const QString& name, uint32_t stored) {
        if ((stored >> 24) != 0) rest << QStringLiteral("%1 %2 (its high byte has no place)").arg(name).arg(stored);
    };
    const bool values = r.code == kLegacyImageValues;
    // Unique values take the common text and flag for the values without a
    // class, and the fill's colour while the flag is set.
    if (!values) {
        text(QStringLiteral("common text"), r.commonText);
        value(QStringLiteral("common integer"), r.commonInteger);
    }
    const bool fillColourCarried = values && (r.commonInteger & 0xFFFF) != 0;
    if (!isEmptyFill(r.fill, !fillColourCarried))
        rest << QStringLiteral("fill symbol (%1)").arg(fillText(r.fill, !fillColourCarried));
    static const char* const kChannels[3] = {"red", "green", "blue"};
    if (r.code == kLegacyImageRGB) {
        for (int c = 0; c < 3; ++c) flag(QStringLiteral("%1 channel flag").arg(QLatin1String(kChannels[c])), r.channelFlags[c]);
        flag(QStringLiteral("display flag"), r.displayFlag);
        for (int c = 0; c < 3; ++c) text(QStringLiteral("%1 channel text").arg(QLatin1String(kChannels[c])), r.channelTexts[c]);
        colour(QStringLiteral("background colour"), uint32_t(r.valueC));
    } else if (r.code == kLegacyImageStretched) {
        flag(QStringLiteral("display flag"), r.displayFlag);
        static const char* const kOrdinals[3] = {"first", "second", "third"};
        for (int t = 0; t < 3; ++t) text(QStringLiteral("%1 text").arg(QLatin1String(kOrdinals[t])), r.texts[t]);
        // A list ramp steps from colour to colour; this program's ramps
        // blend. A single colour is the same either way.
        if (r.rampKind == 0 && r.colours.size() >= 2) rest << QStringLiteral("colour list (drawn as a gradient)");
        if (!std::isfinite(r.stretchedValue)) rest << QStringLiteral("background value %1").arg(r.stretchedValue);
        colour(QStringLiteral("background colour"), uint32_t(r.valueC));
        for (size_t i = 0; i < r.colours.size(); ++i) colour(QStringLiteral("ramp colour %1").arg(i + 1), r.colours[i]);
    } else {
        // Option A and value C are the background of the RGB and stretched
        // records only.
        value(QStringLiteral("option A"), r.optionA);
        value(QStringLiteral("value C"), r.valueC);
        for (const LegacyImageClass& c : r.classes) colour(QStringLiteral("colour of \"%1\"").arg(c.label), c.colour);
    }
    if (r.code == kLegacyImageClassified && !r.classes.empty()) {
        // Classes run on from the class below them by upper bound, the lowest
        // from the first class's lower bound; a lower bound of its own has
        // no place.
        std::vector<const LegacyImageClass*> byUpper;
        // A class without a finite upper bound is named whole.
        for (const LegacyImageClass& c : r.classes)
            if (std::isfinite(c.upper)) byUpper.push_back(&c);
        std::stable_sort(byUpper.begin(), byUpper.end(),
                         [](const LegacyImageClass* a, const LegacyImageClass* b) { return a->upper < b->upper; });
        for (size_t i = 0; i < byUpper.size(); ++i) {
            const LegacyImageClass& c = *byUpper[i];
            if (&c == &r.classes.front()) continue;
            const double below = i == 0 ? r.classes.front().lower : byUpper[i - 1]->upper;
            if (!(c.lower == below)) rest << QStringLiteral("lower bound %1 of the class \"%2\"").arg(c.lower).arg(c.label);
        }
    }
    if (r.colourValue != kLegacyImageColourBefore3002) rest << QStringLiteral("colour %1").arg(r.colourValue);
    if (!rest.isEmpty())
        notes << QStringLiteral("its image renderer's %1 have no counterpart in the raster renderers of this program")
                     .arg(rest.join(QStringLiteral(", ")));
}

ComPtr<IRasterRenderer> rgb(const LegacyImageRenderer& r, QStringList& notes, const QString& path, int32_t bandCount)
{
    auto renderer = kv::com::createInstance<IRasterRenderer>(kv::engine::CLSID_RasterRGBRenderer);
    static const char* const kWhich[3] = {"red band index", "green band index", "blue band index"};
    for (int32_t c = 0; c < 3; ++c)
        setOldBand(renderer.get(), c, QLatin1String(kWhich[c]), r.bands[c], bandCount, notes);
    auto rgb = renderer.query<IRasterRGBRenderer>();
    // Cells whose three values are all the background value drawn in the
    // background colour, while option A turns the background on.
    rgb->setBackgroundOn(oldFlag(r.optionA) != 0);
    rgb->setBackgroundValue(uint32_t(r.rgbValue));
    rgb->setBackgroundColor(uint32_t(r.valueC));
    nameLeftOut(r, notes);
    switch (r.stretchKind) {
    case kLegacyNoStretch:
        // The cells' own values, unstretched.
        for (int32_t c = 0; c < 3; ++c) rgb->setStretchRange(c, 0, 255);
        break;
    case kLegacyStdDevStretch: rgb->setStandardDeviations(deviations(r.stretchFactor, notes)); break;
    case kLegacyHistogramStretch:
        if (path.isEmpty()) {
            histogramStretch(nullptr, 0, path, 0, notes);
            break;
        }
        for (int32_t c = 0; c < 3; ++c)
            histogramStretch(renderer.query<IRasterStretchCurve>().get(), c, path, renderer->band(c), notes);
        break;
    case kLegacyBreakPointStretch:
        // Channel c takes point list c.
        for (int32_t c = 0; c < 3; ++c) breakPointStretch(renderer.query<IRasterStretchCurve>().get(), c, r, c, notes);
        break;
    default: break;  // minimum to maximum, this renderer's own
    }
    return renderer;
}

ComPtr<IRasterRenderer> stretched(const LegacyImageRenderer& r, QStringList& notes, const QString& path,
                                  int32_t bandCount)
{
    auto renderer = kv::com::createInstance<IRasterRenderer>(kv::engine::CLSID_RasterStretchRenderer);
    setOldBand(renderer.get(), 0, QStringLiteral("band index"), r.band, bandCount, notes);
    auto stretch = renderer.query<IRasterStretchRenderer>();
    // Cells of the background value drawn in the background colour, while
    // option A turns the background on.
    stretch->setBackgroundOn(oldFlag(r.optionA) != 0);
    if (std::isfinite(r.stretchedValue)) stretch->setBackgroundValue(r.stretchedValue);
    stretch->setBackgroundColor(uint32_t(r.valueC));
    nameLeftOut(r, notes);
    // A gradient of K colours: the first starts it, the last ends it, the
    // others are evenly spaced between; one colour is only the start. A list
    // of one colour is that colour throughout. No colours at all keep this
    // renderer's own ramp, said in notes.
    const std::vector<uint32_t>& k = r.colours;
    if (k.empty()) {
        notes << QStringLiteral("its empty colour ramp (drawn from black to white)");
    } else if (k.size() == 1) {
        stretch->setFromColor(k[0]);
        if (r.rampKind == 0) stretch->setToColor(k[0]);
    } else if (k.size() == 2) {
        stretch->setFromColor(k[0]);
        stretch->setToColor(k[1]);
    } else if (k.size() > 2) {
        stretch->setRampColors(k);
    }
    switch (r.stretchKind) {
    case kLegacyNoStretch:
        // The cells' own values, unstretched, as for the RGB renderer.
        renderer.query<IRasterStretchCurve>()->setCurve(0, {{0, 0}, {255, 255}});
        break;
    case kLegacyStdDevStretch: stretch->setStandardDeviations(deviations(r.stretchFactor, notes)); break;
    case kLegacyMinMaxStretch:
        // The record's own minimum and maximum, not the band's.
        if (std::isfinite(r.minimum) && std::isfinite(r.maximum) && r.maximum > r.minimum)
            renderer.query<IRasterStretchCurve>()->setCurve(0, {{r.minimum, 0}, {r.maximum, 255}});
        else
            notes << QStringLiteral("its stretch from %1 to %2 (stretched from the band's minimum to maximum)")
                         .arg(r.minimum)
                         .arg(r.maximum);
        break;
    case kLegacyHistogramStretch:
        histogramStretch(renderer.query<IRasterStretchCurve>().get(), 0, path, renderer->band(0), notes);
        break;
    case kLegacyBreakPointStretch:
        // The list numbered by the band index.
        breakPointStretch(renderer.query<IRasterStretchCurve>().get(), 0, r, r.band, notes);
        break;
    default: break;
    }
    return renderer;
}

}  // namespace

std::vector<RasterCurvePoint> legacyBreakPoints(const std::vector<LegacyPoint>& points)
{
    std::vector<RasterCurvePoint> curve;
    for (const LegacyPoint& p : points) curve.push_back({truncated(p.x), truncated(p.y)});
    return curve;
}

ComPtr<IRasterRenderer> makeLegacyImageRenderer(const LegacyImageRenderer& r, QStringList& notes, const QString& rasterPath,
                                                int32_t bandCount)
{
    switch (r.code) {
    case kLegacyImageRGB: return rgb(r, notes, rasterPath, bandCount);
    case kLegacyImageStretched: return stretched(r, notes, rasterPath, bandCount);
    case kLegacyImageClassified: {
        nameLeftOut(r, notes);
        auto renderer = kv::com::createInstance<IRasterClassifyRenderer>(kv::engine::CLSID_RasterClassifyRenderer);
        // The first class's lower bound is where the classes begin: cells
        // below it were in no class and not drawn.
        if (!r.classes.empty()) {
            if (std::isnan(r.classes.front().lower))
                notes << QStringLiteral("the lower bound of its class \"%1\", which is no number (the classes open below)")
                             .arg(r.classes.front().label);
            else
                renderer->setLowestBreak(r.classes.front().lower);
        }
        std::map<double, QString> byUpper;  // the first class of each upper bound
        for (const LegacyImageClass& c : r.classes) {
            if (!std::isfinite(c.upper)) {
                notes << QStringLiteral("its class \"%1\" (its upper bound %2 is no finite number)").arg(c.label).arg(c.upper);
                continue;
            }
            // A cell takes the first class its value does not exceed: a
            // second class of the same upper bound is never drawn.
            if (const auto same = byUpper.find(c.upper); same != byUpper.end()) {
                notes << QStringLiteral("its class \"%1\" (its upper bound %2 is that of the class \"%3\"; never drawn)")
                             .arg(c.label)
                             .arg(c.upper)
                             .arg(same->second);
                continue;
            }
            byUpper.emplace(c.upper, c.label);
            renderer->addClass(c.upper, c.colour);
            // The classes are kept in the order of their bounds: the label
            // goes to the class of this bound, found by halving.
            int32_t low = 0, high = renderer->classCount() - 1;
            while (low < high) {
                const int32_t mid = low + (high - low) / 2;
                if (renderer->classBreak(mid) < c.upper)
                    low = mid + 1;
                else
                    high = mid;
            }
            renderer->setClassLabel(low, c.label.toStdString());
        }
        return renderer.query<IRasterRenderer>();
    }
    default: {
        nameLeftOut(r, notes);
        // A colour table gives the colour of each cell value from 0 on.
        auto renderer = kv::com::createInstance<IRasterValueRenderer>(kv::engine::CLSID_RasterValueRenderer);
        for (size_t i = 0; i < r.classes.size(); ++i) {
            const double value = r.code == kLegacyImageColorTable ? double(i) : r.classes[i].value;
            if (!std::isfinite(value)) {
                notes << QStringLiteral("its value \"%1\" (no number)").arg(r.classes[i].label);
                continue;
            }
            renderer->addValue(value, r.classes[i].colour);
            for (int32_t v = renderer->valueCount() - 1; v >= 0; --v)
                if (renderer->value(v) == value) {
                    renderer->setValueLabel(v, r.classes[i].label.toStdString());
                    break;
                }
        }
        if (r.code == kLegacyImageValues) {
            // The values without a class: drawn in the fill's colour when the
            // common flag is set, and named by the common text.
            if ((r.commonInteger & 0xFFFF) != 0) renderer->setDefaultColor(uint32_t(r.fill.b));
            renderer->setDefaultLabel(r.commonText.toStdString());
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
    const LegacyImageLayer& image = *node.image;
    if (image.renderer) {
        QStringList notes;
        const int32_t bands = layer->bandCount();
        const QString opened = bands > 0 ? QString::fromStdString(layer->path()) : QString();
        if (auto renderer = makeLegacyImageRenderer(*image.renderer, notes, opened, bands)) try {
                layer->setRenderer(renderer.get());
            } catch (const kv::com::ComError& e) {
                notes << QStringLiteral("its image renderer (%1; drawn with the layer's own renderer)")
                             .arg(QString::fromStdString(kv::com::errorText(e)));
            }
        for (const QString& note : notes) leftOut << QStringLiteral("The layer \"%1\": %2").arg(name, note);
    } else {
        leftOut << QStringLiteral("The layer \"%1\": its image renderer of kind %2 (drawn with the layer's own renderer)")
                       .arg(name)
                       .arg(image.rendererCode);
    }
    // Records without the three values hold none: zeros stand for them.
    if (image.values[0] != 0 || image.values[1] != 0 || image.values[2] != 0)
        leftOut << QStringLiteral("The layer \"%1\": its image layer values %2, %3, %4 have no counterpart in the raster "
                                  "layers of this program")
                       .arg(name)
                       .arg(image.values[0])
                       .arg(image.values[1])
                       .arg(image.values[2]);
    return layer.query<IMapLayer>();
}

}  // namespace kv::legacy
