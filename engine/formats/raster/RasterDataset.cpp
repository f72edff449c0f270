/*
 * Opens a raster through GDAL and serves its bands, position, coordinate system, pyramids and
 * attribute table. Interrupted saves are settled before the file is opened, and the dataset handle
 * is shared with the bands handed out. The attribute table and the coordinate system are read on
 * first use and kept. Table edits live in a RasterTableEdits object between startEditing and
 * stopEditing; saveEdits writes them, reads the table again and begins a fresh edit object.
 */
#include "engine/formats/raster/RasterDataset.h"

#include <QtGlobal>
#include <cmath>
#include <filesystem>
#include <gdal_pam.h>
#include <gdal_priv.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/raster/RasterTableEdits.h"
#include "engine/saving/SaveRecovery.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// GDAL owns the band and frees it with its dataset, so each RasterBand holds a share of the
// dataset and stays usable after the RasterDataset that made it is gone.
class RasterBand : public kv::com::ComObject<IRasterBand> {
public:
    RasterBand(std::shared_ptr<GDALDataset> ds, GDALRasterBand* band) : ds_(std::move(ds)), band_(band) {}

    int32_t pixelType() override { return static_cast<int32_t>(band_->GetRasterDataType()); }
    std::optional<double> noData() override
    {
        int has = 0;
        const double v = band_->GetNoDataValue(&has);
        return has ? std::optional<double>(v) : std::nullopt;
    }
    void blockSize(int32_t& columns, int32_t& rows) override { band_->GetBlockSize(&columns, &rows); }
    void read(int32_t column, int32_t row, int32_t columns, int32_t rows, int32_t bufColumns, int32_t bufRows,
              std::vector<double>& out) override
    {
        // The window is tested by subtraction because column + columns could overflow an int32_t.
        // The sizes are known to be positive by then.
        if (columns <= 0 || rows <= 0 || bufColumns <= 0 || bufRows <= 0 || column < 0 || row < 0 ||
            column > band_->GetXSize() - columns || row > band_->GetYSize() - rows)
            throw ComError(E_INVALIDARG, IRasterBand::iid, "The window lies outside the raster");
        out.resize(size_t(bufColumns) * size_t(bufRows));
        GDALRasterIOExtraArg arg;
        INIT_RASTERIO_EXTRA_ARG(arg);
        // Nearest neighbour keeps real cell values when the buffer is smaller than the window.
        // Averaging would make up values, which is wrong for class codes and could blend no-data
        // into its neighbours.
        arg.eResampleAlg = GRIORA_NearestNeighbour;
        if (band_->RasterIO(GF_Read, column, row, columns, rows, out.data(), bufColumns, bufRows, GDT_Float64, 0, 0,
                            &arg) != CE_None)
            throw ComError(STG_E_READFAULT, IRasterBand::iid, lastGdalError("Reading the raster failed"));
    }
    std::vector<uint32_t> colorMap() override
    {
        std::vector<uint32_t> out;
        if (const GDALColorTable* ct = band_->GetColorTable()) {
            for (int i = 0; i < ct->GetColorEntryCount(); ++i) {
                const GDALColorEntry* e = ct->GetColorEntry(i);
                // Packs c1 into the lowest byte: the entry 255, 128, 0 becomes 0x000080FF. The
                // fourth component, c4, is left out.
                out.push_back(uint32_t(e->c1 & 0xFF) | (uint32_t(e->c2 & 0xFF) << 8) | (uint32_t(e->c3 & 0xFF) << 16));
            }
        }
        return out;
    }
    // Gives the cell under a map point. A point off the raster, a no-data cell and a NaN cell all
    // give an empty result; a failed read throws.
    std::optional<double> valueAt(double x, double y) override
    {
        double gt[6];
        cellGeoTransform(ds_.get(), gt);
        int64_t column = 0, row = 0;
        // Column and row are compared as 64-bit numbers before the casts to int below, so a point
        // far away cannot wrap round into the raster.
        if (!mapPointToCell(gt, x, y, column, row) || column < 0 || row < 0 || column >= band_->GetXSize() ||
            row >= band_->GetYSize())
            return std::nullopt;
        double v = 0;
        // One cell: GDAL serves it from the block it caches.
        if (band_->RasterIO(GF_Read, static_cast<int>(column), static_cast<int>(row), 1, 1, &v, 1, 1, GDT_Float64, 0,
                            0, nullptr) != CE_None)
            throw ComError(STG_E_READFAULT, IRasterBand::iid, lastGdalError("Reading the raster failed"));
        const std::optional<double> nodata = noData();
        if (std::isnan(v) || (nodata && v == *nodata)) return std::nullopt;
        return v;
    }

private:
    std::shared_ptr<GDALDataset> ds_;
    GDALRasterBand* band_;
};

