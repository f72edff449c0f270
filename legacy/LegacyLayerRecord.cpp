/*
 * Reads the part common to the layer records of an old project and translates its stored codes,
 * paths and percentages. readLegacyLayerRecord takes the fields in stored order and resolves the
 * path against the project folder on the way; the other functions depend on their arguments alone.
 */
#include "legacy/LegacyLayers.h"
#include "legacy/LegacyCoordSystem.h"
#include "legacy/LegacyStream.h"

namespace kv::legacy {

LegacyLayerKind legacyLayerKind(int32_t code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 31:
    case 32:
    case 33: return LegacyLayerKind::Feature;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 34: return LegacyLayerKind::Image;
    case 14:
    case 15:
    case 16:
    case 17: return LegacyLayerKind::Cad;
    case 19: return LegacyLayerKind::UserFeature;
    case 20: return LegacyLayerKind::UserRaster;
    case kLegacyGroupCode: return LegacyLayerKind::Group;
    default: return LegacyLayerKind::None;
    }
}

QString resolveLegacyPath(const QString& stored, const QString& projectFolder)
{
    if (!stored.startsWith(QLatin1Char('.'))) return stored;
    QString folder = projectFolder;
    QString rest = stored;
    if (rest.startsWith(QLatin1String(".\\"))) {
        rest.remove(0, 2);
    } else {
        // Each turn takes one folder off: "..\..\data\a.shp" against "/home/p/q/" goes through
        // "/home/p/" to "/home/" and ends as "/home/data/a.shp".
        while (rest.startsWith(QLatin1String("..\\"))) {
            rest.remove(0, 3);
            // One folder up: drop the trailing separator and the last name.
            folder.chop(1);
            const qsizetype cut = folder.lastIndexOf(QLatin1Char('/'));
            folder.truncate(cut >= 0 ? cut + 1 : 0);
            // At the root there is no folder left to drop, so further "..\" steps stay at "/".
            if (folder.isEmpty()) folder = QStringLiteral("/");
        }
    }
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder + rest;
}

std::optional<uint8_t> legacyTransparencyByte(int16_t percent)
{
    if (percent <= 0) return std::nullopt;
    // Adding 0.5 before the cast rounds to the nearest whole number: 20 gives 51. Only the low
    // byte is kept.
    return static_cast<uint8_t>(static_cast<int64_t>(percent * 2.55 + 0.5) & 0xFF);
}

int legacyCadSubLayer(int32_t code)
{
    switch (code) {
    case 14: return 1;
    case 15: return 2;
    case 16: return 3;
    default: return 0;
    }
}

LegacyLayerRecord readLegacyLayerRecord(LegacyStream& in, const LegacyReadContext& context)
{
    LegacyLayerRecord r;
    r.path = resolveLegacyPath(in.text(), context.projectFolder);
    r.name = in.text();
    r.visible = in.int32();
    r.typeCode = in.int32();
    r.value5 = in.int32();
    r.thirdText = in.text();
    r.maxRatio = in.float64();
    r.minRatio = in.float64();
    r.thirdRatio = in.float64();
    r.transparency = in.int16();
    r.value11 = in.int32();
    r.fieldDisplay = in.int32();
    r.value13 = in.int32();
    r.value14 = in.int32();
    // The coordinate system is stored only after a flag other than 0; without it the rectangle
    // follows at once and wkt stays empty.
    if (in.int32() != 0) r.wkt = legacyCoordSystemWkt(readLegacyCoordSystem(in));
    r.extent = readLegacyRectangle(in);
    return r;
}

}  // namespace kv::legacy
