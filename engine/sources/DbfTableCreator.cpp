/*
 * Makes a new dBase table and lets a client fill it in one edit session. createDbfTable turns the
 * given fields into dBase columns and puts an empty table in place at once; startEdit then builds
 * a second table in a staging folder, rows from createTableRow write themselves into it through
 * writeRow, and endEdit checks it and swaps it over the empty one. Both rounds go through stage
 * and commit, which work from path_ and fields_. Failures caught on the way are kept in status_
 * and error_ as well as being returned or thrown.
 */
#include "engine/sources/DbfTableCreator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/saving/StagedFileSet.h"
#include "engine/data/IFeature.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

// Limits of a dBase column: bytes in a name, bytes in a text, and characters in a written number.
constexpr size_t kNameBytes = 10;
constexpr int32_t kMaxTextLength = 254;
constexpr int32_t kMaxNumberWidth = 20;

// The longest start of s within `bytes` bytes that does not split a UTF-8 character.
std::string cutBytes(const std::string& s, size_t bytes)
{
    if (s.size() <= bytes) return s;
    // With s longer than the limit, s[n] is the first byte cut off. If it continues a character, n
    // steps back to that character's first byte: nine ASCII letters and a two-byte "é" cut to 10
    // bytes leave the nine letters.
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

const DataFormat& dbaseFormat()
{
    const DataFormat* f = dataFormats().byId("dbase");
    if (!f) throw ComError(E_NOTIMPL, IDbfTableCreator::iid, "dBase tables cannot be written");
    return *f;
}

// A dBase column for an engine field (the key field has none).
ComPtr<IField> dbaseField(IField* in, const std::string& name)
{
    const int32_t type = in->type();
    int32_t length = in->length(), decimals = 0;
    if (auto p = kv::com::query<IFieldPrecision>(in)) decimals = p->precision();
    auto out = kv::com::make<FieldDefinition>(name, kFieldTypeText);
    // The default widths hold only values their type can hold: 9 digits fit an int32, 18 an int64.
    // Unsigned 32-bit counts as wide, as its values pass the int32 range. A given length is kept
    // up to 20.
    if (isIntegerFieldType(type)) {
        const int32_t t = baseFieldType(type);
        const bool wide = t == kFieldTypeInt64 || t == kFieldTypeUInt64 || t == kFieldTypeUInt32;
        out->setType(wide ? t : kFieldTypeInt32);
        out->setLength(length > 0 ? std::min(length, kMaxNumberWidth) : (wide ? 18 : 9));
    } else if (isRealFieldType(type)) {
        out->setType(kFieldTypeDouble);
        if (length <= 0) {
            length = 19;
            decimals = 11;
        }
        length = std::min(length, kMaxNumberWidth);
        out->setLength(length);
        // Two characters stay free for a digit and the decimal point: a length of 20 with 25
        // decimals asked for gives 18. The inner max keeps the upper bound from going below zero,
        // which std::clamp does not allow.
        out->setPrecision(std::clamp(decimals, 0, std::max(0, length - 2)));
    } else if (isDateFieldType(type) || isBoolFieldType(type)) {
        out->setType(baseFieldType(type));
    } else {
        // Whatever is left becomes text, the type the definition was made with; without a length
        // it gets 50.
        out->setLength(length > 0 ? std::min(length, kMaxTextLength) : 50);
    }
    return out.query<IField>();
}

}  // namespace