struct ProgressBridge {
    const RasterProgress* fn;
};

// Passes GDAL's progress on to the engine's callback. FALSE makes GDAL stop, so the work goes on
// when there is no callback or when it returns true.
int CPL_STDCALL progressThunk(double complete, const char*, void* arg)
{
    auto* b = static_cast<ProgressBridge*>(arg);
    return (b->fn && *b->fn && !(*b->fn)(complete)) ? FALSE : TRUE;
}

// When and how large the .aux.xml was last written (none: it was not there).
using AuxStamp = std::pair<std::filesystem::file_time_type, std::uintmax_t>;
// Two absent files compare as equal, so a file that appears later counts as changed just like one
// that was rewritten.
AuxStamp auxStamp(const std::string& aux)
{
    std::error_code absent;
    const auto when = std::filesystem::last_write_time(aux, absent);
    if (absent) return {};
    return {when, std::filesystem::file_size(aux, absent)};
}

}  // namespace

RasterDataset::RasterDataset(const std::string& path, const ISavedSetFiles& setFiles) : path_(path), setFiles_(&setFiles)
{
    // An export over the raster (the raster with its side files) and a save
    // of its attribute table (the .aux.xml alone) that were cut short are
    // finished, or rolled back, before GDAL reads any of them.
    const std::string aux = RasterTableEdits::auxPath(path);
    settleBeforeOpen(path, setFiles);
    settleBeforeOpen(aux, setFiles);
    // Taken after the settling, which may change the file, and before GDAL reads it. Taken
    // earlier, a finished recovery would look like a later save and keep GDAL from writing its own
    // data.
    const AuxStamp opened = auxStamp(aux);
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR);
    if (!ds) throw ComError(STG_E_FILENOTFOUND, IRasterDataset::iid, lastGdalError("Cannot open " + path + " as a raster"));
    if (ds->GetRasterCount() == 0) throw ComError(E_FAIL, IRasterDataset::iid, path + " holds no raster bands");
    // GDAL writes what it keeps beside the raster (statistics it computed,
    // the attribute table it read) into the .aux.xml when the data set
    // closes. Once an attribute table was saved there since this data set
    // opened, that would put the older table back: it then writes nothing.
    ds_ = std::shared_ptr<GDALDataset>(ds.release(), [aux, opened](GDALDataset* d) {
        // GDAL writes the .aux.xml on closing when this flag is set, so it has to be cleared
        // before the dataset is deleted.
        if (auxStamp(aux) != opened)
            if (auto* pam = dynamic_cast<GDALPamDataset*>(d)) pam->SetPamFlags(pam->GetPamFlags() & ~GPF_DIRTY);
        GDALDatasetUniquePtrDeleter()(d);
    });
}

RasterDataset::~RasterDataset() = default;

// The separate flag remembers that a read took place, so a raster without a table is not searched
// again at each call. The pointer returned is owned by valueTable_, which saveEdits can replace.
const RasterValueTable* RasterDataset::valueTable()
{
    if (!valueTableRead_) {
        valueTable_ = RasterValueTable::read(ds_.get());
        valueTableRead_ = true;
    }
    return valueTable_.get();
}

// The class implements these interfaces for every raster but offers them just where they apply:
// ITable needs an attribute table, and the two editing interfaces need one that can be saved.
void* RasterDataset::queryExtra(REFIID riid)
{
    if (riid == ITable::iid && valueTable()) return static_cast<ITable*>(this);
    if (riid == IEditableDataset::iid && tableEditable()) return static_cast<IEditableDataset*>(this);
    if (riid == IEditOperation::iid && tableEditable()) return static_cast<IEditOperation*>(this);
    return nullptr;
}

bool RasterDataset::tableEditable()
{
    // A negative value means not yet decided; the answer is then kept as 0 or 1 for the life of
    // the object.
    if (tableEditable_ < 0) tableEditable_ = valueTable() && RasterTableEdits::savable(path_, valueTable_->band()) ? 1 : 0;
    return tableEditable_ == 1;
}

ComPtr<IFields> RasterDataset::tableFields() { return valueTable() ? valueTable_->fields() : ComPtr<IFields>(); }

int32_t RasterDataset::rowCount() { return valueTable() ? valueTable_->rowCount() : 0; }

