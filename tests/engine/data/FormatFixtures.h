#pragma once
// Sample data written in each format the engine creates, through the format
// table (as an export does): the 100 county polygons of nc.shp, or for a
// table format the 177 rows of world.dbf.
#include <gtest/gtest.h>

#include <string>

#include "engine/formats/DataFormats.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

struct FormatFixture {
    std::string path;  // what Add Data or a stored layer opens
    std::string name;  // the class inside a many-class file, else empty
    int32_t count = 0;
    int32_t kind = 0;
};

// Writes the fixture of format `id` into folder.
inline FormatFixture writeFormatFixture(const std::string& id, const std::string& folder)
{
    using namespace kv::engine;
    const DataFormat* format = dataFormats().byId(id);
    EXPECT_TRUE(format) << id;
    if (!format) return {};
    const bool table = id == "dbase";
    auto source = openFeatureClass(samplePath(table ? "world.dbf" : "nc.shp"));
    NewClass spec;
    spec.path = folder + "/nc" + format->endings().front();
    spec.name = format->holdsManyClasses() ? "counties" : "";
    spec.kind = table ? kGeometryNone : source->geometryKind();
    spec.fields = source->fields().get();
    auto sr = kv::com::query<IVovDataset>(source)->spatialReference();
    spec.sr = sr.get();
    auto created = format->create(spec);
    auto edit = created.query<IFeatureClassEdit>();
    auto cursor = source->search(nullptr);
    while (auto feature = cursor->next()) edit->insert(feature.get());
    edit->flush();
    return {spec.path, spec.name, source->featureCount(nullptr), spec.kind};
}

}  // namespace kv::test
