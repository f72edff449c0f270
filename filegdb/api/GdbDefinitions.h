#pragma once
// The definitions and values that cross the geodatabase access layer: field
// and geometry definitions with the published type numbers, spatial
// references, envelopes and calendar times. Texts are UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::filegdb {

enum class GdbFieldType : int {
    SmallInteger = 0, Integer = 1, Single = 2, Double = 3, String = 4, Date = 5, OID = 6,
    Geometry = 7, Blob = 8, Raster = 9, Guid = 10, GlobalId = 11, Xml = 12,
};

enum class GdbGeometryType : int { None = 0, Point = 1, Multipoint = 2, Polyline = 3, Polygon = 4, Multipatch = 9 };

struct GdbSpatialReference {
    int id = 0;       // authority code; 0 when the text alone describes it
    std::string wkt;  // well-known text
    bool empty() const { return id <= 0 && wkt.empty(); }
};

struct GdbGeometryDef {
    GdbGeometryType type = GdbGeometryType::None;
    bool hasZ = false;
    bool hasM = false;
    GdbSpatialReference spatialReference;
};

struct GdbFieldDef {
    std::string name;
    std::string alias;
    GdbFieldType type = GdbFieldType::String;
    int length = 0;
    bool nullable = true;
    GdbGeometryDef geometry;  // for the geometry field
};

struct GdbEnvelope {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool empty = true;
};

// A date and time as stored (no time zone).
struct GdbCalendarTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0;
    double second = 0;
};

}  // namespace kv::filegdb