ComPtr<ITableRow> RasterDataset::row(int32_t position)
{
    // While editing, rows come from the edit object, so readers see changes that are not saved
    // yet.
    if (edits_) return edits_->row(position);
    return valueTable() ? valueTable_->row(position) : ComPtr<ITableRow>();
}

ComPtr<ITableCursor> RasterDataset::rows(IFeatureFilter* filter)
{
    if (!valueTable()) throw ComError(E_NOINTERFACE, ITable::iid, path_ + " has no attribute table");
    if (edits_) {
        if (filter) throw ComError(E_NOTIMPL, ITable::iid, "The attribute table of a raster is read whole, without a filter");
        return edits_->rows();
    }
    return valueTable_->rows(filter);
}

ComPtr<ITableRow> RasterDataset::createTableRow()
{
    throw ComError(E_NOTIMPL, IEditableDataset::iid, "Rows cannot be added to the attribute table of " + path_);
}

HRESULT RasterDataset::startEditing(bool& started)
{
    started = false;
    if (!tableEditable()) return S_OK;
    // A second call during a session keeps the edit object and the changes in it. A table that
    // cannot be edited is not an error: the result is S_OK with started false.
    if (!edits_) edits_ = std::make_shared<RasterTableEdits>(path_, valueTable_);
    started = true;
    return S_OK;
}

HRESULT RasterDataset::stopEditing()
{
    // Lets the edit object go without saving. Callers that want to keep the changes call saveEdits
    // first.
    edits_ = nullptr;
    return S_OK;
}

HRESULT RasterDataset::saveEdits()
{
    kv::com::clearErrorInfo();
    if (!edits_) return S_OK;
    try {
        edits_->save();
        // The table as the file now holds it; the session goes on from there.
        GdalDatasetPtr fresh = openGdalDataset(path_, GDAL_OF_RASTER | GDAL_OF_READONLY);
        if (auto saved = fresh ? RasterValueTable::read(fresh.get()) : nullptr) {
            // The open data set keeps the table it would write back with its
            // other settings: the saved one.
            if (GDALRasterAttributeTable* now = fresh->GetRasterBand(saved->band())->GetDefaultRAT())
                ds_->GetRasterBand(saved->band())->SetDefaultRAT(now);
            valueTable_ = std::move(saved);
        }
        // The copies opened earlier hold the table from before the save, so they are dropped and
        // later ones are opened from the new file.
        readingCopies_.clear();
        edits_ = std::make_shared<RasterTableEdits>(path_, valueTable_);
        return S_OK;
    } catch (...) {
        // Called for the error information it leaves for the caller; its result code is replaced
        // by S_FALSE.
        kv::com::resultOfCaughtError();
        // The session and its edits stay; the caller tells the user.
        return S_FALSE;
    }
}

void RasterDataset::startOperation()
{
    if (edits_) edits_->startOperation();
}

void RasterDataset::stopOperation()
{
    if (edits_) edits_->stopOperation();
}

void RasterDataset::undo(int32_t count)
{
    if (edits_) edits_->undo(count);
}

void RasterDataset::redo(int32_t count)
{
    if (edits_) edits_->redo(count);
}

int32_t RasterDataset::pendingEdits() { return edits_ ? edits_->pendingEdits() : 0; }

ComPtr<IUnknown> RasterDataset::readingCopy()
{
    // The copy is a second RasterDataset on the same path with a GDAL handle of its own. An empty
    // result means that none could be opened.
    auto copy = readingCopies_.take([&]() -> ComPtr<RasterDataset> {
        try {
            return kv::com::make<RasterDataset>(path_, *setFiles_);
        } catch (const ComError& e) {
            // The caller reads through the dataset itself then; the log says why no copy opened.
            qWarning("%s: no reading copy: %s", path_.c_str(), e.text().c_str());
            return {};
        }
    });
    if (!copy) return {};
    // Done once per copy. The system is rebuilt from its text so that the two datasets do not
    // share one object, and srLoaded_ keeps the copy from loading the file's own system, even when
    // this dataset has none.
    if (!copy->copyHasSystem_) {
        auto sr = spatialReference();
        copy->sr_ = sr ? spatialReferenceFromText(sr->wkt()) : nullptr;
        copy->srLoaded_ = true;
        copy->copyHasSystem_ = true;
    }
    return ComPtr<IUnknown>(static_cast<IRasterDataset*>(copy.get()));
}

int32_t RasterDataset::columns() { return ds_->GetRasterXSize(); }
int32_t RasterDataset::rows() { return ds_->GetRasterYSize(); }
// The first band's type stands for the whole raster here, as its no-data value does in noData.
int32_t RasterDataset::pixelType() { return static_cast<int32_t>(ds_->GetRasterBand(1)->GetRasterDataType()); }

