#include "legacy/LegacyLabelConversion.h"

#include <algorithm>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/Labels.h"
#include "platform/com/Activation.h"
#include "legacy/LegacySymbolConversion.h"

namespace kv::legacy {

namespace {

// The old eight positions around a point, from top right counter-clockwise.
constexpr int32_t kOldPointPositions[8] = {kPointLabelTopRight,   kPointLabelTop,    kPointLabelTopLeft,
                                           kPointLabelLeft,       kPointLabelBottomLeft, kPointLabelBottom,
                                           kPointLabelBottomRight, kPointLabelRight};
constexpr const char* kOldPointNames[8] = {"top right", "top", "top left", "left", "bottom left", "bottom", "bottom right", "right"};

// The position ranked first (the smallest rank above 0); -1 when none is ranked.
int bestRanked(const std::array<uint8_t, 8>& ranks)
{
    int best = -1;
    for (int i = 0; i < 8; ++i)
        if (ranks[i] != 0 && (best < 0 || ranks[i] < ranks[best])) best = i;
    return best;
}

QString number(double v) { return QString::number(v, 'g', 15); }

}  // namespace

kv::com::ComPtr<ILayerLabels> makeLegacyLabels(const LegacyLabelPlacer& p, QStringList* notes)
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
    // Settings are named only when they differ from what a record older
    // than them means (placement mode 1, negated 1, the rest 0 or empty).
    QStringList rest;
    const auto named = [&rest](const char* what, int32_t value, int32_t older) {
        if (value != older) rest << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value);
    };
    named("placement mode", p.placementMode, 1);
    named("negated flag", p.negated, 1);
    if (p.placementNumber != 0) rest << QStringLiteral("number %1").arg(number(p.placementNumber));
    named("option", p.placementOption, 0);
    named("short flag", p.shortFlag, 0);
    if (p.geometry == LegacyShapeKind::Line) {
        // The old line position codes 0 above, 1 on, 2 below the line; a code
        // outside them keeps this program's default. The first code 0 kept
        // the label level, 1 and 2 ran it along the line.
        constexpr int32_t positions[] = {kLineLabelAbove, kLineLabelOn, kLineLabelBelow};
        const bool position = p.secondLineCode >= 0 && p.secondLineCode <= 2;
        const bool along = p.firstLineCode >= 0 && p.firstLineCode <= 2;
        if (position || along) {
            auto placement = kv::com::createInstance<ILineLabelPlacement>(kv::engine::CLSID_LineLabelPlacement);
            if (position) placement->setPosition(positions[p.secondLineCode]);
            if (along) placement->setAlongLine(p.firstLineCode != 0);
            props->setPlacement(placement.get());
        }
        if (!along) rest << QStringLiteral("first line code %1").arg(p.firstLineCode);
        if (!position) rest << QStringLiteral("second line code %1").arg(p.secondLineCode);
        named("line value", p.lineValue, 0);
    } else if (p.geometry == LegacyShapeKind::Point) {
        const int best = bestRanked(p.positions);
        if (best >= 0) {
            auto placement = kv::com::createInstance<IPointLabelPlacement>(kv::engine::CLSID_PointLabelPlacement);
            placement->setPosition(kOldPointPositions[best]);
            props->setPlacement(placement.get());
        }
        named("point mode", p.pointMode, 0);
        named("point option", p.pointOption, 1);
        // Only the first-ranked position is kept: the others' ranks are
        // named when they are not the old program's own.
        constexpr std::array<uint8_t, 8> olderRanks{1, 2, 2, 3, 3, 3, 2, 2};
        if (p.positions != olderRanks) {
            QStringList ranks;
            for (int i = 0; i < 8; ++i)
                if (i != best) ranks << QStringLiteral("%1 %2").arg(QLatin1String(kOldPointNames[i])).arg(p.positions[i]);
            rest << QStringLiteral("ranks %1").arg(ranks.join(QStringLiteral(", ")));
        }
        if (!p.values.empty()) {
            QStringList values;
            for (double v : p.values) values << number(v);
            rest << QStringLiteral("values (%1)").arg(values.join(QStringLiteral(", ")));
        }
        if (!p.pointText.isEmpty()) rest << QStringLiteral("point text \"%1\"").arg(p.pointText);
    }
    if (notes && !rest.isEmpty())
        *notes << QStringLiteral("its label settings %1 have no counterpart in the labels of this program")
                      .arg(rest.join(QStringLiteral(", ")));
    return labels.query<ILayerLabels>();
}

}  // namespace kv::legacy
