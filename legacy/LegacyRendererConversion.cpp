#include "legacy/LegacyRendererConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/carto/CartoClassIds.h"
#include "legacy/LegacySymbolConversion.h"
#include "platform/com/Activation.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

// The classes a class-breaks renderer of this program holds at most.
constexpr int32_t kMaxBreaks = 1024;

ComPtr<IFeatureRenderer> singleSymbol(const LegacyRenderer& r)
{
    auto simple = kv::com::createInstance<ISimpleRenderer>(kv::engine::CLSID_SimpleRenderer);
    if (auto symbol = makeLegacySymbol(r.defaultSymbol)) simple->setSymbol(symbol.get());
    simple->setLabel(r.defaultLabel.toStdString());
    return simple.query<IFeatureRenderer>();
}

ComPtr<IFeatureRenderer> classBreaks(const LegacyRenderer& r, QStringList& notes)
{
    auto breaks = kv::com::createInstance<IClassBreaksRenderer>(kv::engine::CLSID_ClassBreaksRenderer);
    breaks->setField(r.field.toStdString());
    // The old renderer gave every value up to the first upper bound the first
    // class; its stored lower bounds took no part in drawing.
    breaks->setMinimumBreak(std::numeric_limits<double>::lowest());
    int32_t index = 0;
    for (const LegacyRendererEntry& e : r.entries) {
        if (!std::isfinite(e.upper) || index == kMaxBreaks) {
            notes << QStringLiteral("the class \"%1\" (its upper bound is no number, or there are more than %2 classes)")
                         .arg(e.label)
                         .arg(kMaxBreaks);
            continue;
        }
        breaks->setBreakCount(index + 1);
        breaks->setBreakValue(index, e.upper);
        breaks->setBreakLabel(index, e.label.toStdString());
        if (auto symbol = makeLegacySymbol(e.symbol)) breaks->setBreakSymbol(index, symbol.get());
        ++index;
    }
    if (!r.normalisationField.isEmpty())
        notes << QStringLiteral("the normalisation of \"%1\" by \"%2\" (classes are drawn by \"%1\" alone)")
                     .arg(r.field, r.normalisationField);
    return breaks.query<IFeatureRenderer>();
}

ComPtr<IFeatureRenderer> uniqueValues(const LegacyRenderer& r)
{
    auto values = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    values->setField(r.field.toStdString());
    for (const LegacyRendererEntry& e : r.entries) {
        auto symbol = makeLegacySymbol(e.symbol);
        values->addValue(e.value.toStdString(), e.label.toStdString(), symbol.get());
    }
    if (auto symbol = makeLegacySymbol(r.defaultSymbol)) values->setDefaultSymbol(symbol.get());
    values->setDefaultLabel(r.defaultLabel.toStdString());
    values->setUseDefaultSymbol((r.defaultFlag & 0xFFFF) != 0);
    return values.query<IFeatureRenderer>();
}

}  // namespace

ComPtr<IFeatureRenderer> makeLegacyRenderer(const LegacyRenderer& r, QStringList& notes)
{
    switch (r.code) {
    case kLegacySingleSymbol: return singleSymbol(r);
    // Graduated symbols are class breaks whose symbols grow; each class keeps
    // the symbol it was stored with, so the same classes give the same look.
    case kLegacyClassBreaks:
    case kLegacyGraduatedSymbols: return classBreaks(r, notes);
    case kLegacyUniqueValues: return uniqueValues(r);
    case kLegacyMultiFieldValues: {
        int fields = 1;
        if (!r.secondField.isEmpty() && !legacyNoField(r.secondField)) ++fields;
        if (!r.thirdField.isEmpty() && !legacyNoField(r.thirdField)) ++fields;
        if (fields == 1) return uniqueValues(r);
        notes << QStringLiteral("unique values over the fields \"%1\", \"%2\" and \"%3\" (drawn with the default symbol)")
                     .arg(r.field, r.secondField, r.thirdField);
        return singleSymbol(r);
    }
    case kLegacyDotDensity: notes << QStringLiteral("the dot density renderer (drawn with its default symbol)"); break;
    case kLegacyPieChart: notes << QStringLiteral("the pie chart renderer (drawn with its default symbol)"); break;
    case kLegacyBarChart: notes << QStringLiteral("the bar chart renderer (drawn with its default symbol)"); break;
    default: break;
    }
    return singleSymbol(r);
}

}  // namespace kv::legacy
