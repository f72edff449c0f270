#include "engine/formats/kvg/KvgFeatureClass.h"

#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <ogrsf_frmts.h>

#include "engine/data/CodePages.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/SharedSetFiles.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/kvg/KvgFeature.h"
#include "engine/formats/ogr/OgrLayerCreation.h"
#include "engine/saving/SaveRecovery.h"
#include "engine/data/ShapeCodes.h"
#include "engine/data/SiblingFile.h"
#include "engine/saving/StagedFileSet.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/files/AtomicFile.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

std::string replaceExt(const std::string& path, const char* ext)
{
    fs::path p(path);
    p.replace_extension(ext);
    return p.string();
}

// The files of a KVG set at path, as the format table names them.
std::vector<std::string> kvgSetEndings(const std::string& path)
{
    const DataFormat* kvg = dataFormats().byId("kvg");
    if (!kvg) throw ComError(E_NOTIMPL, IFeatureClassEdit::iid, "KVG files cannot be written: " + path);
    return kvg->setEndings(path);
}

}  // namespace

KvgFeatureClass::KvgFeatureClass() = default;

KvgFeatureClass::~KvgFeatureClass()
{
    // An output released before flush is given up, as a shapefile's is: a
    // tool's run that was cancelled or failed leaves an older set of that
    // name as it was, never its own part-written features in its place. The
    // writer and the attribute file close before their staging folder goes.
    attributes_ = nullptr;
    writer_.reset();
    swap_.reset();
}

void KvgFeatureClass::requireOpen(const IID& iid) const
{
    if (!reader_ && !writer_) throw ComError(E_UNEXPECTED, iid, "The KVG feature class is not open");
}

void KvgFeatureClass::openPath(const std::string& path)
{
    ensureGdal();
    // The file and its companions may not belong together until a save of
    // them that was cut short is settled.
    settleBeforeOpen(path, dataFormats());
    std::unique_ptr<KvgReader> reader;
    try {
        reader = std::make_unique<KvgReader>(path);
    } catch (const KvgError& e) {
        throw e.forInterface(IFeatureClass::iid);
    }
    ComPtr<OgrFeatureClass> attrs;
    const std::string dbf = siblingFile(path, ".dbf");
    if (!dbf.empty()) {
        attrs = kv::com::make<DbaseTable>();
        attrs->openPath(dbf);
        if (static_cast<uint64_t>(attrs->rowCount()) != reader->recordCount())
            throw ComError(STG_E_DOCFILECORRUPT, IFeatureClass::iid,
                           fs::path(dbf).filename().string() + " holds " + std::to_string(attrs->rowCount()) +
                               " records but " + fs::path(path).filename().string() + " holds " +
                               std::to_string(reader->recordCount()) + " shapes");
    }
    ComPtr<ISpatialReference> sr;
    const std::string prj = siblingFile(path, ".prj");
    if (!prj.empty()) {
        // A coordinate system file is one short line: read no more than a sane bound.
        constexpr std::streamsize kMaxPrj = 64 * 1024;
        std::ifstream in(prj, std::ios::binary);
        std::string text(size_t(kMaxPrj) + 1, '\0');
        in.read(text.data(), kMaxPrj + 1);
        if (in.gcount() > kMaxPrj)
            throw ComError(STG_E_DOCFILECORRUPT, IFeatureClass::iid,
                           fs::path(prj).filename().string() + " is too large for a coordinate system file");
        text.resize(size_t(in.gcount()));
        sr = spatialReferenceFromText(text);
    }
    reader_ = std::move(reader);
    attributes_ = attrs;
    sr_ = sr;
    path_ = path;
    fields_ = nullptr;
}

