/*
 * Holds editable geometry parts and converts them to and from well-known binary. ParseWkb turns
 * the codec's flat buffer into loose parts, and ReadGeometry runs it on a geometry object and then
 * settles the kind through GetGeometryType and MergePointParts. Writing goes the other way:
 * assemble builds one geometry from the parts and the codec encodes it. Type and the three flags
 * of the sketch are shared by both directions, and the writer takes the Z and M it declares from
 * those flags, not from the parts.
 */
#include "editing/CVovPolyPolygon.h"

#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/PartAssembly.h"
#include "engine/geometry/WkbCodec.h"

using kv::engine::GeometryBuffer;
using kv::engine::GeometryType;

void CVovPolyline::AddVertex(const WKSPoint& p, double value, double fourth)
{
    InsertVertex(Vertices.size(), p, value, fourth);
}

void CVovPolyline::AlignValues()
{
    // A part whose flag is off has its array emptied, so stray values do not survive an alignment.
    // Extra values are cut from the end.
    Values.resize(HasValues ? Vertices.size() : 0, 0.0);
    Fourth.resize(HasFourth ? Vertices.size() : 0, 0.0);
}

void CVovPolyline::InsertVertex(size_t at, const WKSPoint& p, double value, double fourth)
{
    // Must come before the vertex goes in. With 3 vertices and 1 value, the values are first
    // padded to 3 and then all arrays grow to 4; aligning afterwards would add one entry too many.
    // It also keeps the position valid in the value arrays, provided at is not above the vertex
    // count.
    AlignValues();
    Vertices.insert(Vertices.begin() + static_cast<std::ptrdiff_t>(at), p);
    if (HasValues) Values.insert(Values.begin() + static_cast<std::ptrdiff_t>(at), value);
    if (HasFourth) Fourth.insert(Fourth.begin() + static_cast<std::ptrdiff_t>(at), fourth);
}

void CVovPolyline::RemoveLastVertex()
{
    if (Vertices.empty()) return;
    Vertices.pop_back();
    if (HasValues && !Values.empty()) Values.pop_back();
    if (HasFourth && !Fourth.empty()) Fourth.pop_back();
}

void CVovPolyline::AddVertexOf(const CVovPolyline& other, size_t i)
{
    // The flags of the other part choose what is read, the flags of this part what is kept. at()
    // throws when the other part has a flag set but fewer values than vertices, so align it first
    // if its vertices were edited directly.
    AddVertex(other.Vertices.at(i), other.HasValues ? other.Values.at(i) : 0.0,
              other.HasFourth ? other.Fourth.at(i) : 0.0);
}

CVovPolyPolygon::CVovPolyPolygon(const CVovPolyPolygon& other) { *this = other; }

CVovPolyPolygon& CVovPolyPolygon::operator=(const CVovPolyPolygon& other)
{
    // Without this test a self-assignment would destroy the parts before they are copied.
    if (this == &other) return *this;
    ClearParts();
    // Each part is copied into a new object, so the two sketches share nothing, and pointers to
    // this sketch's former parts are dead.
    for (const auto& p : other.Parts) Parts.push_back(std::make_unique<CVovPolyline>(*p));
    Type = other.Type;
    HasValues = other.HasValues;
    Measured = other.Measured;
    HasFourth = other.HasFourth;
    return *this;
}

CVovPolyPolygon::~CVovPolyPolygon() = default;

CVovPolyline* CVovPolyPolygon::AddPart(int type, bool hasValues, bool measured, bool hasFourth)
{
    auto part = std::make_unique<CVovPolyline>();
    part->Type = type;
    part->HasValues = hasValues;
    part->Measured = measured;
    part->HasFourth = hasFourth;
    Parts.push_back(std::move(part));
    // Parts keeps ownership. The pointer survives further AddPart calls, because the vector moves
    // its unique_ptrs and not the parts they own.
    return Parts.back().get();
}

void CVovPolyPolygon::ClearParts() { Parts.clear(); }

// Works the kind out from the parts and stores it in Type; without parts the stored Type stands.
// Two lines give 2 + 3 = 5, a line and a ring give 7, and a single point part with 3 vertices
// gives 4. Two rings give 6 even if one is a hole in the other, since nesting is looked at when
// writing.
int CVovPolyPolygon::GetGeometryType()
{
    if (Parts.empty()) return Type;
    int a = Parts[0]->Type;
    if (a == 1 && Parts[0]->Vertices.size() > 1) a = 4;
    Type = Parts.size() == 1 || a > 3 ? a : a + 3;
    // From here a is the single kind, so both sides of the comparison below are multi codes: for
    // lines a + 3 = 5 against b = 2 + 3.
    if (a > 3) a -= 3;
    for (size_t i = 1; i < Parts.size(); ++i) {
        int b = Parts[i]->Type;
        if (b < 4) b += 3;
        if (b != a + 3) {
            Type = 7;
            break;
        }
    }
    return Type;
}

bool CVovPolyPolygon::MergePointParts()
{
    if (Type != 1 && Type != 4) return false;
    if (Parts.size() < 2) return true;
    CVovPolyline& first = *Parts[0];
    // The first part takes the sketch's flags, so every merged point keeps its value.
    first.HasValues = HasValues;
    first.Measured = Measured;
    first.HasFourth = HasFourth;
    // Vertices the first part already had get 0 for an ordinate it did not keep until now.
    first.AlignValues();
    for (size_t i = 1; i < Parts.size(); ++i)
        for (size_t k = 0; k < Parts[i]->Vertices.size(); ++k) first.AddVertexOf(*Parts[i], k);
    Parts.resize(1);
    return true;
}

