/*
 * Presents one OGR record to the engine as a feature or table row: reads turn its fields and shape
 * into engine values, and the setters change only the record held in memory. A change reaches the
 * class through store or deleteFeature, which hand it to the edit session when one is open and
 * otherwise write to the layer after ensureWritable. Two flags kept beside the record, new and
 * deleted, steer those calls: store creates a new record, rewrites a stored one and refuses a
 * deleted one. discard goes back to what the class holds now.
 */
#include "engine/formats/ogr/OgrFeature.h"

#include <cinttypes>
#include <cmath>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cstdio>
#include <ogrsf_frmts.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/OgrGeometry.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

FieldValue ogrFieldValue(OGRFeature* f, int i)
{
    // A field never set and one set to null both read as the empty value.
    if (!f->IsFieldSetAndNotNull(i)) return {};
    const OGRFieldDefn* d = f->GetDefnRef()->GetFieldDefn(i);
    switch (d->GetType()) {
    case OFTInteger: return static_cast<int64_t>(f->GetFieldAsInteger(i));
    case OFTInteger64: return static_cast<int64_t>(f->GetFieldAsInteger64(i));
    case OFTReal: return f->GetFieldAsDouble(i);
    case OFTString: return std::string(f->GetFieldAsString(i));
    case OFTDate:
    case OFTDateTime: {
        int y, mo, da, h, mi, tz;
        float s;
        if (!f->GetFieldAsDateTime(i, &y, &mo, &da, &h, &mi, &s, &tz)) return {};
        char buf[40];
        // A time of exactly midnight is left out, so a date-time of 2024-05-01 00:00:00 reads
        // "2024-05-01". Other times are cut to whole seconds: 12:30:59.7 gives "12:30:59".
        if (d->GetType() == OFTDate || (h == 0 && mi == 0 && s == 0))
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, da);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, da, h, mi, static_cast<int>(s));
        return std::string(buf);
    }
    default: return std::string(f->GetFieldAsString(i));
    }
}

namespace {

// A shape in the form its class stores: Z and M as the class declares them,
// and a single shape in a class of multi-shapes as a multi-shape of one part.
// A class without a declared type takes the shape as it is.
OGRGeometry* storedForm(OGRGeometry* g, OGRwkbGeometryType declared)
{
    // The caller must go on with the returned pointer: forceTo consumes the shape it is given and
    // may return another object. A point bound for a multi-point class with Z comes back as a
    // multi-point of one part with Z switched on. A multi-shape in a class of single shapes is not
    // split.
    const OGRwkbGeometryType flat = wkbFlatten(declared);
    if (flat == wkbUnknown || flat == wkbNone || flat == wkbGeometryCollection) return g;
    const OGRwkbGeometryType own = wkbFlatten(g->getGeometryType());
    if ((flat == wkbMultiPoint && own == wkbPoint) || (flat == wkbMultiLineString && own == wkbLineString) ||
        (flat == wkbMultiPolygon && own == wkbPolygon))
        g = OGRGeometryFactory::forceTo(g, flat);
    g->set3D(OGR_GT_HasZ(declared));
    g->setMeasured(OGR_GT_HasM(declared));
    return g;
}

}  // namespace

OgrFeature::OgrFeature(OgrFeatureClass* owner, OGRFeatureUniquePtr feature, bool isNew)
    : owner_(owner), feature_(std::move(feature)), isNew_(isNew)
{
}

OgrFeature::~OgrFeature() = default;

// Clearing the deleted mark lets the same object serve for another record after its last one was
// deleted.
void OgrFeature::reset(OGRFeatureUniquePtr feature, bool isNew)
{
    feature_ = std::move(feature);
    isNew_ = isNew;
    deleted_ = false;
}

// The shape still belongs to the held record: the pointer is good only until the shape is replaced
// or reset swaps the record.
const OGRGeometry* OgrFeature::ogrGeometry() const { return feature_ ? feature_->GetGeometryRef() : nullptr; }

FieldValue OgrFeature::value(int32_t index)
{
    // Index -2 stands for the record's identifier, which is no OGR field. A record not yet stored
    // has none and gives the empty value.
    if (index == -2) {
        if (isNew_ || feature_->GetFID() == OGRNullFID) return {};
        return static_cast<int64_t>(feature_->GetFID());
    }
    if (index < 0 || index >= feature_->GetFieldCount())
        throw ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(index) + " is out of range");
    return ogrFieldValue(feature_.get(), index);
}