ComPtr<IUnknown> KvgFeatureClass::readingCopy()
{
    if (!reader_ || writer_) return {};
    auto copy = readingCopies_.take([&]() -> ComPtr<KvgFeatureClass> {
        auto c = kv::com::make<KvgFeatureClass>();
        try {
            c->openPath(path_);
        } catch (const ComError& e) {
            // The caller reads through the class itself then; the log says why no copy opened.
            qWarning("%s: no reading copy: %s", path_.c_str(), e.text().c_str());
            return {};
        }
        return c;
    });
    if (!copy) return {};
    if (!copy->copyHasSystem_) {
        copy->sr_ = sr_ ? spatialReferenceFromText(sr_->wkt()) : nullptr;
        copy->copyHasSystem_ = true;
    }
    return ComPtr<IUnknown>(static_cast<IFeatureClass*>(copy.get()));
}

int32_t KvgFeatureClass::open(const std::string& path)
{
    return kv::com::keepingReason(0, [&] {
        openPath(path);
        return 1;
    });
}

bool KvgFeatureClass::create(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                             ISpatialReference* sr)
{
    return kv::com::keepingReason(false, [&] {
        createFile(path, fields, codePage, shapeCode, sr);
        return true;
    });
}

std::string KvgFeatureClass::foreignSetFile(const std::string& path)
{
    std::error_code ec;
    // The writer names its attribute file exactly so (replaceExt below).
    const std::string dbf = replaceExt(path, ".dbf");
    if (fs::exists(dbf, ec)) {
        // Beside an older KVG of that name the file is its own, unless a
        // shapefile of the same name shares it too.
        const bool ownKvg = fs::exists(path, ec);
        std::string shapefile;
        try {
            shapefile = siblingFile(path, ".shp");
        } catch (const ComError&) {
            shapefile = replaceExt(path, ".shp");  // something unreadable of that name: keep away from it
        }
        if (!ownKvg || !shapefile.empty()) return dbf;
    }
    // Any other file of the set that other data of that name keeps beside it
    // (the system of a raster "roads.tif" in "roads.prj"): a new KVG with a
    // system would replace it, one without would read it as its own.
    for (const std::string& ending : sharedSetEndings(path)) {
        const std::string file = replaceExt(path, ("." + ending).c_str());
        if (fs::exists(file, ec)) return file;
    }
    return {};
}

void KvgFeatureClass::createFile(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                                 ISpatialReference* sr)
{
    ensureGdal();
    if (!shapecode::isKvg(shapeCode))
        throw ComError(E_INVALIDARG, IKvgFeatureClass::iid, "KVG files have no geometry code " + std::to_string(shapeCode));
    if (!dataFormats().is(path, "kvg")) throw ComError(E_INVALIDARG, IKvgFeatureClass::iid, path + " is not a KVG file name");
    if (const std::string taken = foreignSetFile(path); !taken.empty())
        throw ComError(STG_E_ACCESSDENIED, IKvgFeatureClass::iid,
                       fs::path(path).filename().string() + " would replace " + fs::path(taken).filename().string() +
                           ", which belongs to other data of that name; choose another name");
    // The new file and its companions are made beside an old set of that
    // name, which they replace whole when the file is complete (flush).
    settleBeforeOpen(path, dataFormats());
    auto swap = std::make_unique<FileSetSwap>(path);
    const std::string stagedPath = swap->staged(fs::path(path).filename().string());
    const std::string dbfPath = replaceExt(stagedPath, ".dbf");
    std::unique_ptr<KvgWriter> writer;
    try {
        writer = std::make_unique<KvgWriter>(stagedPath, shapeCode);
    } catch (const KvgError& e) {
        throw e.forInterface(IKvgFeatureClass::iid);
    }
    GdalDatasetPtr ds = createVectorDataset("ESRI Shapefile", dbfPath, dataFormats());
    if (!ds) throw ComError(STG_E_WRITEFAULT, IKvgFeatureClass::iid, lastGdalError(dbfPath + " cannot be made"));
    if (codePage < 0) codePage = systemAnsiCodePage();
    CPLStringList opts;
    const std::string enc = encodingForCodePage(codePage);
    if (!enc.empty()) opts.SetNameValue("ENCODING", enc.c_str());
    OGRLayer* layer = createOgrLayer(*ds, fs::path(path).stem().string(), wkbNone, nullptr, fields, opts.List(),
                                     IKvgFeatureClass::iid);
    // The dBase driver wants at least one field; keep the record number.
    if (layer->GetLayerDefn()->GetFieldCount() == 0) {
        OGRFieldDefn id("ID", OFTInteger);
        if (layer->CreateField(&id) != OGRERR_NONE)
            throw ComError(STG_E_WRITEFAULT, IKvgFeatureClass::iid, lastGdalError(dbfPath + " cannot be made"));
    }
    if (sr) {
        const std::string prj = replaceExt(stagedPath, ".prj");
        QString reason;
        if (!kv::files::writeFileAtomically(QString::fromStdString(prj), sr->esriWkt(), &reason))
            throw ComError(STG_E_WRITEFAULT, IKvgFeatureClass::iid, prj + " cannot be written: " + reason.toStdString());
    }
    auto attrs = kv::com::make<OgrFeatureClass>();
    attrs->adopt(std::move(ds), layer, dbfPath, true);
    attributes_ = attrs;
    writer_ = std::move(writer);
    swap_ = std::move(swap);
    reader_.reset();
    path_ = path;
    sr_ = sr;
    createdCode_ = shapeCode;
    codePage_ = codePage;
    fields_ = nullptr;
}