// Names stay unique after the cut, compared without regard to ASCII case. "POPULATION_2010" and
// "POPULATION_2020" both cut to "POPULATION"; the first keeps it and the second becomes
// "POPULATI_1". The result has one name for each input, in the same order, which createDbfTable
// relies on to pair them with the fields.
std::vector<std::string> dbaseFieldNames(const std::vector<std::string>& names)
{
    std::vector<std::string> cut;
    std::multiset<std::string> reserved;
    for (const auto& n : names) {
        cut.push_back(n.empty() ? std::string("FIELD") : cutBytes(n, kNameBytes));
        reserved.insert(kv::com::asciiUppered(cut.back()));
    }
    std::set<std::string> taken;
    std::vector<std::string> out;
    for (const auto& c : cut) {
        std::string name = c;
        if (taken.count(kv::com::asciiUppered(name))) {
            for (int k = 1;; ++k) {
                const std::string suffix = "_" + std::to_string(k);
                name = cutBytes(c, kNameBytes - suffix.size()) + suffix;
                const std::string key = kv::com::asciiUppered(name);
                // A made-up name also avoids the cut names of later fields: "A", "A", "A_1" gives
                // "A", "A_2", "A_1", so the third field keeps its own name.
                if (!taken.count(key) && !reserved.count(key)) break;
            }
        }
        taken.insert(kv::com::asciiUppered(name));
        out.push_back(name);
    }
    return out;
}

// The new table is made in the staging folder of a replacement of the
// target's files, which takes it (and its companions) all or nothing.
struct DbfTableCreator::Staging {
    std::unique_ptr<FileSetSwap> swap;
    std::string file;
    ComPtr<IFeatureClass> table;
    // Rows stored so far: the id the next row gets, and the count commit expects to read back.
    int64_t rows = 0;
    // Set when a row could not be written; endEdit then drops the staged table instead of
    // committing it.
    bool broken = false;

    // The table lets go of its file before the staging folder goes.
    ~Staging() { table = nullptr; }
};

namespace {

// A row of the session: values are checked against the field types when put
// and written when the row is stored.
class DbfNewRow : public kv::com::ComObject<ITableRow> {
public:
    // The size of values_ is read through the member fields_, as the parameter has been moved from
    // by then; fields_ must stay declared before values_.
    DbfNewRow(DbfTableCreator* owner, ComPtr<IFields> fields)
        : owner_(owner), fields_(std::move(fields)), values_(static_cast<size_t>(fields_->count()))
    {
    }

    FieldValue value(int32_t index) override
    {
        // A row has no id until it is stored, so its key reads as null before that.
        if (index == kObjectIdFieldIndex) return id_ < 0 ? FieldValue{} : FieldValue{int64_t(id_)};
        return values_[check(index)];
    }
    void setValue(int32_t index, const FieldValue& v) override
    {
        const size_t i = check(index);
        if (isNull(v)) {
            values_[i] = v;
            return;
        }
        auto field = fields_->field(index);
        const int32_t type = field->type();
        if (isNumericFieldType(type)) {
            const auto n = toNumber(v);
            if (!n || !std::isfinite(*n))
                throw ComError(E_INVALIDARG, ITableRow::iid,
                               "\"" + toText(v) + "\" is not a number for the field " + field->name());
            if (isIntegerFieldType(type)) {
                // The bound lies just under 2^63 (about 9.22e18), so the cast below cannot
                // overflow. 3.0 is taken as 3, and 3.5 is refused.
                if (*n != std::floor(*n) || std::fabs(*n) >= 9.2e18)
                    throw ComError(E_INVALIDARG, ITableRow::iid,
                                   "\"" + toText(v) + "\" is not a whole number for the field " + field->name());
                values_[i] = static_cast<int64_t>(*n);
            } else {
                values_[i] = *n;
            }
            return;
        }
        // Text fields take any value as its text; values for dates and booleans are kept as given
        // and not checked here.
        values_[i] = isTextFieldType(type) ? FieldValue{toText(v)} : v;
    }
    ComPtr<IFields> fields() override { return fields_; }
    int32_t id() override { return id_; }
    void deleteRow() override { throw ComError(E_NOTIMPL, ITableRow::iid, "A new table's rows cannot be deleted"); }
    void store() override
    {
        if (id_ >= 0) throw ComError(E_UNEXPECTED, ITableRow::iid, "The row is in the table already");
        // If writeRow throws, id_ stays -1 and the row does not count as stored.
        id_ = owner_->writeRow(values_);
    }
    void discard() override { std::fill(values_.begin(), values_.end(), FieldValue{}); }

private:
    size_t check(int32_t index) const
    {
        if (index < 0 || index >= static_cast<int32_t>(values_.size()))
            throw ComError(E_INVALIDARG, ITableRow::iid, "The row has no field " + std::to_string(index));
        return static_cast<size_t>(index);
    }