FieldValue OgrFeature::valueByName(const std::string& name)
{
    const int32_t i = owner_->fields()->find(name);
    // Only -1 means not found; -2 must pass, since value answers it with the identifier.
    if (i == -1) throw ComError(E_INVALIDARG, IFeature::iid, "No field named " + name);
    return value(i);
}

void OgrFeature::setValue(int32_t index, const FieldValue& v)
{
    // Unlike value, this refuses -2: the identifier cannot be set through a field.
    if (index < 0 || index >= feature_->GetFieldCount())
        throw ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(index) + " cannot be set");
    if (isNull(v)) {
        feature_->SetFieldNull(index);
        return;
    }
    const OGRFieldType t = feature_->GetDefnRef()->GetFieldDefn(index)->GetType();
    if (t == OFTInteger || t == OFTInteger64 || t == OFTReal) {
        auto n = toNumber(v);
        if (!n) throw ComError(E_INVALIDARG, IFeature::iid, "\"" + toText(v) + "\" is not a number");
        // A whole-number field takes 3.0 but refuses 3.5, infinity and NaN. The 9.2e18 bound lies
        // just under the 64-bit limit, so the cast cannot overflow.
        if (t == OFTReal) feature_->SetField(index, *n);
        else if (std::isfinite(*n) && *n == std::floor(*n) && std::fabs(*n) < 9.2e18)
            feature_->SetField(index, static_cast<GIntBig>(*n));
        else
            throw ComError(E_INVALIDARG, IFeature::iid, "\"" + toText(v) + "\" is not a whole number");
        return;
    }
    const std::string text = toText(v);
    // Checked before the field is touched, so a refused text leaves the old value in place.
    refuseTooLong(index, text);
    feature_->SetField(index, text.c_str());
}

void OgrFeature::refuseTooLong(int32_t index, const std::string& text) const
{
    // A user's edit of a text longer than the field's width is refused here
    // instead of losing its end unseen when the session is saved. Writing
    // new data (an export, a tool's output) keeps the format's own rule: an
    // export cuts texts to the output's width, as it says.
    if (!owner_ || !owner_->inEditSession()) return;
    const OGRFieldDefn* defn = feature_->GetDefnRef()->GetFieldDefn(index);
    const int width = defn->GetWidth();
    // UTF-8 never has fewer bytes than characters, so a text whose bytes fit passes under either
    // measure and the encoding need not be asked.
    if (width <= 0 || defn->GetType() != OFTString || text.size() <= size_t(width)) return;
    // A dBase file measures its texts in bytes of its encoding: UTF-8 bytes
    // when it keeps UTF-8 (or is not recoded), one byte a character in a
    // single-byte code page. The other formats count characters.
    OGRLayer* layer = owner_ && owner_->source() ? owner_->source()->layer : nullptr;
    const char* encoding = layer ? layer->GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE") : nullptr;
    // With a width of 5, "Größe" is 7 bytes and is refused where bytes count, but its 5 characters
    // fit elsewhere. An empty encoding counts bytes; a layer that reports none counts characters.
    const bool bytes = encoding && (!*encoding || kv::com::asciiEqualsNoCase(encoding, CPL_ENC_UTF8));
    const size_t length = bytes ? text.size() : size_t(CPLStrlenUTF8(text.c_str()));
    if (length <= size_t(width)) return;
    throw ComError(E_INVALIDARG, IFeature::iid,
                   "The text has " + std::to_string(length) + (bytes ? " bytes" : " characters") + ", but the field " +
                       defn->GetNameRef() + " holds " + std::to_string(width) + (bytes ? " bytes." : " characters."));
}

ComPtr<IFields> OgrFeature::fields() { return owner_->fields(); }

ComPtr<IGeometry> OgrFeature::geometry()
{
    const OGRGeometry* g = ogrGeometry();
    if (!g) return {};
    return fromOgr(g, owner_->spatialReference().get());
}

void OgrFeature::setGeometry(IGeometry* shape)
{
    if (!shape) {
        feature_->SetGeometryDirectly(nullptr);
        return;
    }
    ComPtr<IGeometry> g(shape);
    auto target = owner_->spatialReference();
    auto own = shape->spatialReference();
    // Projected only when both systems are known and differ; otherwise the coordinates are taken
    // as they are.
    if (target && own && !own->isSame(target.get())) g = shape->project(target.get());
    auto og = toOgr(g.get());
    if (!og) throw ComError(E_INVALIDARG, IFeature::iid, "The shape cannot be stored in this class");
    const OgrSource* source = owner_->source();
    // The record takes ownership here, hence the release. A shape that could not be converted has
    // thrown by now, leaving the old one untouched.
    feature_->SetGeometryDirectly(source && source->layer ? storedForm(og.release(), source->layer->GetGeomType())
                                                          : og.release());
}

