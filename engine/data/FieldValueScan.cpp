/*
 * Reads field values from the features of a class that pass a where clause and reduces them to
 * number lists, distinct values, combined keys or a maximum. The public functions all go through
 * one scan loop, which resolves the names, runs the cursor and reports progress, while each
 * supplies its own step per feature. When progress stops a scan they return false, and the output
 * holds the result of the features read until then.
 */
#include "engine/data/FieldValueScan.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
constexpr int64_t kProgressEvery = 4096;

// Calls visit(values) with the fields' values of every feature passing where,
// in the order the fields are named; false when progress stopped it.
template <class Visit>
bool scanFields(IFeatureClass* fc, const std::vector<std::string>& names, const std::string& where,
                const ScanProgress& progress, Visit&& visit)
{
    if (!fc) throw kv::com::ComError(E_POINTER, IFeatureClass::iid, "There is no feature class to read.");
    auto fields = fc->fields();
    // Names are resolved before the search, so a missing field throws before any feature is read.
    // Only -1 counts as missing, which lets through the key field's index, -2. For fields A and B
    // the list asked of the cursor becomes "[A],[B]".
    std::vector<int32_t> indexes;
    std::string subFields;
    for (const std::string& name : names) {
        const int32_t index = fields ? fields->find(name) : -1;
        if (index == -1)
            throw kv::com::ComError(E_INVALIDARG, IFeatureClass::iid, "The field \"" + name + "\" does not exist.");
        indexes.push_back(index);
        subFields += (subFields.empty() ? "[" : ",[") + name + "]";
    }
    auto filter = kv::com::make<SpatialFilter>();
    if (!where.empty()) filter->setWhereClause(where);
    filter->setSubFields(subFields);
    auto cursor = fc->search(static_cast<IFeatureFilter*>(filter.get()));
    // No cursor counts as a completed scan with no features.
    if (!cursor) return true;
    // One vector is refilled for each feature, so visit must copy what it wants to keep.
    std::vector<FieldValue> values(indexes.size());
    int64_t read = 0;
    for (;;) {
        // Released before the next call, so the cursor reuses the feature object.
        kv::com::ComPtr<IFeature> f = cursor->next();
        if (!f) break;
        for (size_t i = 0; i < indexes.size(); ++i) values[i] = f->value(indexes[i]);
        visit(values);
        // Progress is asked after features 4096, 8192 and so on, each already visited, so a stop
        // at 4096 still includes that feature's values.
        if (++read % kProgressEvery == 0 && progress && !progress(read)) return false;
    }
    return true;
}

template <class Visit>
bool scanField(IFeatureClass* fc, const std::string& field, const std::string& where, const ScanProgress& progress,
               Visit&& visit)
{
    return scanFields(fc, {field}, where, progress, [&](const std::vector<FieldValue>& v) { visit(v[0]); });
}

// Text such as "inf" or "nan" parses as a number, so toNumber alone would let it into sums and
// comparisons.
std::optional<double> finiteNumber(const FieldValue& v)
{
    const std::optional<double> d = toNumber(v);
    return d && std::isfinite(*d) ? d : std::nullopt;
}
}  // namespace

// NULLs and values that are no finite number are left out, so out can be shorter than the number
// of features read.
bool ReadFieldNumbers(IFeatureClass* fc, const std::string& field, const std::string& where, std::vector<double>& out,
                      const ScanProgress& progress)
{
    out.clear();
    return scanField(fc, field, where, progress, [&](const FieldValue& v) {
        if (const std::optional<double> d = finiteNumber(v)) out.push_back(*d);
    });
}

bool ReadNormalisedNumbers(IFeatureClass* fc, const std::string& field, const std::string& divisor,
                           const std::string& where, std::vector<double>& out, const ScanProgress& progress)
{
    if (divisor.empty()) return ReadFieldNumbers(fc, field, where, out, progress);
    out.clear();
    return scanFields(fc, {field, divisor}, where, progress, [&](const std::vector<FieldValue>& v) {
        const std::optional<double> n = finiteNumber(v[0]), d = finiteNumber(v[1]);
        // A feature counts only if both values are finite, the divisor is not 0 and the quotient
        // does not overflow: 50 by 4 gives 12.5, while 1e300 by 1e-300 is dropped.
        if (n && d && *d != 0 && std::isfinite(*n / *d)) out.push_back(*n / *d);
    });
}

