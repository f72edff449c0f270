/*
 * Saves a layer's symbology to a file with the export command and brings it into other layers with
 * the import commands, for a single layer and for a group. Answers stands in for the user: it
 * hands one file name to the file dialogs and collects the messages shown. A test marks a row,
 * runs a command, then looks at the layer's renderer and the messages: a layer of a fitting type
 * gets the renderer, another keeps its own and a message tells of it. An import needs the file of
 * the export before it, so the order of steps matters.
 */
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/IFeatureLayer.h"
#include "panes/TreeFunctions.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using namespace kv::ids;
using namespace kv::framework;
using kv::com::ComPtr;

namespace {
// A later Answers replaces both responders. The message responder writes into this object, so it
// has to outlive the commands that may show a message and must stay where it was built.
struct Answers {
    std::vector<QString> messages;
    explicit Answers(const QString& file)
    {
        UiSeam::setFileResponder([file](const FileDialogRequest&) { return FileDialogResult{true, {file}, 1}; });
        UiSeam::setMessageResponder([this](const MessageRequest& r) {
            messages.push_back(r.text);
            return IDOK;
        });
    }
};
}  // namespace

TEST_F(MapContentsTest, SymbologySavedFromOneLayerIsAppliedWhereItFits)
{
    QTemporaryDir dir;
    auto source = add("world.shp");
    auto target = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    settle();
    auto uv = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    uv->setField("continent");
    source.query<IFeatureLayer>()->setRenderer(uv.query<IFeatureRenderer>().get());

    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(source.get()));
    {
        // The name is given without an extension and the file turns up as continents.ksy, so the
        // export adds it. The import below is given the full name.
        Answers answers(dir.filePath("continents"));
        pane->RunCommand(ID_LAYER_EXPORT_SYMBOLOGY);
    }
    const QString file = dir.filePath("continents.ksy");
    ASSERT_TRUE(QFile::exists(file));

    // Onto another polygon layer: taken.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(target.get()));
    Answers answers(file);
    pane->RunCommand(ID_LAYER_IMPORT_SYMBOLOGY);
    auto taken = target.query<IFeatureLayer>()->renderer().query<IUniqueValueRenderer>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->field(), "continent");
    EXPECT_TRUE(answers.messages.empty());

    // Onto a point layer: refused with the mismatch message, renderer kept.
    ComPtr<IFeatureRenderer> before = cities.query<IFeatureLayer>()->renderer();
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(cities.get()));
    pane->RunCommand(ID_LAYER_IMPORT_SYMBOLOGY);
    // The same answers served the import before, which left no message, so this one belongs to the
    // point layer.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Symbology type mismatch with the layer type.");
    EXPECT_TRUE(kv::com::sameObject(cities.query<IFeatureLayer>()->renderer(), before));
}

TEST_F(MapContentsTest, SymbologyOntoAGroupReachesTheLayersThatFitAndTellsOfTheRest)
{
    QTemporaryDir dir;
    auto group = addGroup("Group");
    auto polygons = add("world.shp", group.get());
    auto points = add("naturalearth_cities.shp", group.get());
    settle();
    auto uv = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    uv->setField("continent");
    polygons.query<IFeatureLayer>()->setRenderer(uv.query<IFeatureRenderer>().get());
    const QString file = dir.filePath("polygons.ksy");
    Answers answers(file);
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(polygons.get()));
    pane->RunCommand(ID_LAYER_EXPORT_SYMBOLOGY);
    // Puts a plain renderer back; otherwise the check after the import would pass with the unique
    // values set above.
    polygons.query<IFeatureLayer>()->setRenderer(
        kv::com::createInstance<IFeatureRenderer>(kv::engine::CLSID_SimpleRenderer).get());

    ComPtr<IFeatureRenderer> pointRenderer = points.query<IFeatureLayer>()->renderer();
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(group.get()));
    pane->RunCommand(ID_GROUP_IMPORT_SYMBOLOGY);
    EXPECT_TRUE(polygons.query<IFeatureLayer>()->renderer().query<IUniqueValueRenderer>());
    EXPECT_TRUE(kv::com::sameObject(points.query<IFeatureLayer>()->renderer(), pointRenderer));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Some layer types mismatch with the symbology type.");

    // A file that cannot be read is reported by name and changes nothing.
    QFile bad(file);
    // Overwrites the exported file under the same name, as the responder goes on handing out that
    // one. The elements written are not closed, so it cannot be parsed.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("<root><Doc>");
    bad.close();
    // The group's message is still in the list and would spoil the count.
    answers.messages.clear();
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(points.get()));
    pane->RunCommand(ID_LAYER_IMPORT_SYMBOLOGY);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].contains(file)) << answers.messages[0].toStdString();
    EXPECT_TRUE(kv::com::sameObject(points.query<IFeatureLayer>()->renderer(), pointRenderer));
}
