/*
 * Builds one of today's renderers from a record that readLegacyRenderer() has read.
 * makeLegacyRenderer() first notes the stored settings without a counterpart, then picks a builder
 * by the record's code and, for dot density, pie and bar codes, by its kind; a combination it does
 * not know ends as a single symbol. The builders create the object, copy fields, labels and
 * symbols into it and hand it back as IFeatureRenderer. Bar charts and pies sized by sum also scan
 * the data through legacyChartMaximum(), so the feature class is read during the conversion.
 */
#include "legacy/LegacyRendererConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IChartRenderers.h"
#include "engine/data/FieldValue.h"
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
    // The old renderer classified the field divided by this one.
    breaks->setNormalizationField(r.normalisationField.toStdString());
    // The old renderer gave every value up to the first upper bound the first
    // class; its stored lower bounds took no part in drawing.
    breaks->setMinimumBreak(std::numeric_limits<double>::lowest());
    // Counts the classes kept, not the entries read, so a skipped class leaves no gap: upper
    // bounds 10, NaN and 20 give break 0 = 10 and break 1 = 20, with a break count of 2.
    int32_t index = 0;
    for (const LegacyRendererEntry& e : r.entries) {
        if (!std::isfinite(e.upper) || index == kMaxBreaks) {
            notes << QStringLiteral("the class \"%1\" (its upper bound is no number, or there are more than %2 classes)")
                         .arg(e.label)
                         .arg(kMaxBreaks);
            continue;
        }
        // The count grows first, so that `index` names an existing break when its value, label and
        // symbol are set.
        breaks->setBreakCount(index + 1);
        breaks->setBreakValue(index, e.upper);
        breaks->setBreakLabel(index, e.label.toStdString());
        if (auto symbol = makeLegacySymbol(e.symbol)) breaks->setBreakSymbol(index, symbol.get());
        ++index;
    }
    return breaks.query<IFeatureRenderer>();
}

// Values over one field, or over the fields listed (a value text then holds
// the fields' texts separated by commas).
ComPtr<IFeatureRenderer> uniqueValues(const LegacyRenderer& r, const QStringList& fields)
{
    auto values = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    values->setField(fields.join(QLatin1Char(',')).toStdString());
    for (const LegacyRendererEntry& e : r.entries) {
        auto symbol = makeLegacySymbol(e.symbol);
        // A single field takes the value text as it stands, so a comma inside it survives. Over
        // several fields the text is cut and joined again: "Road, A1" over two fields becomes
        // "Road" and "A1" with the separator between them.
        const QString value = fields.size() == 1
                                  ? e.value
                                  : legacyValueParts(e.value, int(fields.size())).join(QLatin1String(kValueFieldSeparator));
        values->addValue(value.toStdString(), e.label.toStdString(), symbol.get());
    }
    if (auto symbol = makeLegacySymbol(r.defaultSymbol)) values->setDefaultSymbol(symbol.get());
    values->setDefaultLabel(r.defaultLabel.toStdString());
    // Only the low 16 bits count: 0x10000 leaves the default symbol off, while 1 and 0xFFFF turn
    // it on.
    values->setUseDefaultSymbol((r.defaultFlag & 0xFFFF) != 0);
    return values.query<IFeatureRenderer>();
}

QStringList chartFields(const LegacyRenderer& r)
{
    QStringList names;
    for (const LegacyRendererEntry& e : r.entries) names << e.value;
    return names;
}

ComPtr<IFeatureRenderer> dotDensity(const LegacyRenderer& r, QStringList& notes)
{
    auto dots = kv::com::createInstance<IDotDensityRenderer>(kv::engine::CLSID_DotDensityRenderer);
    for (const LegacyRendererEntry& e : r.entries) {
        ComPtr<IMarkerSymbol> marker;
        // readChart() stores point symbols when the kind is dot density. An entry holding anything
        // else still adds its field, with a null marker.
        if (auto* point = std::get_if<LegacyPointSymbol>(&e.symbol)) marker = makeLegacyPointSymbol(*point);
        dots->addField(e.value.toStdString(), marker.get());
    }
    // The dot value is read for the dot density code only; a record with a pie or bar code but the
    // dot density kind still has 0 here and ends in the note.
    if (std::isfinite(r.dotValue) && r.dotValue > 0)
        dots->setDotValue(r.dotValue);
    else
        notes << QStringLiteral("the dot value %1 of the dot density renderer (one dot per unit is drawn)")
                     .arg(r.dotValue);
    if (auto* fill = std::get_if<LegacyFillSymbol>(&r.defaultSymbol))
        dots->setBackgroundSymbol(makeLegacyFillSymbol(*fill).get());
    return dots.query<IFeatureRenderer>();
}

