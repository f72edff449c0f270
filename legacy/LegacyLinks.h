#pragma once
// The hyperlink, join and relate records that an old feature layer lists.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kv::legacy {

class LegacyStream;

struct LegacyHyperlink {
    int32_t featureId = 0;
    QStringList links;
};

struct LegacyJoin {
    QString tablePath;
    QString sheetName;
    QString layerKeyField;
    QString tableKeyField;
};

struct LegacyRelate {
    QString first;
    QString tablePath;
    QString sheetName;
    QString fourth;
    QString fifth;
};

// Feature id, count, then that many texts; a negative count is refused.
LegacyHyperlink readLegacyHyperlink(LegacyStream& in);
LegacyJoin readLegacyJoin(LegacyStream& in);
LegacyRelate readLegacyRelate(LegacyStream& in);

// The joined table's base name and extension: the last component of its path
// (either separator) split at its last dot.
struct LegacyTableName {
    QString baseName;
    QString extension;
};
LegacyTableName legacyTableName(const QString& tablePath);

}  // namespace kv::legacy
