#pragma once
// Feature classes in KVG files: shapes from name.kvg, attributes from name.dbf
// (record i = shape i = object identifier i), coordinate system from name.prj.
#include <memory>
#include <string>

#include "engine/data/IFeature.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/ReadingCopies.h"
#include "engine/formats/kvg/KvgFile.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/data/ShapeCodes.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_KvgFeatureClass = kv::com::guid("{ABA322DE-0582-4CED-A98D-0533A7D2BAAC}");

class FileSetSwap;

class KvgFeatureClass : public kv::com::ComObject<IFeatureClass, IFeatureClassEdit, ITable, IVovDataset2,
                                                  ILayerDataSource, IKvgFeatureClass, IKvgSource, IReadingCopy> {
public:
    KvgFeatureClass();
    ~KvgFeatureClass() override;

    // Throws ComError with the reason when the files cannot be read.
    void openPath(const std::string& path);

    // IFeatureClass
    kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override;
    int32_t featureCount(IFeatureFilter* filter) override;
    int32_t geometryKind() override;
    kv::com::ComPtr<IFields> fields() override;
    kv::com::ComPtr<IFeature> newFeature() override;
    bool isMultiPoint() override { return false; }
    bool hasZ() override { return shapecode::kvgHasZ(code()); }
    // IFeatureClassEdit: a KVG class is written once, right after create().
    kv::com::ComPtr<IFeatureCursor> update(IFeatureFilter* filter) override;
    void insert(IFeature* feature) override;
    void flush() override;
    bool isWritable() override { return writer_ != nullptr; }
    // ITable
    kv::com::ComPtr<IFields> tableFields() override { return fields(); }
    int32_t rowCount() override { return featureCount(nullptr); }
    kv::com::ComPtr<ITableRow> row(int32_t position) override;
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) override;
    // IVovDataset2
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return sr_; }
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return sr_; }
    void setSpatialReference(ISpatialReference* sr) override
    {
        sr_ = sr;
        readingCopies_.clear();
    }
    void setAlternateSpatialReference(ISpatialReference* sr) override { setSpatialReference(sr); }
    // ILayerDataSource
    std::string typeText() override;
    std::string path() override { return path_; }
    // A file beside path that a new KVG there would take although it is not
    // that KVG's own (the attribute file of a shapefile or a dBase table of
    // the same name, the system file of a raster of that name); empty when
    // there is none.
    static std::string foreignSetFile(const std::string& path);
    // Makes new files at path (old ones are replaced). Throws ComError with the
    // reason, also when a file of another data set is in the way.
    void createFile(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                    ISpatialReference* sr);
    // IKvgFeatureClass
    bool create(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                ISpatialReference* sr) override;
    int32_t codePage() override;
    int32_t shapeCode() override { return code(); }
    // IKvgSource
    int32_t open(const std::string& path) override;
    // IReadingCopy: the same files opened again (none while the class is being written).
    kv::com::ComPtr<IUnknown> readingCopy() override;

    // For the module's cursor and features.
    const KvgReader* reader() const { return reader_.get(); }
    OgrFeatureClass* attributes() const { return attributes_.get(); }
    int32_t code() const { return reader_ ? reader_->geometryCode() : createdCode_; }
    // Features written but not flushed yet are stored here: record number of the next one.
    void appendShape(const GeometryBuffer& shape, OGRFeature* attributes);

private:
    void requireOpen(const IID& iid) const;

    std::string path_;
    std::unique_ptr<KvgReader> reader_;
    std::unique_ptr<KvgWriter> writer_;
    // While written: the new files are staged and replace the old set on flush.
    std::unique_ptr<FileSetSwap> swap_;
    kv::com::ComPtr<OgrFeatureClass> attributes_;
    kv::com::ComPtr<IFields> fields_;
    kv::com::ComPtr<ISpatialReference> sr_;
    int32_t createdCode_ = 0;
    int32_t codePage_ = 0;
    ReadingCopies<KvgFeatureClass> readingCopies_;
    bool copyHasSystem_ = false;  // on a copy: this class's system was given to it
};

}  // namespace kv::engine