    // Keeps the creator alive for as long as a client holds the row, since store() calls back into
    // it.
    ComPtr<DbfTableCreator> owner_;
    ComPtr<IFields> fields_;
    std::vector<FieldValue> values_;
    int32_t id_ = -1;
};

}  // namespace

DbfTableCreator::DbfTableCreator() = default;
// Defined here, where Staging is a complete type, as deleting session_ needs it.
DbfTableCreator::~DbfTableCreator() = default;

void DbfTableCreator::fail(HRESULT hr, const std::string& text)
{
    // A success code passed in by mistake becomes E_FAIL, so the status after a failure never
    // reads as success.
    status_ = FAILED(hr) ? hr : E_FAIL;
    error_ = text;
}

bool DbfTableCreator::createDbfTable(const std::string& path, IFields* fields, int32_t)
{
    status_ = S_OK;
    error_.clear();
    try {
        if (session_) throw ComError(E_UNEXPECTED, IDbfTableCreator::iid, "The table " + path_ + " is being filled");
        const DataFormat* format = dataFormats().forEnding(path);
        if (!format || format != &dbaseFormat())
            throw ComError(E_INVALIDARG, IDbfTableCreator::iid, path + " is not the name of a dBase table");
        // A .dbf can be the attribute table of another data set beside it; replacing it would part
        // that set from its attributes.
        for (const std::string& other : dataFormats().attributeSharers(path)) {
            std::error_code ec;
            if (fs::exists(other, ec))
                throw ComError(E_ACCESSDENIED, IDbfTableCreator::iid, path + " holds the attributes of " + other + " and is not replaced");
        }
        std::vector<ComPtr<IField>> given;
        // The key field is left out, so column numbers count only the remaining fields, from 0. A
        // null collection gives no fields and ends in the error below.
        for (int32_t i = 0, n = fields ? fields->count() : 0; i < n; ++i)
            if (auto f = fields->field(i); f && f->type() != kObjectIdFieldType) given.push_back(f);
        if (given.empty()) throw ComError(E_INVALIDARG, IDbfTableCreator::iid, "A dBase table needs at least one field: " + path);
        std::vector<std::string> names;
        for (auto& f : given) names.push_back(f->name());
        names = dbaseFieldNames(names);
        auto collection = kv::com::make<FieldsEdit>();
        for (size_t i = 0; i < given.size(); ++i) collection->add(dbaseField(given[i].get(), names[i]));

        path_ = path;
        fields_ = collection.query<IFields>();
        filled_ = false;
        auto staging = stage();
        // Commits with zero rows, so a valid empty table stands at the path before any session
        // starts.
        commit(*staging, 0);
        return true;
    } catch (const ComError& e) {
        fail(e.result(), e.text());
    } catch (const std::exception& e) {
        fail(E_FAIL, path + ": " + e.what());
    }
    fields_ = nullptr;
    return false;
}

std::unique_ptr<DbfTableCreator::Staging> DbfTableCreator::stage()
{
    const fs::path target(path_);
    const DataFormat& format = dbaseFormat();
    auto s = std::make_unique<Staging>();
    try {
        s->swap = std::make_unique<FileSetSwap>(path_);
    } catch (const ComError& e) {
        throw ComError(e.result(), IDbfTableCreator::iid, e.text());
    }
    // The staged file bears the target's own name, because takeStagedSet adds files by name and
    // each takes its namesake's place.
    s->file = s->swap->staged(target.filename().string());
    NewClass spec;
    spec.path = s->file;
    spec.kind = kGeometryNone;
    // The system's encoding (UTF-8, named in a .cpg beside the table): texts
    // in any script are kept, where a one-byte code page would lose them.
    spec.codePage = -1;
    spec.fields = fields_.get();
    try {
        s->table = format.create(spec);
    } catch (const ComError& e) {
        throw ComError(e.result(), IDbfTableCreator::iid, "Cannot write " + path_ + ": " + e.text());
    }
    return s;
}