int32_t KvgFeatureClass::codePage()
{
    if (codePage_) return codePage_;
    return attributes_ ? attributes_->codePage() : 0;
}

ComPtr<IFields> KvgFeatureClass::fields()
{
    requireOpen(IFeatureClass::iid);
    if (!fields_) {
        if (attributes_) fields_ = attributes_->fields();
        else
            fields_ = FieldsEdit::fromOgr(nullptr, "FID");
    }
    return fields_;
}

int32_t KvgFeatureClass::geometryKind()
{
    requireOpen(IFeatureClass::iid);
    return shapecode::kindOfKvg(code());
}

std::string KvgFeatureClass::typeText()
{
    switch (geometryKind()) {
    case kGeometryPoint: return "Point";
    case kGeometryLine: return "Polyline";
    default: return "Polygon";
    }
}

ComPtr<IFeatureCursor> KvgFeatureClass::search(IFeatureFilter* filter)
{
    requireOpen(IFeatureClass::iid);
    if (writer_) flush();
    return kv::com::make<KvgCursor>(this, filter);
}

int32_t KvgFeatureClass::featureCount(IFeatureFilter* filter)
{
    requireOpen(IFeatureClass::iid);
    if (writer_) flush();
    if (!filter) return static_cast<int32_t>(reader_->recordCount());
    return kv::com::make<KvgCursor>(this, filter)->count();
}

ComPtr<IFeature> KvgFeatureClass::newFeature()
{
    if (!writer_) throw ComError(E_ACCESSDENIED, IFeatureClass::iid, "This KVG file is not open for writing");
    OGRFeatureUniquePtr attrs(new OGRFeature(attributes_->source()->layer->GetLayerDefn()));
    return kv::com::make<KvgFeature>(this, -1, std::move(attrs), true);
}

ComPtr<IFeatureCursor> KvgFeatureClass::update(IFeatureFilter*)
{
    throw ComError(E_NOTIMPL, IFeatureClassEdit::iid, "KVG files are written once; they cannot be updated");
}