std::optional<double> RasterDataset::noData()
{
    int has = 0;
    const double v = ds_->GetRasterBand(1)->GetNoDataValue(&has);
    return has ? std::optional<double>(v) : std::nullopt;
}

std::array<double, 6> RasterDataset::geoTransform()
{
    std::array<double, 6> gt{};
    cellGeoTransform(ds_.get(), gt.data());
    return gt;
}

double RasterDataset::cellWidth()
{
    const auto gt = geoTransform();
    // The length of one column step on the map, which also holds for a rotated raster: steps of 3
    // in x and 4 in y give a width of 5.
    return std::hypot(gt[1], gt[4]);
}

double RasterDataset::cellHeight()
{
    const auto gt = geoTransform();
    return std::hypot(gt[2], gt[5]);
}

int32_t RasterDataset::bandCount() { return ds_->GetRasterCount(); }

ComPtr<IRasterBand> RasterDataset::band(int32_t index)
{
    // Indexes start at 0 here and at 1 in GDAL.
    if (index < 0 || index >= bandCount())
        throw ComError(E_INVALIDARG, IRaster::iid, "Band " + std::to_string(index) + " does not exist");
    return kv::com::make<RasterBand>(ds_, ds_->GetRasterBand(index + 1));
}

bool RasterDataset::hasPyramids() { return ds_->GetRasterBand(1)->GetOverviewCount() > 0; }

void RasterDataset::buildPyramids(const RasterProgress& progress)
{
    std::vector<int> levels;
    // Halves the raster until the longer side would fall below 256 cells: 4096 gives the levels 2,
    // 4, 8 and 16, the last one 256 cells long. A raster under 512 cells gets none from the loop
    // and takes level 2 alone.
    for (int f = 2; std::max(columns(), rows()) / f >= 256; f *= 2) levels.push_back(f);
    if (levels.empty()) levels.push_back(2);
    ProgressBridge bridge{&progress};
    CPLErrorReset();
    // Read-only datasets get an external .ovr file.
    const CPLErr err = ds_->BuildOverviews("AVERAGE", static_cast<int>(levels.size()), levels.data(), 0, nullptr,
                                           progressThunk, &bridge, nullptr);
    if (err != CE_None) {
        // This error number follows from progressThunk returning FALSE, so a cancelled run is told
        // apart from a failed one.
        if (CPLGetLastErrorNo() == CPLE_UserInterrupt)
            throw ComError(E_ABORT, IRasterPyramids::iid, "Building pyramids was cancelled");
        throw ComError(E_FAIL, IRasterPyramids::iid, lastGdalError("Building pyramids failed"));
    }
}

ComPtr<ISpatialReference> RasterDataset::spatialReference()
{
    if (!srLoaded_) {
        // Set before the lookup, so a raster without a coordinate system is asked just once.
        srLoaded_ = true;
        if (!sr_)
            if (const OGRSpatialReference* s = ds_->GetSpatialRef()) {
                OGRSpatialReference copy(*s);
                // Keeps x as easting or longitude and y as northing or latitude, whatever axis
                // order the system's authority defines. The change is made on a copy because GDAL
                // owns the original.
                copy.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
                sr_ = makeSpatialReference(copy);
            }
    }
    return sr_;
}

ComPtr<IEnvelope> RasterDataset::extent(ISpatialReference* target)
{
    const auto gt = geoTransform();
    const double xs[] = {0, double(columns())}, ys[] = {0, double(rows())};
    double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
    for (double c : xs)
        for (double r : ys) {
            // All four corners are needed because a rotated raster can have its extremes at any of
            // them. With origin 100, 200, cells of 10 and -10 and no rotation, 3 columns and 2
            // rows span x 100 to 130 and y 180 to 200.
            const double x = gt[0] + c * gt[1] + r * gt[2], y = gt[3] + c * gt[4] + r * gt[5];
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
            miny = std::min(miny, y);
            maxy = std::max(maxy, y);
        }
    auto sr = spatialReference();
    auto env = makeEnvelope(minx, miny, maxx, maxy, sr.get());
    // Without a target or a system of its own, the raster's extent is returned unprojected. When
    // the projection yields nothing, the result is empty.
    if (target && sr && !target->isSame(sr.get())) {
        auto p = env->project(target);
        return p ? p->envelope() : ComPtr<IEnvelope>();
    }
    return env;
}

}  // namespace kv::engine
