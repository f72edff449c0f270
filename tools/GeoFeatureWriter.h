#pragma once
// Writes the features of a geoprocessing result into a new KVG file or
// shapefile (the format by the path's ending, through the format table).
// The file appears at its path only when finish() succeeds; otherwise
// nothing of it is left.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/GeometryBuffer.h"
#include "platform/com/ComPtr.h"
#include "tools/GeoOutputFile.h"
#include "tools/GeoprocessingRun.h"

namespace kv::tools {

class GeoFeatureWriter {
public:
    explicit GeoFeatureWriter(const QString& path) : path_(path), output_(path) {}

    // kind: kGeometryPoint/Line/Polygon; multipoint for point sets. False with
    // the reason in words naming the file.
    bool open(IFeatureClass* source, int32_t kind, bool multipoint, IFields* fields, ISpatialReference* sr,
              QString* reason);
    // One feature; values by output field position, NULL values left unset.
    void write(const kv::engine::GeometryBuffer& shape, const std::vector<kv::engine::FieldValue>& values);
    // Ends the writing and moves the file into place.
    bool finish(QString* reason);
    int written() const { return written_; }
    // Runs body, which writes the features (false: cancelled), then finishes;
    // an error of the writing fails the run with its reason.
    GeoOutcome writeAll(const std::function<bool()>& body, GeoProgress& progress);
    ISpatialReference* spatialReference() const { return sr_.get(); }
    IFields* fields() const { return fields_.get(); }

private:
    QString path_;
    GeoOutputFile output_;
    kv::com::ComPtr<IFeatureClass> out_;
    kv::com::ComPtr<IFeatureClassEdit> edit_;
    kv::com::ComPtr<ISpatialReference> sr_;
    kv::com::ComPtr<IFields> fields_;
    int written_ = 0;
};

}  // namespace kv::tools
