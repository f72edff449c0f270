// File > Export Map to an EMF: the map view's map goes out as drawing
// records while every shown layer is opaque, as bitmaps once one is
// see-through; the page always as bitmaps.
#include <QFile>

#include "engine/carto/ILayerExtras.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/MetafileRecords.h"

namespace {

// Record types: a bitmap, a pen, a filled path.
constexpr uint32_t kStretchDibits = 81, kCreatePen = 95, kFillPath = 62, kStrokeAndFillPath = 63;

using ExportMapMetafileTest = kv::test::LayoutProgram;

TEST_F(ExportMapMetafileTest, TheMapIsVectorsUntilALayerIsSeeThrough)
{
    program.frame->OnMapView();
    QCoreApplication::processEvents();
    auto squares = program.view->GetActiveMap().query<ILayerGroup>()->layer(0);
    ASSERT_TRUE(squares);
    const std::string folder = kv::test::scratchDir();
    struct Case {
        const char* name;
        bool layout;
        int transparency;
        bool visible;
        bool vectors;
    } cases[] = {
        {"opaque.emf", false, 0, true, true},
        {"glass.emf", false, 30, true, false},
        {"hidden-glass.emf", false, 30, false, true},
        {"page.emf", true, 0, true, false},
    };
    for (const Case& c : cases) {
        squares.query<ILayerTransparency>()->setTransparency(c.transparency);
        squares->setVisible(c.visible);
        const QString path = QString::fromStdString(folder) + "/" + c.name;
        if (c.layout) {
            program.frame->OnLayoutView();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(program.frame->ExportMap(c.layout, path, 96, false, 24, -1, 90, false)) << c.name;
        const kv::test::MetafileRecords m = kv::test::readMetafileRecords(path);
        EXPECT_EQ(m.fault, "") << c.name;
        if (c.vectors) {
            // The squares' outlines need a pen; hidden, only the background is filled.
            EXPECT_EQ(m.has(kCreatePen), c.visible) << c.name;
            EXPECT_TRUE(m.has(kFillPath) || m.has(kStrokeAndFillPath)) << c.name;
            EXPECT_FALSE(m.has(kStretchDibits)) << c.name;
        } else {
            EXPECT_TRUE(m.has(kStretchDibits)) << c.name;
            EXPECT_FALSE(m.has(kCreatePen)) << c.name;
        }
    }
}

}  // namespace