bool CVovPolyPolygon::SplitPointParts()
{
    if ((Type != 1 && Type != 4) || Parts.empty()) return false;
    std::vector<std::unique_ptr<CVovPolyline>> split;
    for (auto& part : Parts) {
        // A part of one vertex is moved over and keeps its address. Others are replaced by new
        // parts, and one without vertices vanishes: parts of 1, 0 and 3 vertices become 4 parts.
        if (part->Vertices.size() == 1) {
            split.push_back(std::move(part));
            continue;
        }
        for (size_t k = 0; k < part->Vertices.size(); ++k) {
            auto single = std::make_unique<CVovPolyline>();
            single->Type = 1;
            single->HasValues = part->HasValues;
            single->Measured = part->Measured;
            single->HasFourth = part->HasFourth;
            single->AddVertexOf(*part, k);
            split.push_back(std::move(single));
        }
    }
    Parts = std::move(split);
    Type = 4;
    return true;
}

bool CVovPolyPolygon::ReadGeometry(IGeometry* geometry)
{
    auto wks = kv::com::query<IWks>(geometry);
    if (!wks) return false;
    const std::vector<uint8_t> wkb = wks->exportToWkb();
    const size_t before = Parts.size();
    if (!ParseWkb(wkb.data(), wkb.size())) return false;
    // A multi geometry of one member keeps its multi kind, so that it is
    // written back as the kind its layer holds.
    const int read = Type;
    // GetGeometryType overwrites Type, hence the saved copy. A multi line of one member is read as
    // 5, counted as 2, and 2 == 5 - 3 puts the 5 back.
    if (GetGeometryType() == read - 3 && (read == 4 || read == 5)) Type = read;
    if (Type == 4) MergePointParts();
    return Parts.size() > before;
}

bool CVovPolyPolygon::ParseWkb(const uint8_t* data, size_t size, std::string* error)
{
    // The codec checks the byte order and every count against the bytes left.
    GeometryBuffer g;
    if (!kv::engine::readWkb(data, size, g, error)) return false;
    Type = static_cast<int>(g.type);
    // XYZ: the value is Z; XYM: the value is M; XYZM: Z, with M as the fourth.
    const bool hasValues = g.hasZ || g.hasM;
    const bool measured = g.hasM;
    const bool hasFourth = g.hasZ && g.hasM;
    for (const kv::engine::LoosePath& path : kv::engine::loosePaths(g)) {
        if (path.end == path.begin) continue;  // an empty member
        CVovPolyline* part = AddPart(static_cast<int>(path.type), hasValues, measured, hasFourth);
        part->Vertices.reserve(path.end - path.begin);
        // xy holds two numbers per vertex, z and m one. A path from 3 up to 6 reads xy[6] to
        // xy[11] and entries 3 to 5 of z or m.
        for (uint32_t i = path.begin; i < path.end; ++i)
            part->AddVertex({g.xy[2 * i], g.xy[2 * i + 1]}, g.hasZ ? g.z[i] : g.hasM ? g.m[i]
                                                                                     : 0.0,
                            hasFourth ? g.m[i] : 0.0);
    }
    HasValues = hasValues;
    Measured = measured;
    HasFourth = hasFourth;
    return true;
}

namespace {

// The sketch as one geometry: rings grouped into polygons by nesting.
void assemble(const CVovPolyPolygon& s, GeometryBuffer& out)
{
    std::vector<kv::engine::LoosePart> loose;
    loose.reserve(s.Parts.size());
    for (const auto& p : s.Parts) {
        const size_t n = p->Vertices.size();
        // An array whose length differs from the vertex count is not handed on, as the assembler
        // gets a bare pointer without a length.
        const bool values = p->HasValues && p->Values.size() == n;
        const bool fourth = p->HasFourth && p->Fourth.size() == n;
        kv::engine::LoosePart part;
        part.type = p->Type == 3 ? GeometryType::Polygon : p->Type == 2 ? GeometryType::LineString
                                                                        : GeometryType::Point;
        part.xy = p->Vertices;
        // Z alone and Z with M both keep Z in Values; M alone keeps M there, so z stays unset and
        // the next statement passes Values as m. The pointers borrow from the sketch, which must
        // stay unchanged until assembly ends.
        if (values && (fourth || !p->Measured)) part.z = p->Values.data();
        if (p->Measured) part.m = fourth ? p->Fourth.data() : values ? p->Values.data()
                                                                     : nullptr;
        loose.push_back(part);
    }
    const bool hasZ = s.HasValues && (s.HasFourth || !s.Measured);
    const bool hasM = s.Measured;
    // The kind to use when there are no parts. The range test guards the cast, so the initial Type
    // 0 becomes Point.
    const GeometryType empty = s.Type >= 1 && s.Type <= 7 ? static_cast<GeometryType>(s.Type) : GeometryType::Point;
    kv::engine::assembleParts(loose, hasZ, hasM, s.Type == 4 || s.Type == 5, empty, out);
}

}  // namespace

// Encodes the whole sketch just to count its bytes, so it costs as much as WriteWkb and gives the
// number of bytes that call would append.
int CVovPolyPolygon::GetWkbSize() const
{
    GeometryBuffer g;
    assemble(*this, g);
    std::vector<uint8_t> bytes;
    kv::engine::appendWkb(g, bytes);
    return static_cast<int>(bytes.size());
}

void CVovPolyPolygon::WriteWkb(std::vector<uint8_t>& buffer) const
{
    GeometryBuffer g;
    assemble(*this, g);
    kv::engine::appendWkb(g, buffer);
}
