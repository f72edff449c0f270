// The Pixel Viewer tool of the shown program's map view over the Landsat
// scene: the values around the cursor, the band choice, holding by a click,
// and the window going with the tool.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QMouseEvent>

#include "engine/carto/IRasterLayer.h"
#include "engine/data/IRaster.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "windows/PixelViewerWindow.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

struct PixelViewer : AppTest {
    kv::test::ShownProgram program;
    ComPtr<IRasterLayer> layer;

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start());
        // A copy: opening a raster may write its statistics beside it.
        const QString copy = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/L7_ETMs.tif");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("L7_ETMs.tif")), copy));
        ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, copy, true));
        auto group = program.view->GetActiveMap().query<ILayerGroup>();
        ASSERT_EQ(group->count(), 1);
        layer = group->layer(0).query<IRasterLayer>();
        ASSERT_TRUE(layer);
        program.view->FullExtent();
    }
    void TearDown() override
    {
        program.doc->SetModifiedFlag(false);
        program.app.reset();
        AppTest::TearDown();
    }
    bool run(int id) const { return program.frame->router()->execute(id); }
    bool enabled(int id) const
    {
        QAction* a = program.frame->router()->action(id);
        program.frame->router()->updateAction(a);
        return a->isEnabled();
    }
    QWidget* map() const { return program.view->mapControl()->widget(); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
    {
        QMouseEvent e(type, QPointF(at), map()->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(map(), &e);
    }
    PixelViewerWindow* window() const { return program.frame->findChild<PixelViewerWindow*>(); }
    // The 5 x 5 cells of a band around the cell under a device position, as the raster holds them.
    QStringList cellsAt(QPoint at, int band) const
    {
        const WKSPoint p = program.view->displayTransformation()->deviceToMap(at.x(), at.y());
        auto raster = layer->raster();
        const auto gt = raster.query<IRasterDataset>()->geoTransform();
        const int column = static_cast<int>(std::floor((p.x - gt[0]) / gt[1]));
        const int row = static_cast<int>(std::floor((p.y - gt[3]) / gt[5]));
        std::vector<double> values;
        raster.query<IRaster>()->band(band)->read(column - 2, row - 2, 5, 5, 5, 5, values);
        QStringList out;
        for (double v : values) out << QString::number(v);
        return out;
    }
};

}  // namespace

TEST_F(PixelViewer, ShowsTheBandValuesAroundTheCursorAndHoldsThemOnAClick)
{
    ASSERT_TRUE(enabled(ID_PIXEL_VIEWER));
    ASSERT_TRUE(run(ID_PIXEL_VIEWER));
    PixelViewerWindow* w = window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());

    const QPoint centre(map()->width() / 2, map()->height() / 2);
    mouse(QEvent::MouseMove, centre);
    EXPECT_EQ(w->layerText(), QStringLiteral("Layer: L7_ETMs"));
    // The renderer draws bands 1, 2, 3: band 1 first.
    EXPECT_EQ(w->cellTexts(), cellsAt(centre, 0));
    EXPECT_TRUE(w->readingText().startsWith(QStringLiteral("Red: "))) << w->readingText().toStdString();
    EXPECT_TRUE(w->readingText().contains(QStringLiteral("Color(R, G, B): ")));

    // Another band.
    auto* bands = w->findChild<QComboBox*>();
    ASSERT_TRUE(bands);
    ASSERT_EQ(bands->count(), 6);
    bands->setCurrentIndex(4);
    Q_EMIT bands->activated(4);
    EXPECT_EQ(w->cellTexts(), cellsAt(centre, 4));

    // A click holds the values where it fell; moving away keeps them, and
    // the next click follows the cursor again.
    const QPoint other = centre + QPoint(40, 30);
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton);
    mouse(QEvent::MouseMove, other);
    EXPECT_EQ(w->cellTexts(), cellsAt(centre, 4));
    mouse(QEvent::MouseButtonPress, other, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, other, Qt::LeftButton);
    EXPECT_EQ(w->cellTexts(), cellsAt(other, 4));

    // Off the raster (in the margin of the full extent) the cells say so.
    mouse(QEvent::MouseMove, QPoint(1, 1));
    EXPECT_EQ(w->cellTexts(), QStringList(25, QStringLiteral("NoData")));

    // Another tool puts the window away; choosing the viewer again brings it back.
    ASSERT_TRUE(run(ID_PAN));
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(run(ID_PIXEL_VIEWER));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(window(), w);
}

TEST_F(PixelViewer, WithoutARasterTheWindowSaysSo)
{
    program.view->GetActiveMap().query<ILayerGroup>()->removeAll();
    ASSERT_TRUE(run(ID_PIXEL_VIEWER));
    PixelViewerWindow* w = window();
    ASSERT_TRUE(w);
    mouse(QEvent::MouseMove, QPoint(50, 50));
    EXPECT_EQ(w->layerText(), QStringLiteral("The map has no visible raster layer."));
    EXPECT_EQ(w->cellTexts(), QStringList(25, QString()));
}
