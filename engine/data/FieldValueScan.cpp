#include "engine/data/FieldValueScan.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
constexpr int64_t kProgressEvery = 4096;

// Calls visit(value) for the field of every feature passing where; false when progress stopped it.
template <class Visit>
bool scanField(IFeatureClass* fc, const std::string& field, const std::string& where, const ScanProgress& progress,
               Visit&& visit)
{
    if (!fc) throw kv::com::ComError(E_POINTER, IFeatureClass::iid, "There is no feature class to read.");
    auto fields = fc->fields();
    const int32_t index = fields ? fields->find(field) : -1;
    if (index == -1)
        throw kv::com::ComError(E_INVALIDARG, IFeatureClass::iid, "The field \"" + field + "\" does not exist.");
    auto filter = kv::com::make<SpatialFilter>();
    if (!where.empty()) filter->setWhereClause(where);
    filter->setSubFields("[" + field + "]");
    auto cursor = fc->search(static_cast<IFeatureFilter*>(filter.get()));
    if (!cursor) return true;
    int64_t read = 0;
    for (;;) {
        // Released before the next call, so the cursor reuses the feature object.
        kv::com::ComPtr<IFeature> f = cursor->next();
        if (!f) break;
        visit(f->value(index));
        if (++read % kProgressEvery == 0 && progress && !progress(read)) return false;
    }
    return true;
}
}  // namespace

bool ReadFieldNumbers(IFeatureClass* fc, const std::string& field, const std::string& where, std::vector<double>& out,
                      const ScanProgress& progress)
{
    out.clear();
    return scanField(fc, field, where, progress, [&](const FieldValue& v) {
        if (const std::optional<double> d = toNumber(v); d && std::isfinite(*d)) out.push_back(*d);
    });
}

bool ReadDistinctValues(IFeatureClass* fc, const std::string& field, const std::string& where, DistinctValues& out,
                        const ScanProgress& progress)
{
    out = {};
    std::unordered_set<int64_t> whole;
    std::unordered_set<double> real;
    std::unordered_set<std::string> text;
    const bool done = scanField(fc, field, where, progress, [&](const FieldValue& v) {
        if (const auto* i = std::get_if<int64_t>(&v)) {
            whole.insert(*i);
        } else if (const auto* d = std::get_if<double>(&v)) {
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
    numbers.reserve(whole.size() + real.size());
    for (int64_t i : whole) numbers.emplace_back(i);
    for (double d : real)
        if (!(std::trunc(d) == d && std::abs(d) < 9.0e18 && whole.count(int64_t(d)))) numbers.emplace_back(d);
    auto asDouble = [](const FieldValue& v) {
        return std::holds_alternative<int64_t>(v) ? double(std::get<int64_t>(v)) : std::get<double>(v);
    };
    std::sort(numbers.begin(), numbers.end(), [&](const FieldValue& a, const FieldValue& b) { return asDouble(a) < asDouble(b); });
    std::vector<std::string> texts(text.begin(), text.end());
    std::sort(texts.begin(), texts.end());
    out.values = std::move(numbers);
    out.values.reserve(out.values.size() + texts.size());
    for (auto& s : texts) out.values.emplace_back(std::move(s));
    return done;
}

}  // namespace kv::engine
