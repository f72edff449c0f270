/*
 * Unites the shapes of features that share a key value and gathers statistics of other fields for
 * each group. The request is checked and the output fields planned first; then the features are
 * read, grouped on one thread, united group by group in parallel and written one row per group
 * that has a shape. Groups stay in the order of their first feature, while the workers follow a
 * separate list sorted by size. Statistic number s means the same column in the request, the
 * source positions, the accumulators and the output row, so these must stay in step.
 */
#include "tools/DissolveFeatures.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "common/strings/LocalizedStrings.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/formats/DataFormats.h"
#include "resources/ids/Ids.h"
#include "platform/com/ComError.h"
#include "tools/GeoFeatureWriter.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::engine::GeometryBuffer;
using kv::engine::geos::context;
using kv::engine::geos::GeomPtr;

namespace kv::tools {

namespace {

// Ties a statistic to its tick box in the entry, through a member pointer, and to its column
// prefix. Planning and naming both read this one table, so a new statistic needs a row here as
// well as a case in the accumulator's value().
struct DissolveStatisticKind {
    FieldStatistic statistic;
    bool FieldStatisticEntry::*flag;
    const char* prefix;
};

// The order in which one field's statistics are planned and written.
constexpr DissolveStatisticKind kDissolveStatisticOrder[] = {
    {FieldStatistic::First, &FieldStatisticEntry::first, "FIRST_"},
    {FieldStatistic::Last, &FieldStatisticEntry::last, "LAST_"},
    {FieldStatistic::Sum, &FieldStatisticEntry::sum, "SUM_"},
    {FieldStatistic::Mean, &FieldStatisticEntry::mean, "MEAN_"},
    {FieldStatistic::Min, &FieldStatisticEntry::min, "MIN_"},
    {FieldStatistic::Max, &FieldStatisticEntry::max, "MAX_"},
    {FieldStatistic::Std, &FieldStatisticEntry::std, "STD_"},
    {FieldStatistic::Range, &FieldStatisticEntry::range, "RANGE_"},
    {FieldStatistic::Count, &FieldStatisticEntry::count, "COUNT_"},
};

const char* dissolvePrefixOf(FieldStatistic s)
{
    for (const DissolveStatisticKind& k : kDissolveStatisticOrder)
        if (k.statistic == s) return k.prefix;
    return "";
}

// What one group gathers of one field.
struct DissolveAccumulator {
    // Counts all values, nulls included, while numbers counts those that gave a number. Values 5,
    // null and 7 give count 3, numbers 2 and sum 12, so the mean is 6 and not 4.
    int64_t count = 0;
    int64_t numbers = 0;
    double sum = 0;
    double squares = 0;
    // The numbers serve comparison and the range; lowValue and highValue keep the field's own
    // values beside them, so Min and Max go out in the source field's type.
    std::optional<double> low, high;
    FieldValue first, last, lowValue, highValue;
    bool any = false;

    void add(const FieldValue& v, bool numeric)
    {
        ++count;
        if (kv::engine::isNull(v)) return;
        // First and last pass over nulls: null, 4, null, 9 gives first 4 and last 9.
        if (!any) first = v;
        last = v;
        any = true;
        if (numeric) {
            const std::optional<double> x = kv::engine::toNumber(v);
            if (!x) return;
            ++numbers;
            sum += *x;
            squares += *x * *x;
            // The strict comparison keeps the earlier of two equal values. The first number sets
            // both low and high, which is why value() may dereference them whenever numbers is not
            // zero.
            if (!low || *x < *low) {
                low = x;
                lowValue = v;
            }
            if (!high || *x > *high) {
                high = x;
                highValue = v;
            }
        } else {
            // Values of other fields are compared by their own order, with no number made of them.
            // The null test lets the first real value in, as the stored one starts out null.
            if (kv::engine::isNull(lowValue) || v < lowValue) lowValue = v;
            if (kv::engine::isNull(highValue) || highValue < v) highValue = v;
        }
    }

