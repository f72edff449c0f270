/*
 * Checks the readable description of coordinate systems, the text form of datum transformations
 * and the copying of such a transformation. A transformation is written as seven numbers separated
 * by commas, and the same text serves to build test objects and to compare them. Null input gives
 * an empty text or a null copy.
 */
#include <gtest/gtest.h>

#include "common/geometry/SpatialReferenceText.h"
#include "engine/geometry/SpatialReferences.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;

TEST(DescribeSpatialReference, GeographicStartsWithAuthority)
{
    auto gcs = kv::engine::makeSpatialReferenceCodeFactory()->createSpatialReference(4326);
    const std::string text = DescribeSpatialReference(gcs.get());
    // Searching backwards from position 0 can match only at the start, so the result 0 means that
    // the text begins with this string.
    EXPECT_EQ(text.rfind("Authority: EPSG  Code: 4326\r\n\r\nGeographic Coordinate System: WGS 84\r\nDatum: ", 0), 0u)
        << text;
    EXPECT_NE(text.find("\r\n Spheroid: WGS 84\r\n  Semimajor Axis: 6378137.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("  Inverse Flattening: 298.257224\r\n"), std::string::npos);
    EXPECT_NE(text.find("Prime Meridian: Greenwich (0.000000)\r\n"), std::string::npos);
    // One degree is pi / 180 = 0.017453 radians.
    EXPECT_NE(text.find("Angular Unit: degree (0.017453)\r\n"), std::string::npos);
    EXPECT_EQ(DescribeSpatialReference(nullptr), "");
}

TEST(DescribeSpatialReference, ProjectedWithoutAuthorityHasNoAuthorityLine)
{
    auto pcs = kv::engine::spatialReferenceFromText("+proj=utm +zone=31 +datum=WGS84 +units=m +no_defs");
    ASSERT_TRUE(pcs.query<IProjectedCoordinateSystem>());
    // Cleared here so that the missing authority line does not depend on what the factory sets.
    pcs->setAuthority("");
    const std::string text = DescribeSpatialReference(pcs.get());
    EXPECT_EQ(text.rfind("Projected Coordinate System: ", 0), 0u) << text;
    EXPECT_EQ(text.find("Authority"), std::string::npos);
    EXPECT_NE(text.find("Projection: Transverse_Mercator\r\n"), std::string::npos);
    // UTM zones are 6 degrees wide, so zone 31 has its central meridian at 31 * 6 - 183 = 3.
    EXPECT_NE(text.find("central_meridian: 3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Linear Unit: metre (1.000000)\r\n\r\nGeographic Coordinate System: "), std::string::npos);
}

TEST(DatumTransformation, FormatAndParseRoundTrip)
{
    auto t = ParseDatumTransformation("-87.5,0.1,0,0,0,0.3333333333333333,1.0000045");
    ASSERT_TRUE(t);
    EXPECT_EQ(FormatDatumTransformation(t.get()), "-87.5,0.1,0,0,0,0.3333333333333333,1.0000045");
    auto list = t->parameterInfo();
    // Sixteen digits are needed to read 1/3 back as the same double; six decimals would lose it.
    list->parameter(5)->setValue(1.0 / 3.0);
    const std::string text = FormatDatumTransformation(t.get());
    EXPECT_EQ(text, "-87.5,0.1,0,0,0,0.3333333333333333,1.0000045");
    // Parsing stops after the seventh number.
    auto again = ParseDatumTransformation(text + "trailing text is ignored");
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->parameterInfo()->parameter(5)->value(), 1.0 / 3.0);
    EXPECT_EQ(FormatDatumTransformation(nullptr), "");
}

TEST(DatumTransformation, ParseRejectsOtherForms)
{
    // In order: empty, six numbers, a wrong separator, an empty seventh field, a letter, and a
    // value that is not finite.
    for (const char* bad : {"", "1,2,3,4,5,6", "1,2,3;4,5,6,7", "1,2,3,4,5,6,", "a,2,3,4,5,6,7", "1,2,3,4,5,6,nan"})
        EXPECT_FALSE(ParseDatumTransformation(bad)) << bad;
}

TEST(DatumTransformation, CopyIsIndependentAndComplete)
{
    auto codes = kv::engine::makeSpatialReferenceCodeFactory();
    auto src = ParseDatumTransformation("-8,160,176,1e-6,2e-6,3e-6,1.5");
    src->setSourceGCS(codes->createFromPrjFile(kv::test::samplePath("nc.prj")).query<IGeographicCoordinateSystem>().get());
    src->setTargetGCS(codes->createGeographicCoordinateSystem(4326).get());
    src->setName("NAD27 to WGS84");
    src->setCode(15851);
    auto copy = CopySpatialReference(src.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "NAD27 to WGS84");
    EXPECT_EQ(copy->code(), 15851);
    EXPECT_EQ(FormatDatumTransformation(copy.get()), FormatDatumTransformation(src.get()));
    // The copy owns a separate coordinate system object that is equal in content, so later changes
    // to the source do not reach it.
    EXPECT_FALSE(kv::com::sameObject(copy->sourceGCS(), src->sourceGCS()));
    EXPECT_TRUE(copy->sourceGCS()->isSame(src->sourceGCS().get()));
    src->parameterInfo()->parameter(0)->setValue(99);
    EXPECT_EQ(copy->parameterInfo()->parameter(0)->value(), -8);
    EXPECT_FALSE(CopySpatialReference(nullptr));
}
