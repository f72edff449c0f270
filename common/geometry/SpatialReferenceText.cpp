/*
 * Turns coordinate systems into readable text, and copies, writes and reads seven-parameter datum
 * transformations. Copying and parsing both collect the seven values in a plain array and store
 * them through putSeven. Formatting and parsing use the same order and the same comma separator,
 * so the text of one can be read by the other.
 */
#include "common/geometry/SpatialReferenceText.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"
#include "platform/com/Variant.h"

namespace {

// Writes nothing at all when the authority is empty, so the description then starts directly with
// the system's name.
void authorityLine(std::string& out, ISpatialReferenceInfo* info)
{
    const std::string authority = info->authority();
    if (authority.empty()) return;
    out += "Authority: " + authority + "  Code: " + std::to_string(info->code()) + "\r\n\r\n";
}

// Sets parameters 0-6 of target's list from values, through one parameter
// object handed for every index.
void putSeven(IGeographicTransform* target, const double* values)
{
    // The list belongs to the target, so setting its entries changes the transformation itself. A
    // target without a list raises an error.
    auto list = kv::com::checkPointer<IGeographicTransform>(target->parameterInfo().get(), "no parameter list");
    auto param = kv::engine::makeParameter();
    for (int i = 0; i < 7; ++i) {
        param->setValue(values[i]);
        list->setParameter(i, param.get());
    }
}

// Copies by writing the system as WKT and building a new one from that text, so the copy carries
// what the text holds. A null system gives null.
kv::com::ComPtr<IGeographicCoordinateSystem> copySystem(IGeographicCoordinateSystem* gcs)
{
    if (!gcs) return nullptr;
    auto factory = kv::engine::makeSpatialReferenceFactory();
    return factory->createFromWKT(gcs->wkt()).query<IGeographicCoordinateSystem>();
}

// "%f": six decimals with a point, whatever the program's locale.
std::string fixed6(double value) { return kv::com::doubleToChars(value, std::chars_format::fixed, 6); }

}  // namespace

std::string DescribeSpatialReference(ISpatialReferenceInfo* sr)
{
    if (!sr) return {};
    auto pcs = kv::com::query<IProjectedCoordinateSystem>(sr);
    auto gcs = kv::com::query<IGeographicCoordinateSystem>(sr);
    // After this at least one of the two is set, and the text below is built from whichever is
    // there.
    if (!pcs && !gcs) return {};
    std::string out;
    if (pcs) {
        authorityLine(out, pcs.get());
        // For a projected system the geographic part is the one it is based on, so the second half
        // of the text describes that base.
        gcs = pcs->geographicCoordinateSystem();
        out += "Projected Coordinate System: " + pcs->name() + "\r\n";
        if (auto projection = pcs->projection()) {
            out += "Projection: " + projection->name() + "\r\n";
            if (auto params = projection->parameters()) {
                for (int32_t i = 0; i < params->numParameters(); ++i) {
                    auto p = params->parameter(i);
                    const std::string value = kv::com::Variant(p->value()).toString();
                    out += p->name() + ": " + value + "\r\n";
                }
            }
            auto unit = projection->unit();
            auto linear = pcs->linearUnit();
            // The name comes from the projection's unit but the factor from the system's linear
            // unit. Either may be missing, which gives an empty name or 0.000000. A factor of
            // 0.3048 is written as 0.304800.
            out += "Linear Unit: " + (unit ? unit->name() : std::string()) + " (" +
                   fixed6(linear ? linear->metersPerUnit() : 0.0) + ")\r\n\r\n";
        }
    }
    if (gcs) {
        // A projected system has already written its own authority line, so that of its base is
        // left out.
        if (!pcs) authorityLine(out, gcs.get());
        out += "Geographic Coordinate System: " + gcs->name() + "\r\n";
        if (auto datum = gcs->horizontalDatum()) {
            out += "Datum: " + datum->name() + "\r\n";
            if (auto e = datum->ellipsoid()) {
                out += " Spheroid: " + e->name() + "\r\n";
                out += "  Semimajor Axis: " + fixed6(e->semiMajorAxis()) + "\r\n";
                out += "  Semiminor Axis: " + fixed6(e->semiMinorAxis()) + "\r\n";
                out += "  Inverse Flattening: " + fixed6(e->inverseFlattening()) + "\r\n";
            }
        }
        if (auto pm = gcs->primeMeridian())
            out += "Prime Meridian: " + pm->name() + " (" + fixed6(pm->longitude()) + ")\r\n";
        if (auto unit = gcs->angularUnit())
            out += "Angular Unit: " + unit->name() + " (" + fixed6(unit->radiansPerUnit()) + ")\r\n";
    }
    return out;
}

kv::com::ComPtr<IGeographicTransform> CopySpatialReference(IGeographicTransform* source)
{
    if (!source) return nullptr;
    auto copy = kv::engine::makeGeographicTransform();
    // Each system is copied rather than shared; one that the source lacks is left unset in the
    // copy.
    if (auto s = source->sourceGCS()) copy->setSourceGCS(copySystem(s.get()).get());
    if (auto t = source->targetGCS()) copy->setTargetGCS(copySystem(t.get()).get());
    double values[7] = {0, 0, 0, 0, 0, 0, 0};
    if (auto list = source->parameterInfo()) {
        // The limit of 7 keeps a longer list from writing past the array. With three parameters in
        // the source, values[3] to values[6] stay 0.
        const int32_t n = std::min<int32_t>(list->numParameters(), 7);
        for (int32_t i = 0; i < n; ++i) values[i] = list->parameter(i)->value();
    }
    putSeven(copy.get(), values);
    copy->setOperation(source->operation());
    copy->setAbbreviation(source->abbreviation());
    copy->setAlias(source->alias());
    copy->setAuthority(source->authority());
    copy->setCode(source->code());
    copy->setName(source->name());
    copy->setRemarks(source->remarks());
    return copy;
}

std::string FormatDatumTransformation(IGeographicTransform* transformation)
{
    if (!transformation) return {};
    auto list = transformation->parameterInfo();
    if (!list) return {};
    double v[7];
    for (int i = 0; i < 7; ++i) v[i] = list->parameter(i)->value();
    std::string s;
    for (int i = 0; i < 7; ++i) {
        if (i) s += ',';
        // Up to 16 significant digits without padding, so 0.5 is written as "0.5" and 0 as "0".
        s += kv::com::doubleToChars(v[i], std::chars_format::general, 16);
    }
    return s;
}

kv::com::ComPtr<IGeographicTransform> ParseDatumTransformation(const std::string& text)
{
    if (text.empty()) return nullptr;
    double values[7];
    std::string_view rest = text;
    for (int i = 0; i < 7; ++i) {
        size_t used = 0;
        // used receives the number of characters read; 0 means that no number stands at this
        // place, as in "1,,3".
        values[i] = kv::com::leadingDoubleFromChars(rest, &used);
        if (used == 0) return nullptr;
        rest.remove_prefix(used);
        // A comma must follow each of the first six numbers. "1,2,3" fails after the 3 because
        // nothing is left, while text after the seventh number is not looked at, so
        // "1,2,3,4,5,6,7,8" gives the first seven.
        if (i < 6) {
            if (rest.empty() || rest.front() != ',') return nullptr;
            rest.remove_prefix(1);
        }
    }
    // Made only once all seven numbers are read. Just the parameters are set here; the source and
    // target systems and the name are not part of the text.
    auto t = kv::engine::makeGeographicTransform();
    putSeven(t.get(), values);
    return t;
}
