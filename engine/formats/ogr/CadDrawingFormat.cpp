/*
 * Opens a drawing by giving OgrFeatureClass a short XML text as its source: classQuery chooses the
 * SQL that selects one kind of entity, cadDrawingSource wraps it in a GDAL virtual layer, and open
 * passes the result on. The point and line kinds are each split in two by one shared condition,
 * used plainly for one class and negated for the other. A name that is no class gives an empty
 * query, then an empty source, and open turns that into an error.
 */
#include "engine/formats/ogr/CadDrawingFormat.h"

#include <pugixml.hpp>
#include <sstream>

#include "engine/formats/BuiltInFormats.h"
#include "engine/data/IFeature.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// The drawing's attributes, the same for every class (the polygon class
// makes its shapes, so it cannot take them with a star).
constexpr const char* kColumns = "Layer, PaperSpace, SubClasses, Linetype, EntityHandle, Text";
// A closed polyline of at least a triangle is an outline.
constexpr const char* kClosedLine =
    "(ST_GeometryType(GEOMETRY) LIKE 'LINESTRING%' AND ST_IsClosed(GEOMETRY) AND ST_NPoints(GEOMETRY) >= 4)";

// Example of the split: a closed LINESTRING of 4 vertices (a triangle with its first vertex
// repeated) goes to the polygon class, while one of 3 vertices stays a line.
std::string classQuery(const std::string& name)
{
    const std::string columns = kColumns;
    const std::string from = " FROM entities WHERE ";
    const std::string isPoint = "ST_GeometryType(GEOMETRY) LIKE '%POINT%'";
    // Without the NULL test, an entity with no text would make this NULL, and NOT NULL selects
    // nothing. With it the condition is false, so NOT is true and the entity reaches the point
    // class.
    const std::string hasText = "(Text IS NOT NULL AND Text <> '')";
    if (name == kCadDrawingClasses[0]) return "SELECT GEOMETRY, " + columns + from + isPoint + " AND " + hasText;
    if (name == kCadDrawingClasses[1]) return "SELECT GEOMETRY, " + columns + from + isPoint + " AND NOT " + hasText;
    // The leading wildcard takes MULTILINESTRING too. kClosedLine has none, so lines of several
    // parts stay in this class even when each part is closed.
    if (name == kCadDrawingClasses[2])
        return "SELECT GEOMETRY, " + columns + from + "ST_GeometryType(GEOMETRY) LIKE '%LINESTRING%' AND NOT " +
               kClosedLine;
    // UNION ALL pairs columns by position, so both halves must list the geometry first and then
    // the same columns in the same order.
    if (name == kCadDrawingClasses[3])
        return "SELECT ST_MakePolygon(GEOMETRY) AS GEOMETRY, " + columns + from + kClosedLine +
               " UNION ALL SELECT GEOMETRY, " + columns + from + "ST_GeometryType(GEOMETRY) LIKE '%POLYGON%'";
    return {};
}

// The line and polygon queries can return single and multi-part shapes alike, so the multi type is
// declared for them.
const char* classGeometry(const std::string& name)
{
    if (name == kCadDrawingClasses[2]) return "wkbMultiLineString";
    if (name == kCadDrawingClasses[3]) return "wkbMultiPolygon";
    return "wkbPoint";
}

class CadDrawingFormat : public DataFormat {
public:
    const char* id() const override { return "cad-drawing"; }
    std::string displayName() const override { return "CAD drawings"; }
    std::vector<std::string> endings() const override { return {".dxf"}; }
    bool holdsManyClasses() const override { return true; }

    ComPtr<IUnknown> open(const std::string& path, const std::string& name) const override
    {
        // With no name given, the point class is opened.
        const std::string klass = name.empty() ? kCadDrawingClasses[1] : name;
        const std::string source = cadDrawingSource(path, klass);
        if (source.empty())
            throw ComError(E_INVALIDARG, IFeatureClass::iid, "No layer named " + klass + " in " + path);
        auto c = kv::com::make<OgrFeatureClass>();
        c->openPath(path, klass, source);
        return c.query<IUnknown>();
    }

    std::vector<std::string> classNames(const std::string&) const override
    {
        return {kCadDrawingClasses.begin(), kCadDrawingClasses.end()};
    }

    void remove(const std::string& path, const std::string&) const override
    {
        throw ComError(E_ACCESSDENIED, IFeatureClass::iid, "A CAD drawing cannot be deleted here: " + path);
    }
};

}  // namespace

std::string cadDrawingSource(const std::string& path, const std::string& name)
{
    const std::string query = classQuery(name);
    if (query.empty()) return {};
    pugi::xml_document doc;
    pugi::xml_node layer = doc.append_child("OGRVRTDataSource").append_child("OGRVRTLayer");
    layer.append_attribute("name") = name.c_str();
    pugi::xml_node source = layer.append_child("SrcDataSource");
    // The description is a string with no folder of its own, so the drawing's path is taken as it
    // stands.
    source.append_attribute("relativeToVRT") = "0";
    source.text() = path.c_str();
    pugi::xml_node sql = layer.append_child("SrcSQL");
    sql.append_attribute("dialect") = "SQLite";
    // The query contains < and > signs; pugixml escapes them on saving, so the text is set
    // unescaped here.
    sql.text() = query.c_str();
    layer.append_child("GeometryType").text() = classGeometry(name);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

std::unique_ptr<DataFormat> makeCadDrawingFormat() { return std::make_unique<CadDrawingFormat>(); }

}  // namespace kv::engine
