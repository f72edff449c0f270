/*
 * Turns a feature class's geometry kind into words for the user, with the Z suffix for points,
 * lines and polygons only; no class gives an empty text.
 */
#include "common/data/GeometryKindText.h"

QString GeometryKindText(IFeatureClass* fc)
{
    if (!fc) return {};
    QString text;
    switch (fc->geometryKind()) {
    case kGeometryPoint: text = fc->isMultiPoint() ? QStringLiteral("Multipoint") : QStringLiteral("Point"); break;
    case kGeometryLine: text = QStringLiteral("Polyline"); break;
    case kGeometryPolygon: text = QStringLiteral("Polygon"); break;
    default: return QStringLiteral("None (table)");
    }
    return fc->hasZ() ? text + QStringLiteral(" with Z values") : text;
}
