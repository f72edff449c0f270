// Layer records and group layers: paths made absolute, the values the layers
// take, type codes without a record, CAD records, and what survives a group
// that ends early; damaged projects are refused without a crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "legacy/LegacyLayers.h"
#include "legacy/LegacyProjectReader.h"
#include "legacy/LegacyStream.h"
#include "tests/legacy/LegacyProjectWriter.h"

using kv::legacy::LegacyReadContext;
using kv::legacy::LegacyStream;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyProjectWriter;

namespace {

LegacyLayerSpec cad(int32_t code, const QByteArray& name, const QByteArray& path)
{
    LegacyLayerSpec l;
    l.code = code;
    l.name = name;
    l.path = path;
    l.entities = {{"Walls", 3}, {"Doors", 5}};
    l.blocks = {{9, "Chair"}};
    return l;
}

kv::legacy::LegacyLayerNode readGroup(const QByteArray& bytes, int32_t format, LegacyReadContext& context)
{
    LegacyStream in(bytes, 0, format, "CP1252");
    return kv::legacy::readLegacyGroupLayer(in, context);
}

}  // namespace

TEST(LegacyLayers, PathsAreMadeAbsoluteAgainstTheProjectFolder)
{
    const struct {
        const char* folder;
        const char* stored;
        const char* resolved;
    } cases[] = {
        {"/d/proj/", ".\\roads.shp", "/d/proj/roads.shp"},
        {"/d/x/proj/", "..\\..\\data\\a.shp", "/d/data/a.shp"},
        {"/d/proj/", "..\\data\\sub\\a.shp", "/d/data/sub/a.shp"},
        {"/d/", "..\\..\\..\\a.shp", "/a.shp"},
        {"/d/proj/", ".hidden\\a.shp", "/d/proj/.hidden/a.shp"},
        {"/d/proj/", "C:\\data\\a.shp", "C:\\data\\a.shp"},
        {"/d/proj/", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::legacy::resolveLegacyPath(QString::fromLatin1(c.stored), QString::fromLatin1(c.folder)),
                  QString::fromLatin1(c.resolved))
            << c.stored;

    const struct {
        int16_t percent;
        std::optional<uint8_t> byte;
    } transparencies[] = {{100, 255}, {50, 127}, {10, 26}, {1, 3}, {0, std::nullopt}, {-5, std::nullopt}};
    for (const auto& t : transparencies) EXPECT_EQ(kv::legacy::legacyTransparencyByte(t.percent), t.byte) << t.percent;
}

// The old program's file system ignored letter case: a name missing as
// spelled takes the one entry that differs only in case; the exact spelling
// comes first, and two spellings that both match choose neither.
TEST(LegacyLayers, PathsFindTheirFilesIgnoringCaseOnlyWhenOneMatches)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* file : {"one/Roads.shp", "two/roads.shp", "two/ROADS.shp", "Data/a.shp", "DATA/b.shp",
                             "data/c.shp", "Mixed/Sub/x.dbf"}) {
        const QString path = root + QLatin1Char('/') + QLatin1String(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file;
    }
    const struct {
        const char* stored;
        const char* found;  // relative to the folder; nullptr: the stored path as it is
    } cases[] = {
        {"one/roads.shp", "one/Roads.shp"},        // one entry in another case
        {"one/Roads.shp", "one/Roads.shp"},        // as spelled
        {"two/roads.shp", "two/roads.shp"},        // the exact spelling first
        {"two/ROADS.shp", "two/ROADS.shp"},
        {"two/Roads.shp", nullptr},                // two spellings: neither
        {"two/roads.SHP", nullptr},
        {"data/c.shp", "data/c.shp"},              // the exact folder first
        {"DaTa/c.shp", nullptr},                   // three folders match: neither
        {"mixed/sub/X.DBF", "Mixed/Sub/x.dbf"},    // every name of the path
        {"one/none.shp", nullptr},                 // nothing matches
    };
    for (const auto& c : cases) {
        const QString stored = root + QLatin1Char('/') + QLatin1String(c.stored);
        const QString expected = c.found ? root + QLatin1Char('/') + QLatin1String(c.found) : stored;
        EXPECT_EQ(kv::legacy::matchLegacyPathCase(stored), expected) << c.stored;
    }
    // A path that is not absolute (a drive letter the disk does not have) stays.
    EXPECT_EQ(kv::legacy::matchLegacyPathCase(QStringLiteral("C:\\data\\a.shp")), QStringLiteral("C:\\data\\a.shp"));
}

