// Fields added to and deleted from an OGR-backed class, straight in the data.
#include <ogrsf_frmts.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

namespace kv::engine {

using kv::com::ComError;

namespace {

bool keepsDbaseFields(GDALDataset* ds) { return isDriver(ds, "ESRI Shapefile"); }

// dBase files hold at most 10 bytes of a field name.
constexpr size_t kDbaseNameBytes = 10;

}  // namespace

void OgrFeatureClass::checkNewField(IField* field)
{
    if (!field) throw ComError(E_POINTER, IFieldsAlter::iid, "No field to add");
    const std::string name = field->name();
    if (name.empty()) throw ComError(E_INVALIDARG, IFieldsAlter::iid, "A field needs a name");
    if (keepsDbaseFields(source_->dataset.get()) && name.size() > kDbaseNameBytes)
        throw ComError(E_INVALIDARG, IFieldsAlter::iid,
                       "The field name \"" + name + "\" is too long for " + path_ +
                           ": dBase field names have at most 10 characters");
    if (fields()->find(name) != -1 || kv::com::asciiEqualsNoCase(name, keyName_))
        throw ComError(E_INVALIDARG, IFieldsAlter::iid, "A field named \"" + name + "\" exists in " + path_);
    if (edits_ && !edits_->empty())
        throw ComError(E_FAIL, IFieldsAlter::iid, "Fields cannot change while edits of " + path_ + " are not saved");
}

void OgrFeatureClass::fieldsAltered()
{
    if (edits_) edits_->dropHistory();
    // Written through, then read again by a handle of its own: features
    // read before keep the fields they were read with.
    if (source_->layer->SyncToDisk() != OGRERR_NONE)
        throw ComError(STG_E_WRITEFAULT, IFieldsAlter::iid, lastGdalError(path_ + " could not be written"));
    // Formats written whole when they close are closed first, unless a
    // cursor still reads them.
    if (source_.use_count() == 1) {
        CPLErrorReset();
        source_->layer = nullptr;
        source_->dataset.reset();
        if (CPLGetLastErrorType() >= CE_Failure)
            throw ComError(STG_E_WRITEFAULT, IFieldsAlter::iid, lastGdalError(path_ + " could not be written"));
    }
    GdalDatasetPtr ds = openGdalDataset(gdalName_.empty() ? path_ : gdalName_, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    OGRLayer* layer = ds ? ds->GetLayerByName(layerName_.c_str()) : nullptr;
    if (!layer) throw ComError(E_FAIL, IFieldsAlter::iid, lastGdalError(path_ + " cannot be opened again"));
    adopt(std::move(ds), layer, path_, false);
    readingCopies_.clear();
}

void OgrFeatureClass::alterFields(const std::function<void(OGRLayer&)>& change)
{
    // Files the driver rewrites in place (a dBase table gets every record
    // written anew) are changed in copies that replace them whole: a full
    // disk or a killed program leaves the old files as they were. A new
    // shapefile is put in its place first.
    if (staging_) flush();
    if (changesThroughCopy()) {
        if (edits_) edits_->dropHistory();
        changeThroughCopy(change);
        readingCopies_.clear();
        return;
    }
    ensureWritable();
    resetLayerState();
    change(*source_->layer);
    fieldsAltered();
}

HRESULT OgrFeatureClass::addField(IField* field)
{
    kv::com::clearErrorInfo();
    try {
        requireOpen(IFieldsAlter::iid);
        checkNewField(field);
        OGRFieldDefn defn("", OFTString);
        if (!ogrFieldFromEngine(field, defn))
            throw ComError(E_INVALIDARG, IFieldsAlter::iid,
                           "A field of type " + std::to_string(field->type()) + " cannot be added to " + path_);
        const bool valuesOnly = isDriver(source_->dataset.get(), "GeoJSON");
        const std::string cannot = "The field " + field->name() + " could not be added to " + path_;
        auto add = [&](OGRLayer& layer) {
            CPLErrorReset();
            if (layer.CreateField(&defn, TRUE) != OGRERR_NONE) throw ComError(E_FAIL, IFieldsAlter::iid, lastGdalError(cannot));
            // A file that keeps fields only by their values (GeoJSON) gets
            // the new field as an empty value of its first feature.
            if (!valuesOnly) return;
            layer.ResetReading();
            if (OGRFeatureUniquePtr first{layer.GetNextFeature()}) {
                first->SetFieldNull(layer.GetLayerDefn()->GetFieldCount() - 1);
                const OGRErr err = layer.SetFeature(first.get());
                if (err != OGRERR_NONE) throw ComError(E_FAIL, IFieldsAlter::iid, lastGdalError(cannot));
            }
        };
        alterFields(add);
        return S_OK;
    } catch (...) {
        return kv::com::resultOfCaughtError();
    }
}

HRESULT OgrFeatureClass::deleteField(const FieldValue& which)
{
    kv::com::clearErrorInfo();
    try {
        requireOpen(IFieldsAlter::iid);
        auto all = fields();
        int32_t index = -1;
        if (const auto* text = std::get_if<std::string>(&which)) index = all->find(*text);
        else if (const auto* number = std::get_if<int64_t>(&which))
            index = *number >= 0 && *number < all->count() ? static_cast<int32_t>(*number) : -1;
        if (index < 0)
            throw ComError(E_INVALIDARG, IFieldsAlter::iid, "No field " + toText(which) + " to delete in " + path_);
        if (all->count() <= 1)
            throw ComError(E_INVALIDARG, IFieldsAlter::iid, "The last field of " + path_ + " cannot be deleted");
        if (edits_ && !edits_->empty())
            throw ComError(E_FAIL, IFieldsAlter::iid, "Fields cannot change while edits of " + path_ + " are not saved");
        const std::string name = all->field(index)->name();
        alterFields([&](OGRLayer& layer) {
            const int ogrIndex = layer.GetLayerDefn()->GetFieldIndex(name.c_str());
            CPLErrorReset();
            if (ogrIndex < 0 || layer.DeleteField(ogrIndex) != OGRERR_NONE)
                throw ComError(E_FAIL, IFieldsAlter::iid, lastGdalError("The field " + name + " could not be deleted from " + path_));
        });
        return S_OK;
    } catch (...) {
        return kv::com::resultOfCaughtError();
    }
}

}  // namespace kv::engine
