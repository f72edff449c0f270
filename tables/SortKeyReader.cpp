/*
 * Reads a feature class or a table in one forward pass and keeps, for each record taken, a row key
 * and one value per sort key. A factory fills in the source, the first readSome opens its cursor,
 * and each further call goes on where the last one stopped, so callers can read in batches.
 * rowKeys_ and the columns grow together: index i means the same record in all of them.
 */
#include "tables/SortKeyReader.h"

#include <algorithm>
#include <optional>

#include "engine/expressions/ExpressionValue.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/FilterRestriction.h"
#include "platform/com/ComError.h"
#include "tables/SortComparison.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;

namespace {

// Days since 1899-12-30 (the day numbers dates sort by as numbers) of a
// stored date text, the time as the fraction.
std::optional<double> dateSerial(const std::string& text)
{
    int64_t seconds = 0;
    bool hasTime = false;
    if (!kv::engine::expr::parseDateText(text, seconds, hasTime)) return std::nullopt;
    // 25569 days lie between 1899-12-30 and 1970-01-01, so 43200 seconds (noon of the first day of
    // 1970) become 25569.5.
    constexpr double kDaysBefore1970 = 25569;
    return double(seconds) / 86400.0 + kDaysBefore1970;
}

std::string joinedNames(IFields* fields, const std::vector<SortKeySource>& keys)
{
    std::string names;
    for (const auto& k : keys) {
        // Negative fields stand for the identifier or the row number, which addValues supplies
        // without reading a data field.
        if (k.field < 0) continue;
        auto field = fields->field(k.field);
        if (!field) continue;
        if (!names.empty()) names += ',';
        names += field->name();
    }
    if (names.empty()) {
        // No field of the data is needed: naming the key field leaves out all others.
        auto key = fields->field(kv::engine::kObjectIdFieldIndex);
        names = key ? key->name() : std::string("\x01");
    }
    return names;
}

}  // namespace

SortKeyReader::SortKeyReader(std::vector<SortKeySource> keys) : keys_(std::move(keys))
{
    // One column per key in the same order, so addValues can use a single index for keys_,
    // dateField_ and columns_.
    for (const auto& k : keys_) columns_.emplace_back(k.kind);
}

SortKeyReader SortKeyReader::overFeatures(ComPtr<IFeatureClass> featureClass, IFeatureFilter* rowSource,
                                          const std::string& definitionQuery, std::vector<SortKeySource> keys)
{
    SortKeyReader reader(std::move(keys));
    if (!featureClass) throw kv::com::ComError(E_POINTER, IFeatureClass::iid, "No data to sort");
    auto fields = featureClass->fields();
    // Uses reader.keys_, because the parameter keys was already moved from.
    reader.filter_ = kv::engine::restrictFilter(rowSource, definitionQuery, joinedNames(fields.get(), reader.keys_));
    reader.featureClass_ = std::move(featureClass);
    return reader;
}

SortKeyReader SortKeyReader::overTableRows(ComPtr<ITable> table, std::vector<SortKeySource> keys,
                                           std::vector<int32_t> positions, bool onlyPositions)
{
    SortKeyReader reader(std::move(keys));
    if (!table) throw kv::com::ComError(E_POINTER, ITable::iid, "No table to sort");
    reader.table_ = std::move(table);
    reader.positions_ = std::move(positions);
    // readSome compares the positions with a rising row count and steps on by one per match, so
    // they must ascend without repeats: {5, 2, 5} becomes {2, 5}. A repeat left in would never
    // match again and would block the positions after it.
    std::sort(reader.positions_.begin(), reader.positions_.end());
    reader.positions_.erase(std::unique(reader.positions_.begin(), reader.positions_.end()), reader.positions_.end());
    reader.onlyPositions_ = onlyPositions;
    return reader;
}

void SortKeyReader::open()
{
    opened_ = true;
    ComPtr<IFields> fields;
    if (featureClass_) {
        fields = featureClass_->fields();
        features_ = featureClass_->search(filter_.get());
        if (!features_) throw kv::com::ComError(E_FAIL, IFeatureClass::iid, "The records could not be read");
    } else {
        fields = table_->tableFields();
        rows_ = table_->rows(kv::engine::restrictFilter(nullptr, {}, joinedNames(fields.get(), keys_)).get());
        if (!rows_) throw kv::com::ComError(E_FAIL, ITable::iid, "The rows could not be read");
    }
    for (const auto& k : keys_) {
        auto field = k.field >= 0 && fields ? fields->field(k.field) : nullptr;
        // Looked up once per key, so that addValues need not ask for the field type again at every
        // record; special fields get false.
        dateField_.push_back(field && kv::engine::isDateFieldType(field->type()));
    }
    const size_t reserve = expected_ > 0 ? size_t(expected_) : (onlyPositions_ ? positions_.size() : 0);
    rowKeys_.reserve(reserve);
    for (auto& c : columns_) c.reserveRows(reserve);
}

void SortKeyReader::addValues(IFeature* feature, ITableRow* row, int32_t identifier)
{
    for (size_t k = 0; k < keys_.size(); ++k) {
        const int32_t field = keys_[k].field;
        FieldValue value;
        // The row key is pushed only after this call, so rowKeys_.size() is the zero-based number
        // of the record being added.
        if (field == kSortFieldIdentifier)
            value = int64_t(identifier);
        else if (field < 0)
            value = int64_t(rowKeys_.size());
        else
            value = feature ? feature->value(field) : row->value(field);
        // For a numeric key a date stored as text is turned into its day number; text that does
        // not parse goes to the column unchanged.
        if (dateField_[k] && keys_[k].kind != kSortKeyText)
            if (const auto* text = std::get_if<std::string>(&value))
                if (auto serial = dateSerial(*text)) value = *serial;
        columns_[k].add(value);
    }
}

// The end is noticed only when the cursor gives nothing more: ten records read with a limit of 5
// return true, true, then false.
bool SortKeyReader::readSome(size_t limit)
{
    if (done_) return false;
    if (!opened_) open();
    size_t added = 0;
    while (added < limit) {
        if (features_) {
            auto feature = features_->next();
            if (!feature) {
                done_ = true;
                break;
            }
            const int32_t oid = feature->oid();
            const int32_t key = oid < 0 ? int32_t(rowKeys_.size()) : oid;
            addValues(feature.get(), nullptr, key);
            rowKeys_.push_back(key);
            ++added;
            continue;
        }
        // Once the last wanted position was found, the rest of the table is not read.
        auto row = onlyPositions_ && nextPosition_ >= positions_.size() ? nullptr : rows_->nextRow();
        if (!row) {
            done_ = true;
            break;
        }
        // Counts skipped rows too, since positions refer to the whole table. With {2, 5}, rows 0,
        // 1, 3 and 4 are passed over and reading ends before row 6.
        const int32_t position = position_++;
        if (onlyPositions_) {
            if (positions_[nextPosition_] != position) continue;
            ++nextPosition_;
        }
        addValues(nullptr, row.get(), row->id());
        rowKeys_.push_back(position);
        ++added;
    }
    if (done_) {
        // The cursors are let go as soon as the end is reached; later calls return at done_ and do
        // not need them.
        features_ = nullptr;
        rows_ = nullptr;
    }
    return !done_;
}
