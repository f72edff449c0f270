#pragma once
// A raster file opened through GDAL.
#include <memory>
#include <string>

#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/data/IRaster.h"
#include "engine/data/IReadingCopy.h"
#include "engine/formats/raster/RasterValueTable.h"
#include "engine/data/ReadingCopies.h"
#include "platform/com/ComObject.h"

class GDALDataset;

namespace kv::engine {

class ISavedSetFiles;
class RasterTableEdits;

class RasterDataset
    : public kv::com::ComObject<IRasterDataset, IRaster, IRasterSource, IRasterPyramids, IVovDataset, IReadingCopy>,
      public ITable,
      public IEditableDataset,
      public IEditOperation {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return ComObject::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return ComObject::AddRef(); }
    uint32_t Release() override { return ComObject::Release(); }
    // Throws ComError when the file is not a raster GDAL reads. A save of
    // its attribute table that was cut short is settled first, its record
    // followed only where it names files of setFiles' sets (the format
    // table's, which outlives every data set).
    RasterDataset(const std::string& path, const ISavedSetFiles& setFiles);
    ~RasterDataset() override;

    int32_t columns() override;
    int32_t rows() override;
    int32_t pixelType() override;
    std::optional<double> noData() override;
    std::array<double, 6> geoTransform() override;
    double cellWidth() override;
    double cellHeight() override;
    int32_t bandCount() override;
    kv::com::ComPtr<IRasterBand> band(int32_t index) override;
    std::string path() override { return path_; }
    bool hasPyramids() override;
    void buildPyramids(const RasterProgress& progress) override;
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return spatialReference(); }
    kv::com::ComPtr<ISpatialReference> spatialReference() override;
    void setSpatialReference(ISpatialReference* sr) override
    {
        sr_ = sr;
        readingCopies_.clear();
    }
    // IReadingCopy: the file opened again.
    kv::com::ComPtr<IUnknown> readingCopy() override;

    GDALDataset* dataset() const { return ds_.get(); }

    // ITable, answered only by a raster with an attribute table (its value
    // attribute table, read once): read only.
    kv::com::ComPtr<IFields> tableFields() override;
    int32_t rowCount() override;
    kv::com::ComPtr<ITableRow> row(int32_t position) override;
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) override;

    // IEditableDataset and IEditOperation, answered only by a raster whose
    // attribute table is kept where a save can write it (RasterTableEdits):
    // its values are edited in a session; it takes no new rows.
    kv::com::ComPtr<ITableRow> createTableRow() override;
    HRESULT startEditing(bool& started) override;
    HRESULT stopEditing() override;
    HRESULT saveEdits() override;
    void startOperation() override;
    void stopOperation() override;
    void undo(int32_t count) override;
    void redo(int32_t count) override;
    int32_t pendingEdits() override;

protected:
    void* queryExtra(REFIID riid) override;

private:
    // The attribute table, none when the raster has none.
    const RasterValueTable* valueTable();
    std::shared_ptr<const RasterValueTable> valueTable_;
    bool valueTableRead_ = false;
    // Whether the table can be edited, asked once; the session while one runs.
    bool tableEditable();
    int tableEditable_ = -1;
    std::shared_ptr<RasterTableEdits> edits_;

    std::string path_;
    // Handed to the reading copies, which open the file again.
    const ISavedSetFiles* setFiles_;
    std::shared_ptr<GDALDataset> ds_;
    kv::com::ComPtr<ISpatialReference> sr_;
    bool srLoaded_ = false;
    ReadingCopies<RasterDataset> readingCopies_;
    bool copyHasSystem_ = false;  // on a copy: this dataset's system was given to it
};

}  // namespace kv::engine
