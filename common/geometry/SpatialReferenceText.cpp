#include "common/geometry/SpatialReferenceText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"
#include "platform/com/Variant.h"

namespace {

std::string format(const char* fmt, auto... args)
{
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

void authorityLine(std::string& out, ISpatialReferenceInfo* info)
{
    const std::string authority = info->authority();
    if (authority.empty()) return;
    out += format("Authority: %s  Code: %d", authority.c_str(), info->code()) + "\r\n\r\n";
}

// Sets parameters 0-6 of target's list from values, through one parameter
// object handed for every index.
void putSeven(IGeographicTransform* target, const double* values)
{
    auto list = kv::com::checkPointer<IGeographicTransform>(target->parameterInfo().get(), "no parameter list");
    auto param = kv::engine::makeParameter();
    for (int i = 0; i < 7; ++i) {
        param->setValue(values[i]);
        list->setParameter(i, param.get());
    }
}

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
    if (!pcs && !gcs) return {};
    std::string out;
    if (pcs) {
        authorityLine(out, pcs.get());
        gcs = pcs->geographicCoordinateSystem();
        out += format("Projected Coordinate System: %s", pcs->name().c_str()) + "\r\n";
        if (auto projection = pcs->projection()) {
            out += format("Projection: %s", projection->name().c_str()) + "\r\n";
            if (auto params = projection->parameters()) {
                for (int32_t i = 0; i < params->numParameters(); ++i) {
                    auto p = params->parameter(i);
                    const std::string value = kv::com::Variant(p->value()).toString();
                    out += format("%s: %s", p->name().c_str(), value.c_str()) + "\r\n";
                }
            }
            auto unit = projection->unit();
            auto linear = pcs->linearUnit();
            out += format("Linear Unit: %s (%s)", unit ? unit->name().c_str() : "",
                          fixed6(linear ? linear->metersPerUnit() : 0.0).c_str()) +
                   "\r\n\r\n";
        }
    }
    if (gcs) {
        if (!pcs) authorityLine(out, gcs.get());
        out += format("Geographic Coordinate System: %s", gcs->name().c_str()) + "\r\n";
        if (auto datum = gcs->horizontalDatum()) {
            out += format("Datum: %s", datum->name().c_str()) + "\r\n";
            if (auto e = datum->ellipsoid()) {
                out += format(" Spheroid: %s", e->name().c_str()) + "\r\n";
                out += "  Semimajor Axis: " + fixed6(e->semiMajorAxis()) + "\r\n";
                out += "  Semiminor Axis: " + fixed6(e->semiMinorAxis()) + "\r\n";
                out += "  Inverse Flattening: " + fixed6(e->inverseFlattening()) + "\r\n";
            }
        }
        if (auto pm = gcs->primeMeridian())
            out += format("Prime Meridian: %s (%s)", pm->name().c_str(), fixed6(pm->longitude()).c_str()) + "\r\n";
        if (auto unit = gcs->angularUnit())
            out += format("Angular Unit: %s (%s)", unit->name().c_str(), fixed6(unit->radiansPerUnit()).c_str()) +
                   "\r\n";
    }
    return out;
}

kv::com::ComPtr<IGeographicTransform> CopySpatialReference(IGeographicTransform* source)
{
    if (!source) return nullptr;
    auto copy = kv::engine::makeGeographicTransform();
    if (auto s = source->sourceGCS()) copy->setSourceGCS(copySystem(s.get()).get());
    if (auto t = source->targetGCS()) copy->setTargetGCS(copySystem(t.get()).get());
    double values[7] = {0, 0, 0, 0, 0, 0, 0};
    if (auto list = source->parameterInfo()) {
        const int32_t n = std::min<int32_t>(list->numParameters(), 7);
        for (int32_t i = 0; i < n; ++i) values[i] = list->parameter(i)->value();
    }
    putSeven(copy.get(), values);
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
        values[i] = kv::com::leadingDoubleFromChars(rest, &used);
        if (used == 0) return nullptr;
        rest.remove_prefix(used);
        if (i < 6) {
            if (rest.empty() || rest.front() != ',') return nullptr;
            rest.remove_prefix(1);
        }
    }
    auto t = kv::engine::makeGeographicTransform();
    putSeven(t.get(), values);
    return t;
}
