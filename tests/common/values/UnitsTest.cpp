/*
 * Checks conversions between map units and named length or area units, the angle helpers, and how
 * many metres one map unit of a coordinate system measures. Conversions take the metres, or square
 * metres, per map unit first and change the value in place. The last part builds coordinate
 * systems from small fakes nested as datum, ellipsoid and axis unit, so that each link of the
 * calculation can be set or left out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/values/Angles.h"
#include "common/values/MapUnitLength.h"
#include "common/values/Units.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

using kv::com::ComPtr;
using kv::com::make;

namespace {

TEST(Units, LengthConversionUsesExactDefinitions)
{
    struct Case {
        int unit;
        double expected;
    };
    // With one metre per map unit, the result is one divided by the metres in the target unit. A
    // decimal degree is taken as 111319.49 m, one degree along a circle with the radius 6378137 m.
    // The two degree-minute units, the unknown unit and the undefined 99 leave the value as it is.
    const Case cases[] = {
        {kUnitMillimeters, 1000.0},
        {kUnitCentimeters, 100.0},
        {kUnitDecimeters, 10.0},
        {kUnitMeters, 1.0},
        {kUnitKilometers, 0.001},
        {kUnitInches, 1.0 / 0.0254},
        {kUnitFeet, 1.0 / 0.3048},
        {kUnitYards, 1.0 / 0.9144},
        {kUnitMiles, 1.0 / 1609.344},
        {kUnitNauticalMiles, 1.0 / 1852.0},
        {kUnitDecimalDegrees, 1.0 / 111319.49079327357},
        {kUnitDegreesDecimalMinutes, 1.0},
        {kUnitDegreesMinutesSeconds, 1.0},
        {kUnitPoints, 72.0 / 0.0254},
        {kUnitUnknown, 1.0},
        {99, 1.0},
    };
    for (const auto& c : cases) {
        double v = 1.0;
        ConvertLengthUnits(1.0, c.unit, v);
        EXPECT_DOUBLE_EQ(v, c.expected) << "unit " << c.unit;
    }
    // One mile is 5280 feet, whichever way it is reached.
    double feet = 5280.0;
    // 5280 * 0.3048 is 1609.344 metres, exactly one mile.
    ConvertLengthUnits(0.3048, kUnitMiles, feet);
    EXPECT_DOUBLE_EQ(feet, 1.0);
}

TEST(Units, AreaConversionUsesExactDefinitions)
{
    struct Case {
        int unit;
        double squareMeters;
    };
    // Each row gives the square metres in one unit, so converting that amount must yield 1.
    const Case cases[] = {
        {kAreaSquareMeters, 1.0},
        {kAreaPing, 400.0 / 121.0},
        {kAreaAres, 100.0},
        {kAreaHectares, 1e4},
        {kAreaSquareKilometers, 1e6},
        {kAreaSquareFeet, 0.09290304},
        {kAreaSquareYards, 0.83612736},
        {kAreaAcres, 4046.8564224},
        {kAreaSquareMiles, 2589988.110336},
    };
    for (const auto& c : cases) {
        double v = c.squareMeters;
        ConvertAreaUnits(1.0, c.unit, v);
        EXPECT_NEAR(v, 1.0, 1e-12) << "area unit " << c.unit;
    }
    double unchanged = 5.0;
    ConvertAreaUnits(1.0, kAreaUnknown, unchanged);
    EXPECT_EQ(unchanged, 5.0);
}

TEST(Units, AnUnknownMapUnitOrTargetLeavesTheValue)
{
    double v = 1.0;
    // Zero metres per map unit means that the map's unit is not known. The value must then stay as
    // it is rather than become 0.
    ConvertLengthUnits(0.0, kUnitMeters, v);
    EXPECT_EQ(v, 1.0) << "map unit not known: unchanged";
    ConvertAreaUnits(0.0, kAreaSquareMeters, v);
    EXPECT_EQ(v, 1.0);

    // A map in feet.
    v = 1.0;
    ConvertLengthUnits(0.3048, kUnitMeters, v);
    EXPECT_DOUBLE_EQ(v, 0.3048);
    v = 1.0;
    // Areas need the square of the length factor, and the caller has to square it: one square foot
    // is 0.3048 * 0.3048 = 0.09290304 square metres.
    ConvertAreaUnits(0.3048 * 0.3048, kAreaSquareMeters, v);
    EXPECT_DOUBLE_EQ(v, 0.09290304);
    v = 1.0;
    ConvertLengthUnits(0.3048, kUnitUnknown, v);
    EXPECT_EQ(v, 1.0);
}

TEST(Units, Names)
{
    EXPECT_EQ(GetUnitName(0), "Unknown Units");
    EXPECT_EQ(GetUnitName(9), "Miles");
    EXPECT_EQ(GetUnitName(14), "Points");
    // 14 is the last unit with a name. Numbers outside the range give an empty text, not the
    // "Unknown Units" of unit 0.
    EXPECT_EQ(GetUnitName(15), "");
    EXPECT_EQ(GetUnitName(-1), "");
}

TEST(Angles, AzimuthOfVectorFromSecondToFirstPoint)
{
    struct Case {
        double x1, y1, x2, y2, azimuth;
    };
    // Azimuths run clockwise from north. In the last row the first point lies 1 east and 1 south
    // of the second, which is south-east, 135. Points that coincide give 0.
    const Case cases[] = {
        {1, 0, 0, 0, 90},
        {0, 1, 0, 0, 0},
        {-1, 0, 0, 0, 270},
        {0, -1, 0, 0, 180},
        {0, 0, 0, 0, 0},
        {1, 1, 0, 0, 45},
        {-1, -1, 0, 0, 225},
        {11, 9, 10, 10, 135},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AzimuthDegrees(c.x1, c.y1, c.x2, c.y2), c.azimuth, 1e-9) << c.x1 << "," << c.y1;
}

TEST(Angles, MathAngleToAzimuth)
{
    // The result is 90 minus the angle, brought into 0 to 360: for 359 that is -269, plus 360
    // gives 91. Inputs below 0 or above 360 are wrapped as well.
    const std::pair<double, double> cases[] = {
        {0, 90},
        {45, 45},
        {90, 0},
        {135, 315},
        {180, 270},
        {270, 180},
        {359, 91},
        {360, 90},
        {-90, 180},
        {450, 0},
    };
    for (const auto& [in, out] : cases) EXPECT_DOUBLE_EQ(MathAngleToAzimuth(in), out) << in;
}

TEST(Angles, LineAngleFromSouthThroughEast)
{
    struct Case {
        double x1, y1, x2, y2, angle;
    };
    // Unlike the azimuth, this angle runs from the first point to the second, starts at south and
    // grows towards east: (1, -1) is south-east and gives 45. A line without length gives 270.
    const Case cases[] = {
        {0, 0, 0, -1, 0},
        {0, 0, 1, 0, 90},
        {0, 0, 0, 1, 180},
        {0, 0, -1, 0, 270},
        {0, 0, 1, -1, 45},
        {0, 0, -1, -1, 315},
        {0, 0, 1, 1, 135},
        {0, 0, 0, 0, 270},
    };
    for (const auto& c : cases) {
        const double a = LineAngleDegrees(c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(a, c.angle, 1e-9) << c.x2 << "," << c.y2;
        // The comparison above would accept a tiny negative angle or one just at 360, so the
        // half-open range is checked separately.
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 360.0);
    }
}

// Minimal coordinate-system parts for the metres-per-unit rule.
template <class I>
class Info : public kv::com::ComObject<I> {
public:
    std::string name() override { return {}; }
    void setName(const std::string&) override {}
    std::string authority() override { return {}; }
    void setAuthority(const std::string&) override {}
    int32_t code() override { return 0; }
    void setCode(int32_t) override {}
    std::string alias() override { return {}; }
    void setAlias(const std::string&) override {}
    std::string abbreviation() override { return {}; }
    void setAbbreviation(const std::string&) override {}
    std::string remarks() override { return {}; }
    void setRemarks(const std::string&) override {}
    std::string wkt() override { return {}; }
};

// Adds what the spatial reference interfaces need on top of Info, so the coordinate systems below
// supply only their own parts.
template <class I>
class Reference : public Info<I> {
public:
    bool isSame(ISpatialReference*) override { return false; }
    std::string projString() override { return {}; }
    std::string esriWkt() override { return {}; }
};

class Linear : public Info<ILinearUnit> {
public:
    explicit Linear(double m) : m_(m) {}
    double metersPerUnit() override { return m_; }
    double m_;
};

class Angular : public Info<IAngularUnit> {
public:
    explicit Angular(double r) : r_(r) {}
    double radiansPerUnit() override { return r_; }
    double r_;
};

// Both axes are equal, which makes it a sphere. The second argument is the length in metres of the
// unit in which the axes are given, not an axis itself.
class Ellipsoid : public Info<IEllipsoid> {
public:
    Ellipsoid(double a, double axisMeters) : a_(a), axis_(axisMeters) {}
    double semiMajorAxis() override { return a_; }
    double semiMinorAxis() override { return a_; }
    double inverseFlattening() override { return 0; }
    ComPtr<ILinearUnit> axisUnit() override { return make<Linear>(axis_); }
    double a_, axis_;
};

class Datum : public Info<IHorizontalDatum> {
public:
    explicit Datum(ComPtr<IEllipsoid> e) : e_(std::move(e)) {}
    ComPtr<IEllipsoid> ellipsoid() override { return e_; }
    ComPtr<IEllipsoid> e_;
};

// The datum may be null, which the last test uses. The angular unit is created anew on each call
// from the stored radians per unit.
class Geographic : public Reference<IGeographicCoordinateSystem> {
public:
    Geographic(ComPtr<IHorizontalDatum> d, double radiansPerUnit) : d_(std::move(d)), r_(radiansPerUnit) {}
    ComPtr<IHorizontalDatum> horizontalDatum() override { return d_; }
    ComPtr<IPrimeMeridian> primeMeridian() override { return {}; }
    ComPtr<IAngularUnit> angularUnit() override { return make<Angular>(r_); }
    ComPtr<IHorizontalDatum> d_;
    double r_;
};

class Projected : public Reference<IProjectedCoordinateSystem> {
public:
    explicit Projected(double m) : m_(m) {}
    ComPtr<IGeographicCoordinateSystem> geographicCoordinateSystem() override { return {}; }
    ComPtr<ILinearUnit> linearUnit() override { return make<Linear>(m_); }
    ComPtr<IProjection> projection() override { return {}; }
    double m_;
};

// Neither geographic nor projected, so it offers no unit from which a length could be taken.
class Bare : public Reference<ISpatialReference> {};

TEST(MapUnitLength, ByKindOfCoordinateSystem)
{
    // Radians in one degree, the factor an angular unit in degrees reports.
    const double degree = 3.141592653589793 / 180.0;
    auto wgs84 = make<Geographic>(make<Datum>(make<Ellipsoid>(6378137.0, 1.0)), degree);
    // Semi-major axis times metres per axis unit times radians per unit: 6378137 * 1 * 0.0174533
    // is about 111319.49.
    EXPECT_NEAR(GetMetersPerMapUnit(wgs84.get()), 111319.49, 0.005);
    // An ellipsoid whose axes are given in kilometres.
    auto km = make<Geographic>(make<Datum>(make<Ellipsoid>(6378.137, 1000.0)), degree);
    // 6378.137 * 1000 gives the same radius in metres; leaving out the axis unit would make the
    // result a thousand times too small.
    EXPECT_NEAR(GetMetersPerMapUnit(km.get()), 111319.49, 0.005);
    // A projected system answers with the metres of its linear unit directly. Its geographic
    // system is null here, so the calculation must not depend on it.
    auto feet = make<Projected>(0.3048);
    EXPECT_DOUBLE_EQ(GetMetersPerMapUnit(feet.get()), 0.3048);
    auto bare = make<Bare>();
    // Without a known kind of system, or without a system at all, a map unit counts as one metre.
    EXPECT_EQ(GetMetersPerMapUnit(bare.get()), 1.0);
    EXPECT_EQ(GetMetersPerMapUnit(nullptr), 1.0);
}

// A geographic system without a datum is an error, not a case for the fallback of 1.0.
TEST(MapUnitLength, MissingDatumRaisesInvalidPointer)
{
    auto broken = make<Geographic>(ComPtr<IHorizontalDatum>(), 1.0);
    try {
        GetMetersPerMapUnit(broken.get());
        // Without this the test would pass silently if nothing were thrown.
        FAIL() << "expected a COM error";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_POINTER);
    }
}

}  // namespace
