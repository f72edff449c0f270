/*
 * Reads image layer records from a stream strictly field by field, so each read must keep its
 * order and width, and a value with no use is still read to reach the next one. Both layer readers
 * take the renderer code first and pass it to the shared renderer reader, which reads the common
 * fields and then the part belonging to that code. The plain layer ends with three short values,
 * the plug-in layer with an identifier and a block of skipped data.
 */
#include "legacy/LegacyImageLayer.h"

#include <QUuid>
#include <cstring>

#include "legacy/LegacyStream.h"

namespace kv::legacy {

namespace {

void readPointLists(LegacyStream& in, LegacyImageRenderer& r)
{
    for (auto& list : r.pointLists) list = readLegacyPoints(in);
}

// The code decides the layout of each entry: classified adds two bounds, unique values one value,
// and a colour table nothing, its cell value being the entry's position.
void readImageClasses(LegacyStream& in, LegacyImageRenderer& r, int code)
{
    // A colour and a text at least, and the bounds or the value.
    const int minBytes = code == kLegacyImageClassified ? 4 + 1 + 16 : code == kLegacyImageValues ? 4 + 1 + 8 : 4 + 1;
    const int32_t n = in.count(minBytes);
    r.classes.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        LegacyImageClass c;
        c.colour = uint32_t(in.int32());
        c.label = in.text();
        if (code == kLegacyImageClassified) {
            c.lower = in.float64();
            c.upper = in.float64();
        } else if (code == kLegacyImageValues) {
            c.value = in.float64();
        }
        r.classes.push_back(std::move(c));
    }
}

}  // namespace

std::optional<LegacyImageRenderer> readLegacyImageRenderer(LegacyStream& in, int32_t code)
{
    // Returns before anything is read, so for such a code the stream still stands just past the
    // code.
    if (code < kLegacyImageRGB || code > kLegacyImageColorTable) return std::nullopt;
    LegacyImageRenderer r;
    r.code = code;
    in.int32();
    r.commonText = in.text();
    r.commonInteger = in.int32();
    r.fill = readLegacyFillSymbol(in);
    r.optionA = in.int32();
    r.optionB = in.int32();
    r.valueC = in.int32();
    // Older formats lack this field and keep the default, which the conversion takes as nothing to
    // report.
    if (in.format() >= 3002) r.colourValue = uint32_t(in.int32());
    switch (code) {
    case kLegacyImageRGB:
        for (int32_t& f : r.channelFlags) f = in.int32();
        for (int32_t& b : r.bands) b = in.int32();
        r.displayFlag = in.int32();
        for (QString& t : r.channelTexts) t = in.text();
        r.rgbValue = in.int32();
        r.stretchKind = in.int32();
        r.stretchFactor = in.float64();
        readPointLists(in, r);
        break;
    case kLegacyImageStretched: {
        r.displayFlag = in.int32();
        for (QString& t : r.texts) t = in.text();
        in.int32();
        r.stretchKind = in.int32();
        r.stretchFactor = in.float64();
        r.stretchedValue = in.float64();
        r.band = in.int32();
        r.minimum = in.float64();
        r.maximum = in.float64();
        // The colour count is stored before the ramp kind and the colours after it, so the count
        // is held across that read.
        const int32_t k = in.count(4);
        r.rampKind = in.int32();
        r.colours.reserve(size_t(k));
        for (int32_t i = 0; i < k; ++i) r.colours.push_back(uint32_t(in.int32()));
        readPointLists(in, r);
        break;
    }
    case kLegacyImageClassified:
        readImageClasses(in, r, code);
        // These three trailing fields are dropped, but the layer's own values follow them.
        in.int32();
        in.int32();
        in.text();
        break;
    case kLegacyImageValues:
        readImageClasses(in, r, code);
        in.text();
        break;
    default: readImageClasses(in, r, code); break;
    }
    return r;
}

LegacyImageLayer readLegacyImageLayer(LegacyStream& in)
{
    LegacyImageLayer layer;
    layer.rendererCode = in.int32();
    layer.renderer = readLegacyImageRenderer(in, layer.rendererCode);
    for (int16_t& v : layer.values) v = in.int16();
    return layer;
}

LegacyImageLayer readLegacyUserImageLayer(LegacyStream& in)
{
    LegacyImageLayer layer;
    layer.rendererCode = in.int32();
    // With other codes the identifier follows the code directly.
    if (layer.rendererCode == kLegacyImageRGB) layer.renderer = readLegacyImageRenderer(in, kLegacyImageRGB);
    layer.pluginId = readLegacyPluginId(in);
    return layer;
}

QString readLegacyPluginId(LegacyStream& in)
{
    const QByteArray id = in.rawBytes(16);
    // A GUID in its usual byte order: three little-endian fields, then 8 bytes.
    uint32_t d1;
    uint16_t d2, d3;
    std::memcpy(&d1, id.constData(), 4);
    std::memcpy(&d2, id.constData() + 4, 2);
    std::memcpy(&d3, id.constData() + 6, 2);
    const auto b = [&id](int i) { return uchar(id[i]); };
    // On a little-endian host, bytes 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF become
    // 33221100-5544-7766-8899-AABBCCDDEEFF.
    const QString text =
        QUuid(d1, d2, d3, b(8), b(9), b(10), b(11), b(12), b(13), b(14), b(15)).toString(QUuid::WithoutBraces).toUpper();
    // The inner call reads the length first, then that many bytes are passed over.
    in.rawBytes(in.count(1));
    return text;
}

}  // namespace kv::legacy
