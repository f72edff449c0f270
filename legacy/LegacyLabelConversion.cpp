#include "legacy/LegacyLabelConversion.h"

#include <algorithm>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/Labels.h"
#include "platform/com/Activation.h"
#include "legacy/LegacySymbolConversion.h"

namespace kv::legacy {

kv::com::ComPtr<ILayerLabels> makeLegacyLabels(const LegacyLabelPlacer& p)
{
    if (p.labelsOn == 0) return {};
    auto labels = kv::com::make<kv::engine::LayerLabels>();
    auto props = labels->properties();
    props->setEnabled(true);
    props->setFieldName(p.field.toStdString());
    props->setTextSymbol(makeLegacyTextSymbol(p.textSymbol).get());
    const double first = p.firstScale > 0 ? 1.0 / p.firstScale : 0;
    const double second = p.secondScale > 0 ? 1.0 / p.secondScale : 0;
    if (first > 0 || second > 0) {
        props->setUsesLayerScaleRange(false);
        // 0 leaves that side open; the smaller denominator is the nearer limit.
        if (first > 0 && second > 0) {
            props->setMinimumScale(std::min(first, second));
            props->setMaximumScale(std::max(first, second));
        } else {
            props->setMinimumScale(first);
            props->setMaximumScale(second);
        }
    }
    if (p.geometry == LegacyShapeKind::Line) {
        // The old line position codes 0 above, 1 on, 2 below the line; a code
        // outside them keeps this program's default.
        constexpr int32_t positions[] = {kLineLabelAbove, kLineLabelOn, kLineLabelBelow};
        if (p.secondLineCode >= 0 && p.secondLineCode <= 2) {
            auto placement = kv::com::createInstance<ILineLabelPlacement>(kv::engine::CLSID_LineLabelPlacement);
            placement->setPosition(positions[p.secondLineCode]);
            props->setPlacement(placement.get());
        }
    }
    return labels.query<ILayerLabels>();
}

}  // namespace kv::legacy
