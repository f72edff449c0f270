/*
 * Holds edits to a raster's attribute table in memory, on top of the table as it was read, and
 * writes them to the .aux.xml on save. A row checks each value through fitted and passes its
 * changes to keep, which records them as an operation and puts them in the map that value looks in
 * first. undo and redo move applied_ along the list of operations and rewrite that map. save
 * patches a freshly parsed copy of the file, checks the staged result, and only then swaps it in.
 */
#include "engine/formats/raster/RasterTableEdits.h"

#include <QByteArrayView>
#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cpl_conv.h>
#include <cpl_minixml.h>
#include <filesystem>
#include <memory>
#include <gdal_rat.h>

#include "engine/data/FieldTypes.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/saving/SaveJournal.h"
#include "engine/data/IEditOperation.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/files/AtomicFile.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// A row of the table read through the session: values set on it wait in the
// row until it is stored, then in the session until it saves them.
class EditedRasterRow : public kv::com::ComObject<ITableRow> {
public:
    EditedRasterRow(std::shared_ptr<RasterTableEdits> edits, std::shared_ptr<const RasterValueTable> table,
                    int32_t position)
        : edits_(std::move(edits)), table_(std::move(table)), position_(position)
    {
    }
    FieldValue value(int32_t index) override
    {
        // A value set but not yet stored shows only through this row object.
        if (auto it = pending_.find(index); it != pending_.end()) return it->second;
        return edits_->value(position_, index);
    }
    // Checked here, so a value that does not fit throws at once and never reaches pending_.
    void setValue(int32_t index, const FieldValue& value) override { pending_[index] = edits_->fitted(index, value); }
    ComPtr<IFields> fields() override { return table_->fields(); }
    int32_t id() override { return position_; }
    void deleteRow() override
    {
        throw ComError(E_NOTIMPL, ITableRow::iid, "Rows cannot be deleted from a raster's attribute table");
    }
    void store() override
    {
        if (pending_.empty()) return;
        edits_->keep(position_, pending_);
        pending_.clear();
    }
    void discard() override { pending_.clear(); }

private:
    std::shared_ptr<RasterTableEdits> edits_;
    std::shared_ptr<const RasterValueTable> table_;
    int32_t position_;
    std::map<int32_t, FieldValue> pending_;
};

class EditedRasterCursor : public kv::com::ComObject<ITableCursor> {
public:
    // The count is fixed when the cursor is made; past the last row nextRow gives a null pointer
    // each time.
    explicit EditedRasterCursor(std::shared_ptr<RasterTableEdits> edits, int32_t count)
        : edits_(std::move(edits)), count_(count)
    {
    }
    ComPtr<ITableRow> nextRow() override { return next_ < count_ ? edits_->row(next_++) : ComPtr<ITableRow>(); }

private:
    std::shared_ptr<RasterTableEdits> edits_;
    int32_t count_;
    int32_t next_ = 0;
};

// Owns a parsed document. Nodes found in it are borrowed and die with it, except one detached with
// CPLRemoveXMLChild, which must be destroyed separately.
struct XmlTree {
    CPLXMLNode* root = nullptr;
    ~XmlTree()
    {
        if (root) CPLDestroyXMLNode(root);
    }
};

// The band's PAMRasterBand element and its table in the parsed .aux.xml.
CPLXMLNode* bandNode(CPLXMLNode* root, int band)
{
    // The equals sign makes the search look at root and its siblings, not only its children; root
    // may be the XML declaration, with PAMDataset beside it.
    CPLXMLNode* dataset = root ? CPLGetXMLNode(root, "=PAMDataset") : nullptr;
    // A PAMRasterBand without a band attribute counts as band 1.
    for (CPLXMLNode* n = dataset ? dataset->psChild : nullptr; n; n = n->psNext)
        if (n->eType == CXT_Element && kv::com::asciiEqualsNoCase(n->pszValue, "PAMRasterBand") &&
            atoi(CPLGetXMLValue(n, "band", "1")) == band)
            return n;
    return nullptr;
}

CPLXMLNode* tableNode(CPLXMLNode* band) { return band ? CPLGetXMLNode(band, "GDALRasterAttributeTable") : nullptr; }

// The value the table holds in a cell, in the session's terms.
FieldValue cellValue(GDALRasterAttributeTable& rat, int row, int column)
{
    // Integers are widened to int64_t, the type fitted gives whole numbers, because save compares
    // the two directly.
    switch (rat.GetTypeOfCol(column)) {
    case GFT_Integer: return int64_t(rat.GetValueAsInt(row, column));
    case GFT_Real: return rat.GetValueAsDouble(row, column);
    default: return std::string(rat.GetValueAsString(row, column));
    }
}

}  // namespace