TEST(LegacyLayers, GroupsReadTheirChildrenByTypeCode)
{
    LegacyLayerSpec unknown5, unknown18, unknown25;
    unknown5.code = 5;
    unknown18.code = 18;
    unknown25.code = 25;
    LegacyLayerSpec inner = kv::test::legacyGroup("Inner", {cad(17, "Plan", ".\\plan.dwg")});
    inner.visible = 0;
    inner.transparency = 40;
    inner.maxRatio = 0.0001;
    LegacyLayerSpec root = kv::test::legacyGroup(
        "Root", {cad(14, "Site", "..\\cad\\site.dwg"), unknown5, inner, unknown18, unknown25});
    for (int32_t format : {3007, 3008}) {
        LegacyProjectWriter w(format);
        w.layer(root).i32(0x0BADF00D);
        LegacyReadContext context;
        context.projectFolder = QStringLiteral("/d/proj/");
        const auto group = readGroup(w.bytes(), format, context);
        EXPECT_TRUE(group.failure.isEmpty()) << group.failure.toStdString();
        // Codes without a record take only their four bytes and are listed.
        ASSERT_EQ(group.children.size(), 2u);
        EXPECT_EQ(context.leftOut.size(), 3);
        EXPECT_EQ(group.trailer.has_value(), format >= 3008);
        const auto& site = group.children[0];
        EXPECT_EQ(site.record.path, QStringLiteral("/d/cad/site.dwg"));
        EXPECT_EQ(kv::legacy::legacyCadSubLayer(site.code), 1);
        ASSERT_EQ(site.entities.size(), 2u);
        EXPECT_EQ(site.entities[1].name, QStringLiteral("Doors"));
        EXPECT_EQ(site.entities[1].part, 5);
        ASSERT_EQ(site.blocks.size(), 1u);
        EXPECT_EQ(site.blocks[0].value, 9);
        EXPECT_EQ(site.blocks[0].name, QStringLiteral("Chair"));
        const auto& innerGroup = group.children[1];
        EXPECT_EQ(innerGroup.record.name, QStringLiteral("Inner"));
        EXPECT_EQ(innerGroup.record.visible, 0);
        EXPECT_EQ(innerGroup.record.transparency, 40);
        EXPECT_EQ(innerGroup.record.maxRatio, 0.0001);
        ASSERT_EQ(innerGroup.children.size(), 1u);
        EXPECT_EQ(kv::legacy::legacyCadSubLayer(innerGroup.children[0].code), 0);
        EXPECT_EQ(innerGroup.children[0].record.path, QStringLiteral("/d/proj/plan.dwg"));
    }
}

TEST(LegacyLayers, AGroupThatEndsEarlyKeepsItsEarlierChildrenAndItsParentGoesOn)
{
    // The file ends in the middle of the third child.
    LegacyLayerSpec root = kv::test::legacyGroup(
        "Root", {cad(14, "A", "a.dwg"), cad(15, "B", "b.dwg"), cad(16, "C", "c.dwg")});
    LegacyProjectWriter w;
    w.layer(root);
    const QByteArray whole = w.bytes();
    LegacyReadContext context;
    const auto cut = readGroup(whole.left(whole.indexOf("Walls", whole.indexOf("\x01"
                                                                               "C")) +
                                          2),
                               3008, context);
    ASSERT_EQ(cut.children.size(), 2u);
    EXPECT_EQ(cut.children[1].record.name, QStringLiteral("B"));
    EXPECT_FALSE(cut.failure.isEmpty());
    EXPECT_FALSE(cut.trailer);

    // A nested group that fails ends only itself: here its second child is a
    // damaged feature layer, and its parent reads its next child from
    // where the stream stopped.
    LegacyLayerSpec feature;
    feature.code = 3;
    feature.name = "Roads";
    feature.path = ".\\roads.shp";
    feature.feature.selectedCount = 0x7FFFFFFF;
    LegacyLayerSpec nested = kv::test::legacyGroup("Outer", {kv::test::legacyGroup("Inner", {cad(14, "A", "a.dwg"), feature})});
    LegacyProjectWriter n;
    n.layer(nested);
    LegacyReadContext nestedContext;
    nestedContext.projectFolder = QStringLiteral("/p/");
    const auto outer = readGroup(n.bytes(), 3008, nestedContext);
    ASSERT_EQ(outer.children.size(), 1u);
    EXPECT_EQ(outer.children[0].children.size(), 1u);
    EXPECT_TRUE(outer.children[0].failure.contains(QStringLiteral("\"Inner\", at its layer 2")))
        << outer.children[0].failure.toStdString();
    EXPECT_EQ(kv::legacy::firstLegacyFailure(outer), outer.children[0].failure);

    // A group cut off before its name is named after its place, and the
    // message says so in words, without result codes.
    LegacyLayerSpec third = kv::test::legacyGroup("Third");
    third.path = "..\\somewhere";
    LegacyProjectWriter t;
    t.layer(kv::test::legacyGroup("Root", {cad(14, "A", "a.dwg"), cad(15, "B", "b.dwg"), third}));
    const QByteArray all = t.bytes();
    LegacyReadContext thirdContext;
    const auto unnamed = readGroup(all.left(all.indexOf("somewhere") + 4), 3008, thirdContext);
    ASSERT_EQ(unnamed.children.size(), 3u);
    EXPECT_EQ(unnamed.children[2].record.name, QStringLiteral("Group 3 (incomplete)"));
    const QString failure = kv::legacy::firstLegacyFailure(unnamed);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("the group layer \"Group 3 (incomplete)\", cut off before its name: ")))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("0x"))) << failure.toStdString();
}