// Chooses between bars and pie by r.code, which makeLegacyRenderer() has overwritten with the
// record's kind. Bars return early, so what follows their block applies to pies only.
ComPtr<IFeatureRenderer> chart(const LegacyRenderer& r, IFeatureClass* data)
{
    auto charts = kv::com::createInstance<IChartRenderer>(kv::engine::CLSID_ChartRenderer);
    for (const LegacyRendererEntry& e : r.entries) {
        ComPtr<IFillSymbol> fill;
        if (auto* f = std::get_if<LegacyFillSymbol>(&e.symbol)) fill = makeLegacyFillSymbol(*f);
        charts->addField(e.value.toStdString(), fill.get());
    }
    if (auto* fill = std::get_if<LegacyFillSymbol>(&r.defaultSymbol))
        charts->setBackgroundSymbol(makeLegacyFillSymbol(*fill).get());
    // Records before 3003 have no outline.
    if (r.outlineFlag != 0) charts->setChartOutline(makeLegacyLineSymbol(r.outline).get());
    const QStringList fields = chartFields(r);
    if (r.code == kLegacyBarChart) {
        charts->setChartKind(kChartBar);
        // Negative stored sizes, widths and gaps become 0.
        charts->setChartSize(std::max(r.baseSize, 0));
        charts->setBarWidth(std::max(r.barWidth, 0));
        charts->setBarGap(std::max(r.barGap, 0));
        charts->setNormalizationField(r.normalisationField.toStdString());
        // The maximum is taken over single bars, divided by the same normalisation field that the
        // renderer was just given, so that both are on one scale.
        charts->setMaximumValue(legacyChartMaximum(data, fields, r.normalisationField, false));
        // The bars' own outline is drawn around each bar.
        if (r.barOutlineFlag != 0) charts->setChartOutline(makeLegacyLineSymbol(r.barOutline).get());
        return charts.query<IFeatureRenderer>();
    }
    charts->setChartKind(kChartPie);
    // The old pies began at north, or at east when the orientation flag was set.
    charts->setStartAngle(r.orientation != 0 ? 0.0 : 90.0);
    charts->setChartSize(std::max(r.pieSize, 0));
    switch (r.sizeMode) {
    case 1:
        // The size stood for the largest sum: size / maximum * (field + ...).
        charts->setSizeMode(kChartSizeBySum);
        // The sums are not normalised, hence the empty name. With a size of 20 and a largest sum
        // of 200, a feature whose fields add up to 50 gets 20 / 200 * 50 = 5.
        charts->setMaximumValue(legacyChartMaximum(data, fields, QString(), true));
        break;
    case 2:
        charts->setSizeMode(kChartSizeByField);
        charts->setSizeField(r.sizeField.toStdString());
        charts->setNormalizationField(r.normalisationField.toStdString());
        break;
    // Other modes, among them the 0 of formats before 3003, set nothing beyond the chart size.
    default: break;
    }
    return charts.query<IFeatureRenderer>();
}

}  // namespace

// One pass over the features. For field values 10 and 30 with a divisor of 5, bars offer 2 and 6
// and the result is 6; sums offer 2 + 6 = 8.
double legacyChartMaximum(IFeatureClass* data, const QStringList& fields, const QString& normalisation, bool sums)
{
    double maximum = -1;
    if (!data) return maximum;
    auto layout = data->fields();
    if (!layout) return maximum;
    std::vector<int32_t> indexes;
    // A negative index stays in the list and number() reads it as 0, so such a field adds nothing
    // to a sum but still offers a bar of 0.
    for (const QString& name : fields) indexes.push_back(layout->find(name.toStdString()));
    const int32_t divisor = normalisation.isEmpty() ? -1 : layout->find(normalisation.toStdString());
    // What has no finite number counts as 0; a NaN let through would spoil the sum and every
    // comparison made with it.
    auto number = [](IFeature* f, int32_t index) {
        if (index < 0) return 0.0;
        const std::optional<double> v = kv::engine::toNumber(f->value(index));
        return v && std::isfinite(*v) ? *v : 0.0;
    };
    auto take = [&maximum](double v) {
        // Here -1 means that nothing was taken yet, so the first value replaces it even when it is
        // lower: a first value of -5 gives -5.
        if (maximum == -1 || v > maximum) maximum = v;
    };
    auto cursor = data->search(nullptr);
    while (cursor) {
        auto f = cursor->next();
        if (!f) break;
        double sum = 0;
        for (int32_t index : indexes) {
            double v = number(f.get(), index);
            // Without a normalisation field, or when its index is negative, the values stay
            // undivided.
            if (divisor >= 0) {
                const double d = number(f.get(), divisor);
                v = d == 0 ? 0 : v / d;
            }
            if (sums)
                sum += v;
            else
                take(v);
        }
        if (sums) take(sum);
    }
    return maximum;
}

