// A document with one layer of each format, added as Add Data adds it, is
// saved, reopened and draws the same picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/display/IDisplay.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/engine/data/FormatFixtures.h"

using kv::com::ComPtr;
using kv::test::DocumentSession;

namespace {

// The map drawn onto a 240 x 160 picture showing bounds in its system.
QImage drawMap(IMap* map, const WKSEnvelope& bounds)
{
    // Both pictures of a round trip come from a fresh transformation and display, so the only
    // inputs that can differ between two calls are the map and its layers.
    auto t = kv::com::createInstance<IDisplayTransformation>(kv::engine::CLSID_DisplayTransformation);
    t->setDeviceFrame(QRect(0, 0, 240, 160));
    t->setSpatialReference(map->spatialReference().get());
    // The caller chooses the bounds; two pictures compare equal only when both calls pass the same
    // ones.
    t->setVisibleBounds(bounds);
    auto display = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    display->setTransformation(t.get());
    QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
    // QImage allocates its pixels uninitialised, and the caller later compares the result with an
    // all-white image, so the background has to be filled first.
    image.fill(Qt::white);
    QPainter p(&image);
    display->startDrawing(&p, image.rect());
    kv::com::query<IMapDraw>(map)->drawLayers(display.get(), nullptr);
    display->finishDrawing();
    return image;
}

// Every layer of the map, inside group layers too.
std::vector<ComPtr<IMapLayer>> leafLayers(ILayerGroup* group)
{
    std::vector<ComPtr<IMapLayer>> out;
    for (int i = 0; i < group->count(); ++i) {
        auto l = group->layer(i);
        // A group contributes its descendants but not itself, so an empty group adds nothing to
        // the result.
        if (auto sub = l.query<ILayerGroup>()) {
            auto inner = leafLayers(sub.get());
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(l);
        }
    }
    return out;
}

// The answer is -1 when the layer is no feature layer or has no feature class, which keeps that
// case apart from a class that opened with 0 rows.
int32_t rowsOf(IMapLayer* layer)
{
    auto fl = kv::com::query<IFeatureLayer>(layer);
    auto fc = fl ? fl->featureClass() : nullptr;
    return fc ? fc->featureCount(nullptr) : -1;
}

}  // namespace

TEST(FormatRoundTrip, EachFormatReopensFromTheSavedDocumentAndDrawsTheSamePicture)
{
    struct Case {
        const char* format;
        bool draws;  // a table draws nothing
    } cases[] = {
        {"kvg", true},
        {"shapefile", true},
        {"dbase", false},
        {"csv", true},
        {"gpkg", true},
        {"geojson", true},
        {"spatialite", true},
        {"filegdb", true},
        {"raster", true},
    };
    const QString docs = QString::fromStdString(kv::test::scratchDir());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string folder = kv::test::scratchDir() + "/" + c.format;
        std::filesystem::create_directories(folder);
        QString data;
        // Stays -1 for the raster, which has no rows to count; the check after reopening chooses
        // its branch by this sign.
        int32_t rows = -1;
        if (std::string(c.format) == "raster") {
            data = kv::test::sample("L7_ETMs.tif");
        } else {
            const auto fixture = kv::test::writeFormatFixture(c.format, folder);
            data = QString::fromStdString(fixture.path);
            rows = fixture.count;
        }

        const QString document = QDir(docs).filePath(QString("%1.kvd").arg(c.format));
        QImage before;
        // Used as it stands when the map reports no full extent, so that drawMap still has an area
        // to show.
        WKSEnvelope bounds{-85, 33, -75, 37};
        {
            // This session ends with the block, before the document is opened again, so the
            // reopened layer cannot lean on objects of the session that saved it.
            DocumentSession s;
            auto map = s.view->GetActiveMap();
            QString reason;
            ASSERT_TRUE(s.view->AddDataFileToMap(map.get(), data, false, &reason)) << reason.toStdString();
            // Taken from the first map only and used for both pictures: a reopened layer with a
            // different extent then shows up as a different picture.
            if (auto full = map->fullExtent()) bounds = full->extent2D();
            before = drawMap(map.get(), bounds);
            ASSERT_TRUE(s.doc->OnSaveDocument(document));
        }
        DocumentSession r;
        ASSERT_TRUE(r.doc->OnOpenDocument(document));
        auto map = r.view->GetActiveMap();
        const auto layers = leafLayers(map.query<ILayerGroup>().get());
        // Fatal on purpose, because the lines below index layers[0].
        ASSERT_EQ(layers.size(), 1u);
        auto status = layers[0].query<ILayerStatus>();
        EXPECT_TRUE(status->valid()) << status->errorText();
        if (rows >= 0) EXPECT_EQ(rowsOf(layers[0].get()), rows);
        else
            EXPECT_TRUE(layers[0].query<IRasterLayer>());
        const QImage after = drawMap(map.get(), bounds);
        EXPECT_TRUE(after == before) << "the reopened layer draws another picture";
        QImage white(before.size(), before.format());
        white.fill(Qt::white);
        // Two blank pictures would also be equal, so this checks that the first one has something
        // on it, or for dbase that it has nothing.
        EXPECT_EQ(before != white, c.draws);
    }
}

TEST(FormatRoundTrip, ALayerOnTheSecondClassOfADatabaseReopensOnThatClass)
{
    const std::string folder = kv::test::scratchDir() + "/two-classes";
    std::filesystem::create_directories(folder);
    // A first class ahead of the counties.
    kv::engine::NewClass first;
    // Must be the path the fixture writes to, so that both classes share one database; the
    // assertion on fixture.path below checks it.
    first.path = folder + "/nc.gpkg";
    first.name = "first";
    first.kind = kGeometryPoint;
    ASSERT_TRUE(kv::engine::dataFormats().byId("gpkg")->create(first));
    const auto fixture = kv::test::writeFormatFixture("gpkg", folder);
    ASSERT_EQ(fixture.path, first.path);

    const QString document = QDir(QString::fromStdString(folder)).filePath("two.kvd");
    {
        DocumentSession s;
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        // The class is opened by name, since the path alone would not tell the two classes apart.
        layer->setFeatureClass(kv::engine::openFeatureClass(fixture.path, fixture.name).get());
        s.view->GetActiveMap().query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
        ASSERT_TRUE(s.doc->OnSaveDocument(document));
    }
    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(document));
    const auto layers = leafLayers(r.view->GetActiveMap().query<ILayerGroup>().get());
    ASSERT_EQ(layers.size(), 1u);
    // No rows were put into the class named first, so a layer reopened on it would count 0 here
    // instead of 100.
    EXPECT_EQ(rowsOf(layers[0].get()), 100);
}