    // A group without any numbers gives an empty value for sum, mean, range and deviation, not 0;
    // count is still given.
    FieldValue value(FieldStatistic s) const
    {
        switch (s) {
        case FieldStatistic::First: return first;
        case FieldStatistic::Last: return last;
        case FieldStatistic::Min: return lowValue;
        case FieldStatistic::Max: return highValue;
        case FieldStatistic::Count: return count;
        case FieldStatistic::Sum: return numbers ? FieldValue(sum) : FieldValue();
        case FieldStatistic::Mean: return numbers ? FieldValue(sum / static_cast<double>(numbers)) : FieldValue();
        case FieldStatistic::Range: return numbers ? FieldValue(*high - *low) : FieldValue();
        case FieldStatistic::Std: {
            if (!numbers) return {};
            const double n = static_cast<double>(numbers);
            // Population deviation from the running sums, so no second pass is needed. Values 2
            // and 4 give n 2, sum 6, squares 20: (40 - 36) / 4 = 1, root 1. Rounding can push the
            // difference just below zero for equal values, and max keeps the root from becoming
            // NaN.
            return std::sqrt(std::max(0.0, (n * squares - sum * sum) / (n * n)));
        }
        }
        return {};
    }
};

// Key, members and statistics are filled while grouping; shape and hasShape are set later by the
// one worker that handles the group.
struct DissolveGroup {
    FieldValue key;
    std::vector<size_t> members;
    std::vector<DissolveAccumulator> statistics;
    GeometryBuffer shape;
    bool hasShape = false;
};

}  // namespace

std::vector<StatisticColumn> PlanDissolveStatistics(const std::vector<FieldStatisticEntry>& entries)
{
    std::vector<StatisticColumn> plan;
    for (const FieldStatisticEntry& e : entries) {
        if (!e.used) continue;
        // The table sets the order within a field: an entry for POP with max and sum ticked gives
        // sum, then max.
        for (const DissolveStatisticKind& k : kDissolveStatisticOrder)
            if (e.*k.flag) plan.push_back({e.field, k.statistic});
    }
    return plan;
}

GeoOutcome DissolveFeatures(const DissolveRequest& r, const GeoControl& control)
{
    GeoOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    IFeatureClass* fc = r.input.featureClass;
    if (!fc) {
        outcome.message = QStringLiteral("There is no layer to dissolve into %1.").arg(name);
        return outcome;
    }
    ComPtr<IFields> inFields = fc->fields();
    const int32_t kind = fc->geometryKind();
    // Uniting several points gives a multipoint, which this format cannot hold, so the run is
    // refused before anything is read.
    if (kind == kGeometryPoint && kv::engine::dataFormats().is(QFile::encodeName(r.outputPath).toStdString(), "kvg")) {
        outcome.message = LoadLocalizedString(kv::ids::IDS_KVG_FORMAT_DOESNT_SUPPORT_MULTI);
        return outcome;
    }
    // Stays -1 when no field is named; all features then get the same empty key and fall into one
    // group.
    int32_t keyIndex = -1;
    if (!r.field.isEmpty()) {
        keyIndex = inFields->find(r.field.toStdString());
        if (keyIndex < 0) {
            outcome.message = QStringLiteral("The layer has no field \"%1\" to dissolve by.").arg(r.field);
            return outcome;
        }
    }

    // The output's fields: the dissolve field, then the statistics.
    auto outFields = kv::com::make<kv::engine::FieldsEdit>();
    std::vector<std::string> taken;
    // Keeps the source field's type, length and precision under a new name. It serves the dissolve
    // field and first, last, min and max, whose results are values of the source field itself.
    auto copyField = [&](int32_t index, const std::string& wanted) {
        ComPtr<IField> f = inFields->field(index);
        int32_t precision = 0;
        if (auto p = kv::com::query<IFieldPrecision>(f)) precision = p->precision();
        outFields->add(kv::com::make<kv::engine::FieldDefinition>(UniqueFieldName(wanted, taken), f->type(),
                                                                  f->length(), precision));
    };
    if (keyIndex >= 0) copyField(keyIndex, inFields->field(keyIndex)->name());
    std::vector<int32_t> statField;
    std::vector<bool> numeric;
    for (const StatisticColumn& c : r.statistics) {
        const int32_t i = inFields->find(c.field.toStdString());
        if (i < 0) {
            outcome.message = QStringLiteral("The layer has no field \"%1\" for its statistics.").arg(c.field);
            return outcome;
        }
        const int32_t type = inFields->field(i)->type();
        const bool isNumber = kv::engine::isNumericFieldType(type);
        // These four are computed as doubles and need a numeric source. The others also work on
        // text or dates.
        const bool needsNumbers = c.statistic == FieldStatistic::Sum || c.statistic == FieldStatistic::Mean ||
                                  c.statistic == FieldStatistic::Std || c.statistic == FieldStatistic::Range;
        if (needsNumbers && !isNumber) {
            outcome.message = QStringLiteral("The field \"%1\" holds no numbers to sum or average.").arg(c.field);
            return outcome;
        }
        statField.push_back(i);
        numeric.push_back(isNumber);
        const std::string wanted = dissolvePrefixOf(c.statistic) + c.field.toStdString();
        if (c.statistic == FieldStatistic::Count)
            outFields->add(kv::com::make<kv::engine::FieldDefinition>(UniqueFieldName(wanted, taken),
                                                                      kv::engine::kFieldTypeInt32, 10));
        else if (needsNumbers)
            outFields->add(kv::com::make<kv::engine::FieldDefinition>(UniqueFieldName(wanted, taken),
                                                                      kv::engine::kFieldTypeDouble, 24, 8));
        else
            copyField(i, wanted);
    }
    // Without a dissolve field or statistics the list would be empty, so one column is added.
    if (outFields->count() == 0)
        outFields->add(kv::com::make<kv::engine::FieldDefinition>("Id", kv::engine::kFieldTypeInt32, 10));

    GeoProgress progress(control);
    progress.at(0);
    const double grid = GeoTopologyTolerance();
    GeoFeatures features;
    // Reading takes progress from 0 to 30, uniting from 30 to 90 and writing from 90 to 99.
    if (!ReadGeoFeatures(r.input, nullptr, grid, true, features, control, 0, 30)) {
        outcome.result = GeoOutcome::Cancelled;
        return outcome;
    }
    if (!AcceptRepairs(r.input, features, outcome)) return outcome;

    // Groups in the order of their first feature.
    std::vector<DissolveGroup> groups;
    // Holds positions, not pointers, because groups may move its elements as it grows. Keys A, B,
    // A give group 0 with members 0 and 2, and group 1 with member 1.
    std::map<FieldValue, size_t> groupOf;
    for (size_t i = 0; i < features.size(); ++i) {
        const FieldValue key = keyIndex >= 0 ? features.values[i][static_cast<size_t>(keyIndex)] : FieldValue();
        auto [it, added] = groupOf.try_emplace(key, groups.size());
        if (added) {
            groups.emplace_back();
            groups.back().key = key;
            groups.back().statistics.resize(statField.size());
        }
        DissolveGroup& g = groups[it->second];
        g.members.push_back(i);
        for (size_t s = 0; s < statField.size(); ++s)
            g.statistics[s].add(features.values[i][static_cast<size_t>(statField[s])], numeric[s]);
    }

    // The shapes of each group united; the largest groups start first.
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Only the positions are sorted: group sizes 1, 5, 3 give the order 1, 2, 0. Starting with the
    // largest keeps a long union from beginning last, when the other workers have run out of work.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return groups[a].members.size() > groups[b].members.size(); });
    const int dimension = DimensionOfKind(kind);
    const bool ran = RunGeoParallel(
        order.size(),
        [&](size_t k, unsigned) {
            // No lock is needed: each k leads to a different group, and a feature belongs to
            // exactly one group. The GEOS context is fetched inside the worker because one handle
            // must not be used by two threads at once.
            DissolveGroup& g = groups[order[k]];
            GEOSContextHandle_t h = context();
            std::vector<GEOSGeometry*> members;
            members.reserve(g.members.size());
            // The collection takes over the released geometries, so features.shapes is emptied
            // here and cannot be used afterwards. The room reserved above means push_back does not
            // allocate, and so cannot throw, while a released pointer has no owner.
            for (size_t i : g.members)
                if (features.shapes[i]) members.push_back(features.shapes[i].release());
            if (members.empty()) return;
            GeomPtr all(GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, members.data(),
                                                    static_cast<unsigned>(members.size())));
            GeomPtr united(all ? GeoUnaryUnion(h, all.get(), grid) : nullptr);
            g.hasShape = united && KeepDimension(united.get(), dimension, g.shape);
        },
        control, progress, 30, 90);
    if (!ran) {
        outcome.result = GeoOutcome::Cancelled;
        return outcome;
    }

