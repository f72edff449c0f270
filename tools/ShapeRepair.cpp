/*
 * Checks and repairs shapes through GEOS and words the outcome for the user. RepairShape converts
 * a buffer to GEOS, leaves the check to RepairGeosShape and converts a repaired shape back; the
 * two text functions turn a count and a list of ids into messages.
 */
#include "tools/ShapeRepair.h"

#include <QStringList>

#include "engine/geometry/GeosRepair.h"

using kv::engine::GeometryBuffer;
using kv::engine::geos::GeomPtr;

namespace kv::tools {

ShapeRepair RepairGeosShape(GeomPtr& g, int dimension)
{
    using kv::engine::geos::RepairOutcome;
    switch (kv::engine::geos::repairInvalid(g, dimension)) {
    case RepairOutcome::Valid: return ShapeRepair::Valid;
    case RepairOutcome::Repaired: return ShapeRepair::Repaired;
    case RepairOutcome::Impossible: break;
    }
    return ShapeRepair::Impossible;
}

ShapeRepair RepairShape(GeometryBuffer& shape, int dimension)
{
    // Nothing to repair, so an empty shape passes as valid without a conversion.
    if (shape.isEmpty()) return ShapeRepair::Valid;
    GeomPtr g = kv::engine::geos::toGeos(shape);
    if (!g) return ShapeRepair::Impossible;
    const ShapeRepair result = RepairGeosShape(g, dimension);
    // Only a repaired shape is written back; a valid one keeps its buffer untouched by the round
    // trip.
    if (result == ShapeRepair::Repaired && !kv::engine::geos::fromGeos(g.get(), shape)) return ShapeRepair::Impossible;
    return result;
}

QString RepairedShapesText(int64_t repaired)
{
    if (repaired <= 0) return {};
    return repaired == 1 ? QStringLiteral("1 input shape was invalid (crossing or self-touching rings) and was "
                                          "repaired before the run.")
                         : QStringLiteral("%1 input shapes were invalid (crossing or self-touching rings) and were "
                                          "repaired before the run.")
                               .arg(repaired);
}

QString UnrepairableShapesText(const QString& layer, const std::vector<int32_t>& ids)
{
    QStringList named;
    constexpr size_t kNamed = 20;
    for (size_t i = 0; i < ids.size() && i < kNamed; ++i) named << QString::number(ids[i]);
    // 23 ids give the first 20 and then "and 3 more".
    if (ids.size() > kNamed) named << QStringLiteral("and %1 more").arg(ids.size() - kNamed);
    // Both texts go into one arg call, so a "%2" inside the layer's name is not taken for a
    // placeholder.
    return QStringLiteral("The shapes of these features of %1 are invalid and cannot be repaired (nothing of their "
                          "kind is left): %2. Fix or leave them out (select the others) and run again.")
        .arg(layer, named.join(QStringLiteral(", ")));
}

}  // namespace kv::tools