ComPtr<IEnvelope> OgrFeature::extent()
{
    const OGRGeometry* g = ogrGeometry();
    if (!g || g->IsEmpty()) return makeEnvelope();
    OGREnvelope e;
    g->getEnvelope(&e);
    return makeEnvelope(e.MinX, e.MinY, e.MaxX, e.MaxY, owner_->spatialReference().get());
}

// Little-endian ISO WKB, sized beforehand by WkbSize: a 2D point takes 21 bytes. Without a shape,
// or when the export fails, the result is empty.
std::vector<uint8_t> OgrFeature::shapeWkb()
{
    const OGRGeometry* g = ogrGeometry();
    if (!g) return {};
    std::vector<uint8_t> out(static_cast<size_t>(g->WkbSize()));
    if (g->exportToWkb(wkbNDR, out.data(), wkbVariantIso) != OGRERR_NONE) return {};
    return out;
}

int32_t OgrFeature::oid()
{
    if (isNew_ || feature_->GetFID() == OGRNullFID) return -1;
    return static_cast<int32_t>(feature_->GetFID());
}

void OgrFeature::deleteFeature()
{
    // A record never stored has nothing to delete, and a second call does nothing.
    if (isNew_ || deleted_) return;
    if (owner_->inEditSession()) {
        owner_->deleteInSession(feature_->GetFID());
        deleted_ = true;
        return;
    }
    // The layer is fetched only after this call, which may reopen the data and replace the source.
    owner_->ensureWritable();
    CPLErrorReset();
    if (owner_->source()->layer->DeleteFeature(feature_->GetFID()) != OGRERR_NONE)
        throw ComError(E_FAIL, IFeature::iid, lastGdalError(owner_->path() + ": the feature could not be deleted"));
    deleted_ = true;
}

void OgrFeature::store()
{
    if (deleted_) throw ComError(E_FAIL, IFeature::iid, "The feature was deleted");
    // The record's definition needs no check on this path: the session's save copies each kept
    // record into one of the target layer's definition.
    if (owner_->inEditSession()) {
        // Kept by the session until it saves; a new feature gets its identifier now.
        owner_->keepInSession(*feature_, isNew_);
        // Cleared only once the session has kept the record, so a failed store can be tried again
        // as new and a later one counts as a change.
        isNew_ = false;
        return;
    }
    owner_->ensureWritable();
    OGRLayer* layer = owner_->source()->layer;
    // The layer's definition object may have been replaced by a reopen.
    if (feature_->GetDefnRef() != layer->GetLayerDefn()) {
        // SetFrom matches fields by name, and TRUE lets it pass over those without a counterpart.
        // It does not carry the identifier over, and SetFeature needs that to find the record.
        OGRFeatureUniquePtr moved(new OGRFeature(layer->GetLayerDefn()));
        moved->SetFrom(feature_.get(), TRUE);
        moved->SetFID(feature_->GetFID());
        reset(std::move(moved), isNew_);
    }
    CPLErrorReset();
    const OGRErr err = isNew_ ? layer->CreateFeature(feature_.get()) : layer->SetFeature(feature_.get());
    if (err != OGRERR_NONE)
        throw owner_->writeError(owner_->path() + ": the feature could not be stored", IFeature::iid);
    isNew_ = false;
}

void OgrFeature::discard()
{
    if (isNew_) return;
    // currentFeature looks in the session's edits before the file, so this returns to the last
    // stored state, not necessarily the saved one. If the record is gone, the held one stays as it
    // is.
    if (OGRFeatureUniquePtr fresh = owner_->currentFeature(feature_->GetFID())) reset(std::move(fresh), false);
}

bool OgrFeature::shapeBuffer(GeometryBuffer& out)
{
    const OGRGeometry* g = ogrGeometry();
    // Cleared even when there is no shape, so a reused buffer cannot show the previous feature's.
    out.clear();
    if (!g) return false;
    return ogrToBuffer(*g, out);
}

WKSEnvelope OgrFeature::shapeExtent()
{
    WKSEnvelope r;
    const OGRGeometry* g = ogrGeometry();
    // A missing or empty shape leaves the envelope as its default construction made it.
    if (!g || g->IsEmpty()) return r;
    OGREnvelope e;
    g->getEnvelope(&e);
    r.minx = e.MinX;
    r.miny = e.MinY;
    r.maxx = e.MaxX;
    r.maxy = e.MaxY;
    return r;
}

}  // namespace kv::engine
