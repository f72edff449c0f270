// Which layers can be edited, and which are being edited, asked of real layers.
#include <gtest/gtest.h>

#include <fstream>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/FeatureLayer.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;

// The layer is editable with either flag value before any session starts, while being edited is
// expected only between startEditing and stopEditing.
TEST(EditableLayers, WritableDataIsEditableAndEditedWhileItsSessionRuns)
{
    const auto fixture = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(fixture.path, fixture.name);
    // Borrowed without a reference of its own; layer keeps the object alive to the end of the
    // test.
    IUnknown* unknown = static_cast<IMapLayer*>(layer.get());
    EXPECT_TRUE(IsLayerEditable(unknown, false));
    EXPECT_TRUE(IsLayerEditable(unknown, true));
    EXPECT_FALSE(IsLayerBeingEdited(unknown));
    bool started = false;
    layer->startEditing(started);
    EXPECT_TRUE(IsLayerBeingEdited(unknown));
    layer->stopEditing();
    EXPECT_FALSE(IsLayerBeingEdited(unknown));

    // Text files are only read: strictly not editable.
    const std::string text = kv::test::scratchDir() + "/points.txt";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // openData reads it.
    std::ofstream(text) << "x,y,name\n1,2,a\n";
    auto readOnly = kv::com::make<kv::engine::FeatureLayer>();
    readOnly->openData(text);
    EXPECT_FALSE(IsLayerEditable(static_cast<IMapLayer*>(readOnly.get()), true));
}