TEST(LegacyLayers, DamagedProjectsAreRefusedWithoutACrash)
{
    LegacyLayerSpec utm = cad(14, "A", "..\\a.dwg");
    utm.coordSystem = kv::test::LegacyCoordSystemSpec{};
    utm.coordSystem->geographicName = "GCS_WGS_1984";
    // Without its views: the root group is followed by the rectangle and 24 bytes.
    const QByteArray whole = LegacyProjectWriter::project(
        kv::test::legacyGroup("Root", {utm, kv::test::legacyGroup("G", {cad(15, "B", "b.dwg")})}), 3008, {}, std::nullopt);
    ASSERT_TRUE(kv::legacy::readLegacyProject(whole, "/p/x.kvp").project);
    // Every cut before the end of the root group is refused when it falls
    // before the layers, and otherwise keeps the layers read before it and
    // says where the group stopped.
    const qsizetype rootEnd = whole.size() - 32 - 24;
    int kept = 0;
    for (qsizetype n = 0; n < rootEnd; ++n) {
        const auto read = kv::legacy::readLegacyProject(whole.left(n), "/p/x.kvp");
        if (!read.project) {
            EXPECT_FALSE(read.error.isEmpty()) << n;
            EXPECT_EQ(kept, 0) << n;  // refused only before the layers
            continue;
        }
        ++kept;
        const QString told = read.project->leftOut.join(QLatin1Char('\n'));
        EXPECT_TRUE(told.contains(QStringLiteral("the rest of that group is not read"))) << n;
        // Said in words: no result codes or interface identifiers.
        EXPECT_FALSE(told.contains(QStringLiteral("0x")) || told.contains(QLatin1Char('{'))) << told.toStdString();
    }
    EXPECT_GT(kept, 0);
    // Cut in the root group's trailer: both children were read.
    const auto lastCut = kv::legacy::readLegacyProject(whole.left(rootEnd - 1), "/p/x.kvp");
    ASSERT_TRUE(lastCut.project);
    EXPECT_EQ(lastCut.project->root.children.size(), 2u);
    EXPECT_TRUE(lastCut.project->leftOut.first().startsWith(QStringLiteral("The group layer \"Root\"")))
        << lastCut.project->leftOut.first().toStdString();
    // Every byte changed in turn: read or refused, never a crash or a hang.
    for (qsizetype i = 0; i < whole.size(); ++i)
        for (char value : {'\x00', '\x7F', '\xFF'}) {
            QByteArray changed = whole;
            changed[i] = value;
            const auto read = kv::legacy::readLegacyProject(changed, "/p/x.kvp");
            EXPECT_NE(read.project.has_value(), !read.error.isEmpty());
        }
    // Groups nested past the bound are refused, not followed.
    LegacyProjectWriter deep;
    for (int i = 0; i < 5000; ++i) {
        LegacyLayerSpec g = kv::test::legacyGroup("g");
        deep.layerCommon(g).i32(1).i32(21);
    }
    LegacyReadContext context;
    const auto tooDeep = readGroup(deep.bytes(), 3008, context);
    EXPECT_FALSE(kv::legacy::firstLegacyFailure(tooDeep).isEmpty());
}
