/*
 * Keeps row keys by position, as 32-bit numbers or as texts; kind_ tells which of the two vectors
 * counts. Rows are read in order through a cursor or directly by position, and positionOf goes
 * from a key back to its position. That search relies on sort data made on first need, so code
 * that changes the keys must call noteChange, as assignKeys and add do.
 */
#include "engine/data/RowSet.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;

namespace {

// A whole-number key as a 32-bit value; none for anything else.
std::optional<int32_t> wholeKey(const FieldValue& key)
{
    // A double counts when it has no fraction: 3.0 gives 3, while 3.5, NaN and values outside 32
    // bits give none.
    if (const auto* i = std::get_if<int64_t>(&key))
        if (*i >= INT32_MIN && *i <= INT32_MAX) return static_cast<int32_t>(*i);
    if (const auto* d = std::get_if<double>(&key))
        if (std::isfinite(*d) && *d == std::floor(*d) && *d >= INT32_MIN && *d <= INT32_MAX) return static_cast<int32_t>(*d);
    return std::nullopt;
}

}  // namespace

void RowSet::assignKeys(std::vector<int32_t> keys)
{
    kind_ = kRowKeyWhole;
    texts_.clear();
    keys_ = std::move(keys);
    capacity_ = static_cast<int32_t>(keys_.size());
    cursor_ = 0;
    noteChange();
}

int32_t RowSet::count()
{
    return static_cast<int32_t>(kind_ == kRowKeyText ? texts_.size() : keys_.size());
}

bool RowSet::next(FieldValue& key, int32_t& id)
{
    if (cursor_ >= static_cast<size_t>(count())) return false;
    const size_t at = cursor_++;
    if (kind_ == kRowKeyText) {
        key = texts_[at];
        // Text rows have no number of their own, so the position serves as the id; whole-number
        // rows give the key itself.
        id = static_cast<int32_t>(at);
    } else {
        key = static_cast<int64_t>(keys_[at]);
        id = keys_[at];
    }
    return true;
}

FieldValue RowSet::keyAt(int32_t position)
{
    if (position < 0 || position >= count()) return {};
    if (kind_ == kRowKeyText) return texts_[static_cast<size_t>(position)];
    return static_cast<int64_t>(keys_[static_cast<size_t>(position)]);
}

int32_t RowSet::positionOf(const FieldValue& key)
{
    if (kind_ == kRowKeyText) {
        if (const auto* t = std::get_if<std::string>(&key)) {
            // Texts have no index: each lookup walks them from the start and gives the first
            // match.
            auto it = std::find(texts_.begin(), texts_.end(), *t);
            return it == texts_.end() ? -1 : static_cast<int32_t>(it - texts_.begin());
        }
        return -1;
    }
    const auto k = wholeKey(key);
    if (!k) return -1;
    if (!sortedKnown_) {
        ascending_ = std::is_sorted(keys_.begin(), keys_.end());
        sortedKnown_ = true;
    }
    if (ascending_) {
        auto it = std::lower_bound(keys_.begin(), keys_.end(), *k);
        return it != keys_.end() && *it == *k ? static_cast<int32_t>(it - keys_.begin()) : -1;
    }
    // noteChange empties byKey_, so a size unlike that of keys_ means the index must be built.
    // Keys 30, 10, 20 give positions 1, 2, 0, and a search for 20 then finds position 2.
    if (byKey_.size() != keys_.size()) {
        byKey_.resize(keys_.size());
        std::iota(byKey_.begin(), byKey_.end(), 0);
        // A stable sort keeps equal keys in row order, so a repeated key gives its first position,
        // as in the ascending case.
        std::stable_sort(byKey_.begin(), byKey_.end(), [this](int32_t a, int32_t b) { return keys_[size_t(a)] < keys_[size_t(b)]; });
    }
    auto it = std::lower_bound(byKey_.begin(), byKey_.end(), *k,
                               [this](int32_t pos, int32_t value) { return keys_[size_t(pos)] < value; });
    return it != byKey_.end() && keys_[size_t(*it)] == *k ? *it : -1;
}

void RowSet::setCapacity(int32_t rows)
{
    if (rows < 0) throw ComError(E_INVALIDARG, IRowBuffer::iid, "A row set cannot hold " + std::to_string(rows) + " rows");
    capacity_ = rows;
    if (kind_ == kRowKeyText) texts_.reserve(static_cast<size_t>(rows));
    else
        keys_.reserve(static_cast<size_t>(rows));
}

void RowSet::setKeyKind(int32_t kind)
{
    if (kind != kRowKeyWhole && kind != kRowKeyText)
        throw ComError(E_INVALIDARG, IRowBuffer::iid, "Row keys are whole numbers (1) or texts (16), not " + std::to_string(kind));
    // The kind can change only while the set is empty, as stored keys are not converted.
    if (kind != kind_ && count() > 0) throw ComError(E_UNEXPECTED, IRowBuffer::iid, "The row set already holds keys");
    kind_ = kind;
}

void RowSet::add(int32_t position, const FieldValue& key)
{
    if (position < 0) throw ComError(E_INVALIDARG, IRowBuffer::iid, "Row positions start at 0");
    const size_t at = static_cast<size_t>(position);
    if (kind_ == kRowKeyText) {
        const auto* t = std::get_if<std::string>(&key);
        if (!t) throw ComError(E_INVALIDARG, IRowBuffer::iid, "The row set holds text keys");
        // Writing past the end fills the gap with empty texts, or with zeros for whole keys: a
        // first add at position 3 makes count() 4.
        if (texts_.size() <= at) texts_.resize(at + 1);
        texts_[at] = *t;
    } else {
        const auto k = wholeKey(key);
        if (!k) throw ComError(E_INVALIDARG, IRowBuffer::iid, "\"" + toText(key) + "\" is not a whole-number key");
        if (keys_.size() <= at) keys_.resize(at + 1);
        keys_[at] = *k;
    }
    // Capacity follows the count upwards but does not limit it; add goes past it freely.
    capacity_ = std::max(capacity_, count());
    noteChange();
}

}  // namespace kv::engine