RasterTableEdits::RasterTableEdits(std::string rasterPath, std::shared_ptr<const RasterValueTable> table)
    : rasterPath_(std::move(rasterPath)), table_(std::move(table))
{
}

std::string RasterTableEdits::auxPath(const std::string& rasterPath) { return rasterPath + ".aux.xml"; }

bool RasterTableEdits::savable(const std::string& rasterPath, int band)
{
    XmlTree tree{CPLParseXMLFile(auxPath(rasterPath).c_str())};
    return tableNode(bandNode(tree.root, band)) != nullptr;
}

FieldValue RasterTableEdits::value(int32_t row, int32_t field) const
{
    if (auto it = values_.find({row, field}); it != values_.end()) return it->second;
    return table_->value(row, field);
}

ComPtr<ITableRow> RasterTableEdits::row(int32_t position)
{
    if (position < 0 || position >= table_->rowCount()) return {};
    // The row shares ownership of the session, which must itself already be held by a shared_ptr
    // for shared_from_this to work.
    return kv::com::make<EditedRasterRow>(shared_from_this(), table_, position).query<ITableRow>();
}

ComPtr<ITableCursor> RasterTableEdits::rows()
{
    return kv::com::make<EditedRasterCursor>(shared_from_this(), table_->rowCount()).query<ITableCursor>();
}

FieldValue RasterTableEdits::fitted(int32_t field, const FieldValue& value) const
{
    ComPtr<IFields> fields = table_->fields();
    ComPtr<IField> definition = field >= 0 && field < fields->count() ? fields->field(field) : ComPtr<IField>();
    if (!definition || table_->column(field) < 0)
        throw ComError(E_INVALIDARG, ITableRow::iid, "The field cannot be changed in a raster's attribute table");
    const int32_t type = definition->type();
    if (isTextFieldType(type)) return isNull(value) ? FieldValue(std::string()) : FieldValue(toText(value));
    const auto number = toNumber(value);
    if (!number || !std::isfinite(*number))
        throw ComError(E_INVALIDARG, ITableRow::iid, "\"" + toText(value) + "\" is not a number for " + definition->name());
    if (!isIntegerFieldType(type)) return *number;
    // Fractions are refused rather than rounded: 12.0 becomes 12, 12.5 throws. The bound keeps the
    // cast to int in save within range; being on the magnitude, it refuses -2147483648 too.
    if (*number != std::floor(*number) || std::fabs(*number) > 2147483647.0)
        throw ComError(E_INVALIDARG, ITableRow::iid,
                       "\"" + toText(value) + "\" is not a whole number " + definition->name() + " holds");
    return int64_t(*number);
}

void RasterTableEdits::keep(int32_t row, const std::map<int32_t, FieldValue>& values)
{
    // Nests inside an operation the caller has open, so several stores can form one step of undo.
    startOperation();
    for (const auto& [field, after] : values) {
        const FieldValue before = value(row, field);
        // Storing an equal value records nothing, and an operation left empty is not added to the
        // list.
        if (before == after) continue;
        open_.push_back({row, field, before, after});
        values_[{row, field}] = after;
    }
    stopOperation();
}

void RasterTableEdits::startOperation() { ++depth_; }

void RasterTableEdits::stopOperation()
{
    // Only the outermost stop closes the operation: start, keep, keep, stop takes depth_ through
    // 1, 2, 1, 2, 1, 0 and adds one entry. A stop without a start is ignored.
    if (depth_ == 0 || --depth_ > 0 || open_.empty()) return;
    // A new operation drops the ones taken back before it.
    operations_.resize(applied_);
    // With three operations of which two were undone, applied_ is 1, so the list was cut to one
    // entry and now grows to two.
    operations_.push_back(std::move(open_));
    open_.clear();
    ++applied_;
}

void RasterTableEdits::apply(const std::vector<Change>& operation, bool undo)
{
    // Backwards, because one operation can change a cell twice: after 1 to 2 and 2 to 3, undoing
    // in reverse ends at 1, while going forwards would end at 2.
    if (undo)
        for (auto it = operation.rbegin(); it != operation.rend(); ++it) values_[{it->row, it->field}] = it->before;
    else
        for (const Change& c : operation) values_[{c.row, c.field}] = c.after;
}