// Proves the staged table before anything at the target is touched: it is flushed, closed, opened
// again, and its row and field counts compared. The reading handle ends with the first try block,
// so it is released before the files are swapped.
void DbfTableCreator::commit(Staging& s, int64_t rows)
{
    const std::string broken = "The table " + path_ + " could not be written whole";
    try {
        if (auto edit = s.table.query<IFeatureClassEdit>()) edit->flush();
        s.table = nullptr;  // closes the file
        auto back = dbaseFormat().open(s.file, {}).query<IFeatureClass>();
        if (!back || back->featureCount(nullptr) != rows || back->fields()->count() != fields_->count())
            throw ComError(STG_E_WRITEFAULT, IDbfTableCreator::iid, broken);
    } catch (const ComError& e) {
        // The mismatch error thrown above already begins with this text; only other errors get it
        // put in front.
        throw ComError(e.result(), IDbfTableCreator::iid, e.text().rfind(broken, 0) == 0 ? e.text() : broken + ": " + e.text());
    }
    // The table and its companions (the code page) take the old ones'
    // places together; an old companion the new table has not goes with them.
    try {
        takeStagedSet(*s.swap, path_, dbaseFormat().setEndings(path_));
        s.swap->replace();
    } catch (const ComError& e) {
        throw ComError(e.result(), IDbfTableCreator::iid, e.text());
    }
}

ComPtr<IFields> DbfTableCreator::tableFields() { return fields_; }

ComPtr<ITableRow> DbfTableCreator::createTableRow()
{
    if (!session_) throw ComError(E_UNEXPECTED, IEditableDataset::iid, "Rows are added to a new table inside its edit session");
    return kv::com::make<DbfNewRow>(this, fields_).query<ITableRow>();
}

bool DbfTableCreator::startEdit()
{
    // A second session after a successful one is refused, as it would start from an empty table
    // and replace the filled one. createDbfTable clears filled_. A session that failed leaves it
    // unset, so another may be started.
    if (!fields_ || session_ || filled_) return false;
    try {
        session_ = stage();
        status_ = S_OK;
        error_.clear();
        return true;
    } catch (const ComError& e) {
        fail(e.result(), e.text());
    }
    return false;
}

void DbfTableCreator::endEdit()
{
    if (!session_) return;
    // Taken out of session_ first, so the session counts as ended on every path, and the staging
    // is destroyed on return. When the commit fails before the swap, the empty table from
    // createDbfTable stays in place.
    std::unique_ptr<Staging> s = std::move(session_);
    if (s->broken) return;  // the failed row's reason stays
    try {
        commit(*s, s->rows);
        filled_ = true;
    } catch (const ComError& e) {
        fail(e.result(), e.text());
    }
}

int32_t DbfTableCreator::editState() { return session_ ? 1 : 0; }

int32_t DbfTableCreator::writeRow(const std::vector<FieldValue>& values)
{
    if (!session_) throw ComError(E_UNEXPECTED, ITableRow::iid, "The new table's edit session has ended");
    // After one failed row, each later one fails with the same first reason, so a table with a gap
    // is never committed.
    if (session_->broken) throw ComError(status_, ITableRow::iid, error_);
    try {
        auto feature = session_->table->newFeature();
        // Null values are left unset in the new feature. The index i fits both sides, as the row
        // and the staged table were made from the same fields_.
        for (size_t i = 0; i < values.size(); ++i)
            if (!isNull(values[i])) feature->setValue(static_cast<int32_t>(i), values[i]);
        feature->store();
        // Ids count from 0 in the order rows are stored, not the order they were created.
        return static_cast<int32_t>(session_->rows++);
    } catch (const ComError& e) {
        session_->broken = true;
        fail(e.result(), "Cannot write a row of " + path_ + ": " + e.text());
        throw ComError(status_, ITableRow::iid, error_);
    }
}

}  // namespace kv::engine
