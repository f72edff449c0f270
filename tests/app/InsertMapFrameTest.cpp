// Edit > Insert > Map Frame...: the new frame's name and its place as the
// active frame of the map view.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppStrings.h"
#include "engine/carto/IMap.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"

using namespace kv::ids;

// The naming scan is checked on plain lists of names first, then the insert command in a running
// program, where repeated inserts must each give an empty, active frame with an unused name.
TEST(InsertMapFrame, TheNameSkipsNamesOfFramesMetOnTheWayOnly)
{
    const QString b = QStringLiteral("New Layers");
    struct Case {
        std::vector<QString> names;
        QString expected;
    };
    // The last case in steps: the base meets itself and becomes base2, passes base3, then meets
    // base2 and becomes base3, though that name was passed earlier.
    const std::vector<Case> cases = {
        {{}, b},
        {{QStringLiteral("Layers")}, b},
        {{b}, b + "2"},
        {{b, b + "2"}, b + "3"},
        // The scan does not look back at frames it passed.
        {{b + "2", b}, b + "2"},
        {{b, b + "3", b + "2"}, b + "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(NextMapFrameName(b, c.names), c.expected) << c.names.size();
}

TEST(InsertMapFrame, TheCommandAddsAnEmptyActiveFrameWithAFreeName)
{
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    CKestrava3View* view = program.view;
    const int frames = view->frameCount();
    auto first = view->GetActiveMap();
    ASSERT_TRUE(program.enabled(ID_INSERT_MAP_FRAME));
    const QString base = kv::app::LoadAppString(IDS_NEW_LAYERS);
    // By the second pass the plain base name is taken, so a suffix is needed.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(program.frame->router()->execute(ID_INSERT_MAP_FRAME));
        ASSERT_EQ(view->frameCount(), frames + i);
        auto active = view->GetActiveMap();
        ASSERT_TRUE(active);
        EXPECT_NE(active, first);
        // New frames go last: starting from one frame, the second insert gives three, the new one
        // at index 2.
        EXPECT_EQ(active, view->GetMapFrameMap(frames + i - 1));
        EXPECT_EQ(active.query<ILayerGroup>()->count(), 0);
        std::vector<QString> others;
        // The new frame is left out, or its own name would count as a clash.
        for (int f = 0; f < view->frameCount(); ++f)
            if (f != frames + i - 1) others.push_back(QString::fromStdString(view->GetMapFrameMap(f).query<IMapNaming>()->name()));
        EXPECT_EQ(std::count(others.begin(), others.end(), QString::fromStdString(active.query<IMapNaming>()->name())), 0) << active.query<IMapNaming>()->name();
        EXPECT_TRUE(QString::fromStdString(active.query<IMapNaming>()->name()).startsWith(base));
    }
}
