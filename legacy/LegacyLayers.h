#pragma once
// The layer records of an old project: the common part every layer record
// begins with, group layers and their children by type code, and CAD layers.
// Records are read into these plain values first; converting them into
// today's layers is a separate step (LegacyProjectImport), so a project that
// cannot be read leaves no trace in the document.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "legacy/LegacyFeatureLayer.h"
#include "legacy/LegacyGeometry.h"
#include "legacy/LegacyImageLayer.h"

namespace kv::legacy {

class LegacyStream;

// The type code of a group layer (also the kind of the root record).
inline constexpr int32_t kLegacyGroupCode = 21;

// What kind of record follows a child's type code.
enum class LegacyLayerKind { None,
                             Feature,
                             Image,
                             Cad,
                             UserFeature,
                             UserRaster,
                             Group };
LegacyLayerKind legacyLayerKind(int32_t code);

struct LegacyLayerRecord {
    QString path;  // made absolute against the project's folder
    QString name;
    QString thirdText;
    QString wkt;  // empty without a coordinate system
    int32_t visible = 0;
    int32_t typeCode = 0;
    int32_t value5 = 0;
    double maxRatio = 0, minRatio = 0, thirdRatio = 0;
    int16_t transparency = 0;
    int32_t value11 = 0, fieldDisplay = 0, value13 = 0, value14 = 0;
    LegacyRectangle extent;
};

struct LegacyCadEntity {
    QString name;
    int32_t first = 0, second = 0, part = 0;
};
struct LegacyCadBlock {
    int32_t value = 0;
    QString name;
};

struct LegacyLayerNode {
    int32_t code = kLegacyGroupCode;  // the type code stored before the record
    LegacyLayerRecord record;
    // Groups: the children in file order, and the trailer (format 3008 on).
    std::vector<LegacyLayerNode> children;
    std::optional<int32_t> trailer;
    // Groups: why reading stopped before the end of the group (the children
    // read before it are kept); empty when the group was read whole.
    QString failure;
    // CAD layers.
    std::vector<LegacyCadEntity> entities;
    std::vector<LegacyCadBlock> blocks;
    // Feature layers.
    std::optional<LegacyFeatureLayer> feature;
    // Image layers.
    std::optional<LegacyImageLayer> image;
};

struct LegacyReadContext {
    // The folder of the project file, with a trailing "/".
    QString projectFolder;
    // Records read but not converted (type codes without a record, layers of
    // kinds this program does not show), one line each for the user.
    QStringList leftOut;
};

// A stored data-source path made absolute against the project folder: ".\"
// and each leading "..\" (one folder up) as the old program resolved them,
// backslashes of the rest becoming "/". Paths not beginning with "." stay.
QString resolveLegacyPath(const QString& stored, const QString& projectFolder);
// An absolute path whose names are missing as spelled, matched against the
// disk ignoring ASCII case as the old program's file system did ("Towns.DBF"
// finds "towns.dbf"); the path as it is when nothing or more than one matches.
QString matchLegacyPathCase(const QString& path);
// The display-filter byte of a stored transparency percent (100 gives 255,
// 1 gives 3); none for 0 or less.
std::optional<uint8_t> legacyTransparencyByte(int16_t percent);
// The CAD sub-layer a type code of 14 to 17 shows (14: 1, 15: 2, 16: 3, 17: 0).
int legacyCadSubLayer(int32_t code);

// The common part of every layer record.
LegacyLayerRecord readLegacyLayerRecord(LegacyStream& in, const LegacyReadContext& context);
// A group record (common part, children, trailer). An error inside the group
// ends that group only: it is kept in `failure`, the children read before it
// stay, and the caller goes on from wherever the stream stopped.
// A group cut off before its name is named "Group <position> (incomplete)"
// after its place among its parent's children (position 0: the root).
LegacyLayerNode readLegacyGroupLayer(LegacyStream& in, LegacyReadContext& context, int32_t position = 0);
// A CAD layer record after its common part: entities, then blocks.
void readLegacyCadLayer(LegacyStream& in, LegacyLayerNode& node);
// The first failure of the tree, in file order ("" when none).
QString firstLegacyFailure(const LegacyLayerNode& node);
// Every failure of the tree, in file order.
QStringList legacyFailures(const LegacyLayerNode& node);

}  // namespace kv::legacy
