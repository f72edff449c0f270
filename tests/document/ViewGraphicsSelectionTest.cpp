// The map view's commands over the selected graphic elements.
#include <gtest/gtest.h>

#include "common/graphics/GraphicElements.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Checks selecting, unselecting and zooming to graphic elements by asking the view for a command's
// state and then sending it that command. Rectangles go into the active map's graphics layer, and
// the layer's IElementSelection shows what the commands did. The steps build on one another: the
// zoom needs the selection that Select All leaves, and Unselect All comes last.
struct ViewGraphicsSelection : kv::test::ShownViewFixture {
    bool enabled(int id)
    {
        kv::framework::CmdUI ui(id);
        view->OnUpdateCmdUI(ui);
        // A state the view leaves unset counts as disabled, so a false here does not tell an
        // unhandled command from a disabled one.
        return ui.enabled().value_or(false);
    }
    ComPtr<IMapElement> rectangle(IGraphicsLayer* graphics, double x0, double y0, double x1, double y1)
    {
        auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
        element->setGeometry(kv::engine::makeEnvelope(x0, y0, x1, y1).query<IGeometry>().get());
        graphics->add(element.get());
        return element;
    }
};

}  // namespace

TEST_F(ViewGraphicsSelection, SelectAllUnselectAllAndZoomToTheSelectedElements)
{
    auto graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
    ASSERT_TRUE(graphics);
    auto selection = graphics.query<IElementSelection>();
    EXPECT_FALSE(enabled(ID_EDIT_SELECT_ALL));
    EXPECT_FALSE(enabled(ID_EDIT_UNSELECT_ALL_GRAPHICS));
    EXPECT_FALSE(enabled(ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS));

    auto first = rectangle(graphics.get(), 0, 0, 10, 10);
    rectangle(graphics.get(), 30, 20, 40, 30);
    selection->select(first.get());
    ASSERT_TRUE(enabled(ID_EDIT_SELECT_ALL));
    ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_SELECT_ALL));
    // Each element once, the one selected before included.
    EXPECT_EQ(selection->selectedCount(), 2);

    // Starts 1000 units wide, so the zoom has to change the extent. The rectangles together span 0
    // to 40 by 0 to 30, which gives the centre (20, 15) expected below.
    view->ZoomToExtent({-500, -500, 500, 500}, false);
    ASSERT_TRUE(enabled(ID_DRAW_ZOOM_TO_SELECTED_GRAPHICS));
    ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS));
    const WKSEnvelope shown = view->displayTransformation()->visibleBounds();
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, 20, 0.5);
    EXPECT_NEAR((shown.miny + shown.maxy) / 2, 15, 0.5);
    EXPECT_LT(shown.maxx - shown.minx, 100);
    EXPECT_LE(shown.minx, 0.0);
    EXPECT_GE(shown.maxx, 40.0);

    // A fixed scale forbids zooming to selected features, not to selected graphics.
    view->GetMapFrame(-99)->FixedScale = 10000;
    EXPECT_TRUE(enabled(ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS));
    EXPECT_FALSE(enabled(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES));
    view->GetMapFrame(-99)->FixedScale = 0;

    ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_UNSELECT_ALL_GRAPHICS));
    EXPECT_EQ(selection->selectedCount(), 0);
    EXPECT_FALSE(enabled(ID_EDIT_UNSELECT_ALL_GRAPHICS));
    // The elements are still in the layer, only unselected, so there is something to select again.
    EXPECT_TRUE(enabled(ID_EDIT_SELECT_ALL));
}