    // The output is opened after the union, so a cancel during reading or uniting comes before any
    // writing.
    GeoFeatureWriter writer(r.outputPath);
    ComPtr<ISpatialReference> sr;
    if (auto ds = kv::com::query<IVovDataset>(fc)) sr = ds->spatialReference();
    QString reason;
    // The third argument is true for points, since a group of them can unite to several points.
    if (!writer.open(fc, kind, kind == kGeometryPoint, outFields.get(), sr.get(), &reason)) {
        outcome.message = reason;
        return outcome;
    }
    return WithRepairs(writer.writeAll(
        [&] {
            // One row serves all groups; the key and every statistic are overwritten before each
            // write, in the order in which the fields were added.
            std::vector<FieldValue> row(static_cast<size_t>(outFields->count()));
            for (size_t k = 0; k < groups.size(); ++k) {
                if (control.cancelled()) return false;
                const DissolveGroup& g = groups[k];
                if (!g.hasShape) continue;
                size_t at = 0;
                if (keyIndex >= 0) row[at++] = g.key;
                for (size_t s = 0; s < statField.size(); ++s) row[at++] = g.statistics[s].value(r.statistics[s].statistic);
                writer.write(g.shape, row);
                progress.step(90, 99, static_cast<int64_t>(k + 1), static_cast<int64_t>(groups.size()));
            }
            return true;
        },
        progress), features.repaired);
}

}  // namespace kv::tools