void RasterTableEdits::undo(int32_t count)
{
    // applied_ splits the list: entries below it are in force, those from it on can be redone. A
    // count beyond what is left just stops at the end.
    for (; count > 0 && applied_ > 0; --count) apply(operations_[--applied_], true);
}

void RasterTableEdits::redo(int32_t count)
{
    for (; count > 0 && applied_ < operations_.size(); --count) apply(operations_[applied_++], false);
}

void RasterTableEdits::save()
{
    const std::string aux = auxPath(rasterPath_);
    // Parsed anew so that everything else now in the file is carried over into the new one.
    XmlTree tree{CPLParseXMLFile(aux.c_str())};
    CPLXMLNode* band = bandNode(tree.root, table_->band());
    CPLXMLNode* stored = tableNode(band);
    if (!stored) throw ComError(E_FAIL, IEditOperation::iid, aux + " no longer holds the raster's attribute table");
    GDALDefaultRasterAttributeTable rat;
    if (rat.XMLInit(stored, "") != CE_None)
        throw ComError(E_FAIL, IEditOperation::iid, "The attribute table in " + aux + " cannot be read");
    // Each value changed and not taken back, into its column of the table.
    std::vector<std::pair<std::pair<int32_t, int32_t>, FieldValue>> written;
    for (const auto& [at, v] : values_) {
        const int column = table_->column(at.second);
        if (column < 0 || column >= rat.GetColumnCount() || at.first >= rat.GetRowCount())
            throw ComError(E_FAIL, IEditOperation::iid, "The attribute table in " + aux + " changed since it was read");
        if (v == table_->value(at.first, at.second)) continue;
        // std::get throws on the wrong alternative, so this relies on fitted having given integer
        // columns int64_t and real columns double.
        switch (rat.GetTypeOfCol(column)) {
        case GFT_Integer: rat.SetValue(at.first, column, int(std::get<int64_t>(v))); break;
        case GFT_Real: rat.SetValue(at.first, column, std::get<double>(v)); break;
        default: rat.SetValue(at.first, column, toText(v).c_str()); break;
        }
        written.emplace_back(at, v);
    }
    if (written.empty()) {
        operations_.clear();
        applied_ = 0;
        return;
    }
    // rat already holds its own copy of the table, so the old element can go; the tree then owns
    // the element Serialize returns and frees it with the rest.
    CPLRemoveXMLChild(band, stored);
    CPLDestroyXMLNode(stored);
    CPLAddXMLChild(band, rat.Serialize());

    const std::string name = std::filesystem::path(aux).filename().string();
    FileSetSwap swap(aux);
    const std::string staged = swap.staged(name);
    {
        // Written whole with the system's reason when it cannot be (GDAL's
        // own writer tells none), and named as the user knows the file.
        const std::unique_ptr<char, void (*)(void*)> text(CPLSerializeXMLTree(tree.root), VSIFree);
        const std::string xml = text ? text.get() : "";
        kv::files::AtomicFile out(QString::fromStdString(staged));
        if (xml.empty() || !out.open() || !out.write(QByteArrayView(xml.data(), qsizetype(xml.size()))) || !out.commit()) {
            const int error = out.error() ? out.error() : EIO;
            throw ComError(error == ENOSPC || error == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT, IEditOperation::iid,
                           "Cannot write " + aux + ": " + savejournal::errorWords(error) + "; nothing was saved");
        }
    }
    // Read back as the next open reads it: every value written must be there.
    {
        XmlTree back{CPLParseXMLFile(staged.c_str())};
        CPLXMLNode* again = tableNode(bandNode(back.root, table_->band()));
        GDALDefaultRasterAttributeTable check;
        if (!again || check.XMLInit(again, "") != CE_None || check.GetRowCount() != rat.GetRowCount())
            throw ComError(E_FAIL, IEditOperation::iid, "The new " + name + " could not be read back; nothing was saved");
        // The comparison is exact, so a real number that lost digits in its text form also fails
        // the save.
        for (const auto& [at, v] : written)
            if (!(cellValue(check, at.first, table_->column(at.second)) == v))
                throw ComError(E_FAIL, IEditOperation::iid,
                               "The new " + name + " did not keep the value written; nothing was saved");
    }
    // Reached only once the staged file has passed. The operations are cleared after replace, so
    // that a swap that throws leaves them in place.
    swap.add(name);
    swap.replace();
    operations_.clear();
    applied_ = 0;
}

}  // namespace kv::engine