void KvgFeatureClass::appendShape(const GeometryBuffer& shape, OGRFeature* attrs)
{
    if (!writer_) throw ComError(E_ACCESSDENIED, IFeatureClassEdit::iid, "This KVG file is not open for writing");
    OGRLayer* layer = attributes_->source()->layer;
    try {
        writer_->append(shape);
    } catch (const KvgError& e) {
        throw e.forInterface(IFeatureClassEdit::iid);
    }
    OGRErr stored = OGRERR_NONE;
    if (attrs && attrs->GetDefnRef() == layer->GetLayerDefn()) {
        // A feature of this class: its values go as they are, without
        // matching fields by name for every record; its own id stays.
        const GIntBig id = attrs->GetFID();
        attrs->SetFID(OGRNullFID);
        stored = layer->CreateFeature(attrs);
        attrs->SetFID(id);
    } else {
        OGRFeature row(layer->GetLayerDefn());
        if (attrs) row.SetFrom(attrs, TRUE);
        row.SetFID(OGRNullFID);
        stored = layer->CreateFeature(&row);
    }
    if (stored != OGRERR_NONE)
        throw ComError(STG_E_WRITEFAULT, IFeatureClassEdit::iid, lastGdalError("Writing the attributes failed"));
}

void KvgFeatureClass::insert(IFeature* feature)
{
    if (!feature) throw ComError(E_POINTER, IFeatureClassEdit::iid, "No feature to insert");
    if (!writer_) throw ComError(E_ACCESSDENIED, IFeatureClassEdit::iid, "This KVG file is not open for writing");
    auto f = newFeature();
    auto mine = fields();
    auto theirs = feature->fields();
    const int32_t n = theirs ? theirs->count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto fd = theirs->field(i);
        const int32_t target = fd ? mine->find(fd->name()) : -1;
        if (target >= 0) f->setValue(target, feature->value(i));
    }
    if (auto g = feature->geometry()) f->setGeometry(g.get());
    f->store();
}

void KvgFeatureClass::flush()
{
    if (!writer_) return;
    std::unique_ptr<KvgWriter> writer = std::move(writer_);
    // Whatever fails below, the staging folder goes and the old set stays.
    const std::unique_ptr<FileSetSwap> swap = std::move(swap_);
    std::unique_ptr<KvgReader> reader;
    try {
        writer->commit();
        writer.reset();
        attributes_ = nullptr;  // closes the dBase file
        takeStagedSet(*swap, path_, kvgSetEndings(path_));
        swap->replace();
        reader = std::make_unique<KvgReader>(path_);
    } catch (const KvgError& e) {
        throw e.forInterface(IFeatureClassEdit::iid);
    } catch (const ComError& e) {
        throw ComError(e.result(), IFeatureClassEdit::iid, e.text());
    }
    auto attrs = kv::com::make<DbaseTable>();
    attrs->openPath(replaceExt(path_, ".dbf"));
    attributes_ = attrs;
    reader_ = std::move(reader);
    fields_ = nullptr;
}

ComPtr<ITableRow> KvgFeatureClass::row(int32_t position)
{
    requireOpen(ITable::iid);
    if (writer_) flush();
    if (position < 0 || static_cast<uint64_t>(position) >= reader_->recordCount()) return {};
    OGRFeatureUniquePtr attrs;
    if (attributes_) {
        attributes_->resetLayerState();
        attrs.reset(attributes_->source()->layer->GetFeature(position));
    }
    auto f = kv::com::make<KvgFeature>(this, position, std::move(attrs), false);
    try {
        reader_->read(static_cast<uint64_t>(position), f->shape());
    } catch (const KvgError& e) {
        throw e.forInterface(ITable::iid);
    }
    return f.query<ITableRow>();
}

ComPtr<ITableCursor> KvgFeatureClass::rows(IFeatureFilter* filter)
{
    return search(filter).query<ITableCursor>();
}

ComPtr<IEnvelope> KvgFeatureClass::extent(ISpatialReference* target)
{
    requireOpen(IVovDataset::iid);
    if (writer_) flush();
    const WKSEnvelope b = reader_->bounds();
    if (b.isEmpty()) return {};
    auto env = makeEnvelope(b.minx, b.miny, b.maxx, b.maxy, sr_.get());
    if (target && sr_ && !target->isSame(sr_.get())) {
        auto p = env->project(target);
        return p ? p->envelope() : ComPtr<IEnvelope>();
    }
    return env;
}

}  // namespace kv::engine