namespace {

// The old settings of a renderer that the renderers here have no place for,
// each with its stored value; 0, what a record older than the setting
// means, is not named.
void nameSettingsLeftOut(const LegacyRenderer& r, QStringList& notes)
{
    QStringList rest;
    const auto named = [&rest](const char* what, int32_t value) {
        if (value != 0) rest << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value);
    };
    if (r.code == kLegacyClassBreaks || r.code == kLegacyGraduatedSymbols) {
        named("classification option", r.option);
        // Written with up to 15 significant digits: option 2 with value 0.5 reads "classification
        // option 2, option value 0.5" in the note.
        if (r.optionValue != 0) rest << QStringLiteral("option value %1").arg(QString::number(r.optionValue, 'g', 15));
    }
    if (r.code == kLegacyGraduatedSymbols)
        if (const auto* fill = std::get_if<LegacyFillSymbol>(&r.defaultSymbol))
            rest << QStringLiteral("background fill (style %1, colour %2)").arg(fill->a).arg(fill->b);
    // Code and kind must both name a pie or bar chart: the code decided which settings were read,
    // the kind decides what is drawn.
    const bool charts = (r.code == kLegacyPieChart || r.code == kLegacyBarChart) &&
                        (r.kind == kLegacyPieChart || r.kind == kLegacyBarChart);
    if (charts) {
        named("chart flag", r.chartFlag);
        if (r.kind == kLegacyBarChart) {
            named("bar flag", r.barFlag);
            named("variant option", r.variantOption);
        } else {
            named("pie value", r.pieValue);
            named("pie option", r.pieOption);
        }
    }
    if (!rest.isEmpty())
        notes << QStringLiteral("its renderer's %1 have no counterpart in the renderers of this program")
                     .arg(rest.join(QStringLiteral(", ")));
}

}  // namespace

ComPtr<IFeatureRenderer> makeLegacyRenderer(const LegacyRenderer& r, IFeatureClass* data, QStringList& notes)
{
    nameSettingsLeftOut(r, notes);
    switch (r.code) {
    case kLegacySingleSymbol: return singleSymbol(r);
    // Graduated symbols are class breaks whose symbols grow; each class keeps
    // the symbol it was stored with, so the same classes give the same look.
    case kLegacyClassBreaks:
    case kLegacyGraduatedSymbols: return classBreaks(r, notes);
    case kLegacyUniqueValues: return uniqueValues(r, {r.field});
    case kLegacyMultiFieldValues: {
        // The first field is taken unchecked, the others only when they name a field. "Type",
        // "<None>" and "Zone" give two fields, and that number also sets how many parts
        // uniqueValues() cuts from a value text.
        QStringList fields{r.field};
        if (!r.secondField.isEmpty() && !legacyNoField(r.secondField)) fields << r.secondField;
        if (!r.thirdField.isEmpty() && !legacyNoField(r.thirdField)) fields << r.thirdField;
        return uniqueValues(r, fields);
    }
    // The kind of the common part chose the chart; another kind kept the
    // single symbol.
    case kLegacyDotDensity:
    case kLegacyPieChart:
    case kLegacyBarChart:
        if (r.kind == kLegacyDotDensity) return dotDensity(r, notes);
        if (r.kind == kLegacyPieChart || r.kind == kLegacyBarChart) {
            // A copy, because the record is const and chart() looks at the code: code 4 (pie) with
            // kind 5 (bar) is drawn as bars.
            LegacyRenderer byKind = r;
            byKind.code = r.kind;
            return chart(byKind, data);
        }
        break;
    default: break;
    }
    return singleSymbol(r);
}

}  // namespace kv::legacy