bool ReadDistinctKeys(IFeatureClass* fc, const std::vector<std::string>& fields, const std::string& separator,
                      const std::string& where, std::vector<std::string>& out, const ScanProgress& progress)
{
    out.clear();
    std::unordered_set<std::string> keys;
    std::string key;
    const bool done = scanFields(fc, fields, where, progress, [&](const std::vector<FieldValue>& v) {
        key.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            // The separator goes between values even when one is NULL, which becomes empty text: 3
            // and NULL with ";" give "3;", so the position of each value still shows.
            if (i > 0) key += separator;
            key += toText(v[i]);
        }
        if (!keys.count(key)) keys.insert(key);
    });
    out.assign(keys.begin(), keys.end());
    // The hash set has no order of its own; sorting by bytes makes the result repeatable.
    std::sort(out.begin(), out.end());
    return done;
}

// Gives the largest single value, or with sums the largest total per feature, each divided by the
// divisor if one is named. The maximum stays -1 when no feature is read.
bool ReadFieldsMaximum(IFeatureClass* fc, const std::vector<std::string>& fields, const std::string& divisor,
                       bool sums, const std::string& where, double& maximum, const ScanProgress& progress)
{
    maximum = -1;
    std::vector<std::string> names = fields;
    // The divisor is read as one more field after the others, so its value stands at index n.
    if (!divisor.empty()) names.push_back(divisor);
    const size_t n = fields.size();
    auto take = [&maximum](double v) {
        if (maximum == -1 || v > maximum) maximum = v;
    };
    return scanFields(fc, names, where, progress, [&](const std::vector<FieldValue>& v) {
        // An unreadable or zero divisor makes the feature's values 0, where ReadNormalisedNumbers
        // would skip the feature. With 10 and 30 divided by 4, the single values are 2.5 and 7.5,
        // and their sum is 10.
        const double d = divisor.empty() ? 1 : finiteNumber(v[n]).value_or(0);
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = d == 0 ? 0 : finiteNumber(v[i]).value_or(0) / d;
            sums ? void(sum += x) : take(x);
        }
        if (sums) take(sum);
    });
}

bool ReadDistinctValues(IFeatureClass* fc, const std::string& field, const std::string& where, DistinctValues& out,
                        const ScanProgress& progress)
{
    out = {};
    // One set per type keeps text "5" apart from the number 5.
    std::unordered_set<int64_t> whole;
    std::unordered_set<double> real;
    std::unordered_set<std::string> text;
    const bool done = scanField(fc, field, where, progress, [&](const FieldValue& v) {
        if (const auto* i = std::get_if<int64_t>(&v)) {
            whole.insert(*i);
        } else if (const auto* d = std::get_if<double>(&v)) {
            // NaN does not equal itself, so the set would keep every one, and it would break the
            // ordering the sort needs.
            if (!std::isnan(*d)) real.insert(*d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            text.insert(*s);
        } else {
            ++out.nullCount;
        }
    });
    // Numbers: whole and real ones in one ascending run; a real number equal to
    // a whole one is the same value.
    std::vector<FieldValue> numbers;
    // A real 3.0 is dropped when whole 3 was read. The size limit in the test keeps the conversion
    // to int64_t in range, as converting a larger real would be undefined.
    numbers.reserve(whole.size() + real.size());
    for (int64_t i : whole) numbers.emplace_back(i);
    for (double d : real)
        if (!(std::trunc(d) == d && std::abs(d) < 9.0e18 && whole.count(int64_t(d)))) numbers.emplace_back(d);
    // Whole and real numbers are compared as doubles, so 2, 2.5 and 3 sort together whatever type
    // each has.
    auto asDouble = [](const FieldValue& v) {
        return std::holds_alternative<int64_t>(v) ? double(std::get<int64_t>(v)) : std::get<double>(v);
    };
    std::sort(numbers.begin(), numbers.end(), [&](const FieldValue& a, const FieldValue& b) { return asDouble(a) < asDouble(b); });
    std::vector<std::string> texts(text.begin(), text.end());
    std::sort(texts.begin(), texts.end());
    out.values = std::move(numbers);
    out.values.reserve(out.values.size() + texts.size());
    // Texts follow all the numbers, in byte order.
    for (auto& s : texts) out.values.emplace_back(std::move(s));
    return done;
}

}  // namespace kv::engine
