#include "tables/SortKeyColumns.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tables/SortComparison.h"

using kv::engine::FieldValue;

namespace {

uint64_t wholeBits(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }

uint64_t realBits(double d)
{
    if (d == 0) d = 0;  // -0 sorts as 0
    const auto bits = std::bit_cast<uint64_t>(d);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

// Bytes 8 * chunk to 8 * chunk + 7 of a text as a big-endian number, zeros past its end.
uint64_t textBits(const std::string& s, size_t chunk = 0)
{
    unsigned char head[8] = {};
    const size_t from = chunk * 8;
    if (from < s.size()) std::memcpy(head, s.data() + from, std::min<size_t>(8, s.size() - from));
    uint64_t bits = 0;
    for (unsigned char c : head) bits = (bits << 8) | c;
    return bits;
}

}  // namespace

void SortKeyColumn::reserveRows(size_t rows)
{
    ordered_.reserve(rows);
    if (isText()) texts_.reserve(rows);
}

void SortKeyColumn::add(const FieldValue& value)
{
    if (kind_ == kSortKeyWhole) {
        ordered_.push_back(wholeBits(VariantToWholeNumber(value)));
    } else if (kind_ == kSortKeyReal) {
        ordered_.push_back(realBits(VariantToSortReal(value)));
    } else {
        texts_.push_back(SortTextKey(value));
        ordered_.push_back(textBits(texts_.back()));
    }
}

int SortKeyColumn::compareRows(uint32_t left, uint32_t right) const
{
    const uint64_t l = ordered_[left], r = ordered_[right];
    if (l != r) return l < r ? -1 : 1;
    if (texts_.empty()) return 0;
    const int order = texts_[left].compare(texts_[right]);
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

namespace {

struct KeyedRow {
    uint64_t bits;
    uint32_t row;
};

// Beyond this many bytes of equal beginnings the texts are compared whole.
constexpr size_t kChunkLimit = 32;

class RowSorter {
public:
    explicit RowSorter(const std::vector<SortKeyColumn>& keys) : keys_(keys) {}

    // Orders by every key from `from` on, then the row.
    bool before(const KeyedRow& a, const KeyedRow& b, size_t from) const
    {
        for (size_t k = from; k < keys_.size(); ++k) {
            const int order = keys_[k].compareRows(a.row, b.row);
            if (order != 0) return order < 0;
        }
        return a.row < b.row;
    }

    void sortNumbers(std::vector<KeyedRow>& entries) const
    {
        std::sort(entries.begin(), entries.end(), [this](const KeyedRow& a, const KeyedRow& b) {
            if (a.bits != b.bits) return a.bits < b.bits;
            return before(a, b, 1);
        });
    }

    // The first key is text: sorted by eight bytes at a time, each run of
    // equal bytes by the next eight, so most comparisons stay in one array.
    void sortTexts(KeyedRow* first, KeyedRow* last, size_t chunk) const
    {
        std::sort(first, last, [](const KeyedRow& a, const KeyedRow& b) { return a.bits < b.bits; });
        for (KeyedRow* run = first; run != last;) {
            KeyedRow* end = run + 1;
            while (end != last && end->bits == run->bits) ++end;
            if (end - run > 1) {
                bool longer = false, sameSize = true;
                const size_t size = keys_[0].textSize(run->row);
                for (KeyedRow* e = run; e != end; ++e) {
                    const size_t n = keys_[0].textSize(e->row);
                    longer = longer || n > (chunk + 1) * 8;
                    sameSize = sameSize && n == size;
                }
                if (longer && chunk + 1 < kChunkLimit) {
                    for (KeyedRow* e = run; e != end; ++e) e->bits = keys_[0].textChunk(e->row, chunk + 1);
                    sortTexts(run, end, chunk + 1);
                } else {
                    // Every byte was seen: texts of one length are equal, and the next keys decide.
                    const size_t from = !longer && sameSize ? 1 : 0;
                    std::sort(run, end, [this, from](const KeyedRow& a, const KeyedRow& b) { return before(a, b, from); });
                }
            }
            run = end;
        }
    }

private:
    const std::vector<SortKeyColumn>& keys_;
};

}  // namespace

size_t SortKeyColumn::textSize(uint32_t row) const { return texts_[row].size(); }

uint64_t SortKeyColumn::textChunk(uint32_t row, size_t chunk) const { return textBits(texts_[row], chunk); }

std::vector<uint32_t> SortRowOrder(const std::vector<SortKeyColumn>& keys, size_t rows, bool ascending,
                                   const std::atomic<bool>* cancel)
{
    // The first key's bits travel with the row.
    std::vector<KeyedRow> entries(rows);
    const SortKeyColumn* first = keys.empty() ? nullptr : &keys.front();
    for (uint32_t r = 0; r < rows; ++r) entries[r] = {first ? first->orderedBits(r) : 0, r};
    if (cancel && cancel->load(std::memory_order_relaxed)) return {};

    // Ties end at the row number, so the order is total and an unstable sort
    // gives what a stable one would. The sort itself is not broken off (a
    // changing order would be unsafe); cancel is looked at around it.
    RowSorter sorter(keys);
    if (first && first->isText())
        sorter.sortTexts(entries.data(), entries.data() + entries.size(), 0);
    else
        sorter.sortNumbers(entries);
    if (cancel && cancel->load(std::memory_order_relaxed)) return {};

    std::vector<uint32_t> order(rows);
    if (ascending)
        for (size_t i = 0; i < rows; ++i) order[i] = entries[i].row;
    else
        for (size_t i = 0; i < rows; ++i) order[i] = entries[rows - 1 - i].row;
    return order;
}
