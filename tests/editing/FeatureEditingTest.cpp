// The edit target and its box, Delete of the selected features, the frame
// that the commands on whole features run in, and the move workers, driven
// through the shown program.
#include "tests/editing/EditSessionFixture.h"

#include <algorithm>
#include <set>

#include "document/CKestrava3View.h"
#include "document/EditingServices.h"
#include "editing/CEditTarget.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "editing/MoveSelectedFeatures.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "platform/com/ComError.h"
#include "platform/framework/WindowMessages.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class FeatureEditingTest : public EditSessionTest {
protected:
    // A file (a GeoPackage unless told) of one layer of the kind with a
    // NAME per feature, added to the map under the name.
    Layer addNew(const std::string& base, OGRwkbGeometryType kind, const std::vector<std::string>& wkts,
                 const char* format = "GPKG")
    {
        const std::string path =
            kv::test::scratchDir() + "/" + base + (std::string(format) == "GPKG" ? ".gpkg" : ".shp");
        {
            GDALAllRegister();
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format);
            if (!driver) {
                ADD_FAILURE() << format << " cannot be written";
                return nullptr;
            }
            GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
            EXPECT_TRUE(ds);
            OGRSpatialReference sr;
            sr.importFromEPSG(3857);
            sr.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            OGRLayer* layer = ds->CreateLayer(base.c_str(), &sr, kind, nullptr);
            OGRFieldDefn name("NAME", OFTString);
            layer->CreateField(&name);
            int i = 0;
            for (const std::string& wkt : wkts) {
                OGRFeature f(layer->GetLayerDefn());
                f.SetField("NAME", ("f" + std::to_string(++i)).c_str());
                OGRGeometry* g = nullptr;
                OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g);
                f.SetGeometryDirectly(g);
                EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
            }
        }
        auto group = map.query<ILayerGroup>();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        Layer layer;
        for (int i = 0; i < group->count(); ++i)
            if (std::none_of(added.begin(), added.end(), [&](const Layer& l) { return l.get() == group->layer(i).get(); }))
                layer = group->layer(i);
        layer->setName(base);
        added.push_back(layer);
        paths[layer.get()] = path;
        return layer;
    }
    static std::vector<int32_t> oids(const Layer& l)
    {
        std::vector<int32_t> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) out.push_back(f->oid());
        return out;
    }
    static void select(const Layer& l, const std::vector<int32_t>& ids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter.query<IQueryFilter>()->addId(id);
        l.query<IFeatureSelection>()->select(filter.query<IFeatureFilter>().get(), kSelectReplace);
    }
    static std::set<int32_t> selected(const Layer& l)
    {
        std::set<int32_t> out;
        auto selection = l.query<IFeatureSelection>();
        for (int32_t i = 0; i < selection->count(); ++i) out.insert(selection->idAt(i));
        return out;
    }
    static ComPtr<IFeature> feature(const Layer& l, int32_t oid)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return f;
        return nullptr;
    }
    // What the file holds, read back apart from the program: each feature's
    // shape as well-known binary and its values, in the file's order.
    std::vector<std::string> stored(const Layer& l)
    {
        std::vector<std::string> out;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR));
        if (!ds) return {"<unreadable>"};
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        while (OGRFeature* raw = layer->GetNextFeature()) {
            std::unique_ptr<OGRFeature> f(raw);
            std::string row;
            if (OGRGeometry* g = f->GetGeometryRef()) {
                std::vector<unsigned char> wkb(g->WkbSize());
                g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
                row.assign(wkb.begin(), wkb.end());
            }
            for (int i = 0; i < f->GetFieldCount(); ++i) row += std::string("|") + f->GetFieldAsString(i);
            out.push_back(std::move(row));
        }
        return out;
    }
    // The same as the program reads it: shape bytes and values by feature.
    static std::vector<std::string> shown(const Layer& l)
    {
        std::vector<std::string> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) {
            const std::vector<uint8_t> wkb = f->shapeWkb();
            std::string row = std::to_string(f->oid()) + "|" + std::string(wkb.begin(), wkb.end());
            for (int32_t i = 0; i < f->fields()->count(); ++i) row += "|" + kv::engine::toText(f->value(i));
            out.push_back(std::move(row));
        }
        return out;
    }
    CLayToolbarComboBoxButton* box() { return FindEditTargetCombo(program.frame); }
    int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
};

TEST_F(FeatureEditingTest, TheEditTargetBoxListsTheEditableLayersAndSetsTheTargetAndItsKind)
{
    auto polygons = addCopy("nc.gpkg", "alpha");
    auto points = addNew("beta", wkbMultiPoint, {"MULTIPOINT ((1 1), (2 2))"}, "ESRI Shapefile");
    ASSERT_TRUE(box()) << "the box takes the Edit Target button's place on the Editor toolbar";
    EXPECT_EQ(box()->count(), 0);
    EXPECT_FALSE(enabled(ID_EDITOR_EDIT_TARGET));

    run(ID_EDITOR_START_EDITING);
    ASSERT_TRUE(frame()->IsEditing);
    EXPECT_TRUE(enabled(ID_EDITOR_EDIT_TARGET));
    ASSERT_EQ(box()->count(), 2);
    // The first listed layer (the top one) became the target, and clients
    // heard of it: a multipoint layer is 257.
    EXPECT_TRUE(kv::com::sameObject(box()->GetLayerAt(0).get(), points.get()));
    EXPECT_TRUE(kv::com::sameObject(box()->GetLayerAt(1).get(), polygons.get()));
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), points.get()));
    EXPECT_EQ(box()->currentIndex(), 0);
    EXPECT_EQ(frame()->EditTargetKind, 257);
    EXPECT_EQ(count("CurrentEditLayer(map,layer)"), 1);

    // Picking the other layer makes it the target: a polygon layer is 3.
    box()->setCurrentIndex(1);
    Q_EMIT box()->activated(1);
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), polygons.get()));
    EXPECT_EQ(frame()->EditTargetKind, 3);
    EXPECT_EQ(count("CurrentEditLayer(map,layer)"), 2);
    // Picking the target again changes nothing and tells nobody.
    run(ID_EDITOR_EDIT_TARGET);
    EXPECT_EQ(count("CurrentEditLayer(map,layer)"), 2);

    // Stop Editing empties the box and releases the target.
    run(ID_EDITOR_STOP_EDITING);
    ASSERT_FALSE(frame()->IsEditing);
    EXPECT_EQ(box()->count(), 0);
    EXPECT_FALSE(frame()->EditTargetLayer);
    EXPECT_EQ(frame()->EditTargetKind, 0);
    EXPECT_FALSE(enabled(ID_EDITOR_EDIT_TARGET));

    // Automation sets the target also outside a session and tells clients.
    events.clear();
    editingServices().SetEditTarget(points.get());
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), points.get()));
    EXPECT_EQ(frame()->EditTargetKind, 257);
    EXPECT_EQ(events, std::vector<std::string>{"CurrentEditLayer(map,layer)"});
}

TEST_F(FeatureEditingTest, TheBoxFollowsTheLayersOfTheMapDuringTheSession)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    ASSERT_EQ(box()->count(), 1);
    // A layer added while editing is listed after the layers changed.
    auto b = addNew("beta", wkbLineString, {"LINESTRING (0 0, 1 1)"});
    program.view->BroadcastToWindows(kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(box()->count(), 2);
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), a.get())) << "the target stays";
}

// Delete on a copy of each stored kind: the features go as one undo step,
// Undo brings them back, and what is saved then is what was stored before.
TEST_F(FeatureEditingTest, DeleteTakesTheSelectedFeaturesAsOneStepAndUndoRestoresWhatWasStored)
{
    for (const std::string sample : {"nc.shp", "nc.gpkg"}) {
        SCOPED_TRACE(sample);
        auto a = addCopy(sample, "alpha");
        auto b = addCopy(sample, "beta");
        const auto before = stored(a);
        const auto read = shown(a);
        const auto all = oids(a);
        ASSERT_GE(all.size(), 10u);
        select(a, {all[1], all[3], all[5]});
        select(b, {oids(b)[0]});
        program.view->SelectBuiltInTool(ID_SELECT_FEATURES);
        EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "no session";

        run(ID_EDITOR_START_EDITING);
        ASSERT_TRUE(frame()->IsEditing);
        select(a, {all[1], all[3], all[5]});
        select(b, {oids(b)[0]});
        // Under a tool that does not edit, Delete is not the features'.
        program.view->SelectBuiltInTool(ID_PAN);
        EXPECT_FALSE(enabled(ID_EDIT_CLEAR));
        program.view->OnMapKeyDown(0x2E, 0);
        EXPECT_EQ(oids(a).size(), all.size());

        program.view->SelectBuiltInTool(ID_SELECT_FEATURES);
        ASSERT_TRUE(enabled(ID_EDIT_CLEAR));
        const int steps = frame()->UndoRedo->stepCount();
        run(ID_EDIT_CLEAR);
        EXPECT_EQ(oids(a).size(), all.size() - 3);
        EXPECT_EQ(oids(b).size(), all.size() - 1);
        EXPECT_TRUE(selected(a).empty());
        ASSERT_EQ(frame()->UndoRedo->stepCount(), steps + 1) << "one step for both layers";
        EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "nothing selected now";

        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a), all);
        EXPECT_EQ(oids(b).size(), all.size());
        EXPECT_EQ(shown(a), read) << "each feature back with its shape and values, byte for byte";
        run(ID_EDITOR_SAVE_EDITS);
        EXPECT_EQ(stored(a), before) << "the stored features come back as they were";

        // Redo deletes them again, the Delete key as well as the menu.
        select(a, {all[2]});
        program.view->OnMapKeyDown(0x2E, 0);
        EXPECT_EQ(oids(a).size(), all.size() - 1);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a).size(), all.size());
        run(ID_EDIT_REDO);
        EXPECT_EQ(oids(a).size(), all.size() - 1);
        run(ID_EDITOR_SAVE_EDITS);
        EXPECT_EQ(stored(a).size(), before.size() - 1);
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
        program.view->ClearSelection();
    }
}

TEST_F(FeatureEditingTest, DeleteLeavesTheFeaturesToTheGraphicsWithSelectGraphics)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    select(a, {oids(a)[0]});
    program.view->SelectBuiltInTool(ID_DRAW_SELECT_GRAPHICS);
    EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "no graphics selected";
    program.view->OnMapKeyDown(0x2E, 0);
    EXPECT_EQ(selected(a).size(), 1u);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), 0);
}

// A stand-in for a command of the family: each selected feature is written
// again as a new feature with its values and the old one deleted.
void copyThenDelete(CKestrava3View& view, int failAfter)
{
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        int made = 0;
        for (const auto& layer : command.selectedLayers()) {
            std::vector<ComPtr<IFeature>> features;
            EXPECT_EQ(GetSelectedFeatures(layer.get(), &features), int(features.size()));
            for (const auto& f : features) {
                if (made++ == failAfter) throw kv::com::ComError(E_FAIL, IFeature::iid, "the store refused");
                command.createFeature(layer.get(), f->geometry().get(), f.get());
                command.deleteFeature(layer.get(), f.get());
            }
        }
    });
}

TEST_F(FeatureEditingTest, APluggedCommandRunsAsOneUndoStepAndSelectsWhatItCreated)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    run(ID_EDITOR_START_EDITING);
    const auto allA = oids(a), allB = oids(b);
    select(a, {allA[0], allA[1]});
    select(b, {allB[4]});
    const std::string nameA0 = name(a, allA[0]), nameB4 = name(b, allB[4]);
    // No work plugged in: the command is not offered, whatever is selected.
    EXPECT_FALSE(enabled(ID_EDITOR_SEPARATE_PARTS));
    run(ID_EDITOR_SEPARATE_PARTS);
    EXPECT_EQ(oids(a), allA);

    int runs = 0;
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, [&runs](CKestrava3View& view) {
        ++runs;
        copyThenDelete(view, -1);
    });
    ASSERT_TRUE(enabled(ID_EDITOR_SEPARATE_PARTS));
    EXPECT_FALSE(enabled(ID_EDITOR_MERGE)) << "two layers hold the selection";
    const int steps = frame()->UndoRedo->stepCount();
    const int entries = frame()->UndoRedo->operationCount();
    run(ID_EDITOR_SEPARATE_PARTS);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_EQ(frame()->UndoRedo->operationCount(), entries + 2) << "one operation of each layer";
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    // The copies carry the values, and they alone are selected.
    const auto newA = selected(a), newB = selected(b);
    ASSERT_EQ(newA.size(), 2u);
    ASSERT_EQ(newB.size(), 1u);
    for (int32_t id : newA) EXPECT_EQ(std::count(allA.begin(), allA.end(), id), 0);
    EXPECT_EQ(name(b, *newB.begin()), nameB4);
    EXPECT_EQ(name(a, allA[0]), "<gone>");
    EXPECT_EQ(oids(a).size(), allA.size());

    run(ID_EDIT_UNDO);
    EXPECT_EQ(oids(a), allA);
    EXPECT_EQ(oids(b), allB);
    EXPECT_EQ(name(a, allA[0]), nameA0);

    // A failure in the middle ends the command with a message; what it did
    // is closed into one step that Undo takes back.
    select(a, {allA[0], allA[1]});
    b.query<IFeatureSelection>()->clear();
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, [](CKestrava3View& view) { copyThenDelete(view, 1); });
    messages.clear();
    run(ID_EDITOR_SEPARATE_PARTS);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the store refused"), std::string::npos) << messages[0];
    EXPECT_FALSE(frame()->UndoRedo->stepOpen());
    EXPECT_EQ(name(a, allA[0]), "<gone>");
    run(ID_EDIT_UNDO);
    EXPECT_EQ(oids(a), allA);

    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, nullptr);
    EXPECT_FALSE(enabled(ID_EDITOR_SEPARATE_PARTS));
}

TEST(FeatureCommandRules, EnableAsTheSelectionAndTheTargetAllow)
{
    struct Case {
        const char* what;
        int id;
        FeatureCommandState state;
        bool allowed;
    };
    auto editing = [](int count, std::vector<int> kinds, int target = 3) {
        FeatureCommandState s;
        s.editing = true;
        s.count = count;
        s.selectedKinds = std::move(kinds);
        s.targetKind = target;
        return s;
    };
    FeatureCommandState off = editing(1, {2});
    off.editing = false;
    const Case cases[] = {
        {"split tool: one line", ID_EDITOR_SPLIT_TOOL, editing(1, {2}), true},
        {"split tool: editing off", ID_EDITOR_SPLIT_TOOL, off, false},
        {"split tool: two lines of one layer", ID_EDITOR_SPLIT_TOOL, editing(2, {2}), false},
        {"split tool: one polygon", ID_EDITOR_SPLIT_TOOL, editing(1, {3}), false},
        {"split at vertex: lines, line target", ID_EDITOR_SPLIT_AT_VERTEX, editing(3, {2, 2}, 2), true},
        {"split at vertex: polygon target", ID_EDITOR_SPLIT_AT_VERTEX, editing(3, {2}, 3), false},
        {"generalize: lines and polygons", ID_EDITOR_GENERALIZE, editing(4, {2, 3}), true},
        {"smooth: a point layer among them", ID_EDITOR_SMOOTH, editing(4, {2, 1}), false},
        {"move to: one point", ID_EDITOR_MOVE_TO, editing(1, {1}), true},
        {"move to: one line", ID_EDITOR_MOVE_TO, editing(1, {2}), false},
        {"offset: any selection", ID_EDITOR_OFFSET, editing(5, {1, 3}), true},
        {"rotate: nothing selected", ID_EDITOR_ROTATE, editing(0, {}), false},
        {"buffer: polygon target", ID_EDITOR_BUFFER, editing(1, {1}, 3), true},
        {"buffer: multipoint target", ID_EDITOR_BUFFER, editing(1, {1}, 257), false},
        {"buffer: line multi code", ID_EDITOR_BUFFER, editing(1, {1}, 258), true},
        {"copy parallel: line target", ID_EDITOR_COPY_PARALLEL_LINE, editing(1, {2}, 2), true},
        {"copy parallel: polygon target", ID_EDITOR_COPY_PARALLEL_LINE, editing(1, {2}, 3), false},
        {"union: two features", ID_EDITOR_UNION, editing(2, {3, 3}), true},
        {"intersect: one feature", ID_EDITOR_INTERSECT, editing(1, {3}), false},
        {"merge: two of one layer", ID_EDITOR_MERGE, editing(2, {3}), true},
        {"merge: two in two layers", ID_EDITOR_MERGE, editing(2, {3, 3}), false},
        {"clip: one feature", ID_EDITOR_CLIP, editing(1, {3}), true},
        {"clip: two features", ID_EDITOR_CLIP, editing(2, {3}), false},
        {"not of the family", ID_EDIT_UNDO, editing(1, {3}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FeatureCommandAllowed(c.id, c.state), c.allowed) << c.what;
    FeatureCommandState tool = editing(1, {2});
    tool.currentTool = ID_EDITOR_ROTATE_FEATURES;
    EXPECT_TRUE(FeatureCommandChecked(ID_EDITOR_ROTATE_FEATURES, tool));
    EXPECT_FALSE(FeatureCommandChecked(ID_EDITOR_SPLIT_TOOL, tool));
}

TEST_F(FeatureEditingTest, SelectedFeaturesAreAppendedAndGeometriesTurnBetweenLineAndPolygon)
{
    auto a = addCopy("nc.gpkg", "alpha");
    const auto all = oids(a);
    select(a, {all[0], all[1], all[2]});
    std::vector<ComPtr<IFeature>> features{feature(a, all[5]), feature(a, all[6])};
    EXPECT_EQ(GetSelectedFeatures(a.get(), &features), 3);
    ASSERT_EQ(features.size(), 5u);
    EXPECT_EQ(features[2]->oid(), all[0]);
    EXPECT_EQ(GetSelectedFeatures(a.get(), nullptr), 3);

    auto geometry = [](const char* wkt) { return kv::engine::makeGeometryFactory()->createFromWkt(wkt, nullptr); };
    auto polygon = geometry("POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))");
    EXPECT_EQ(ConvertGeometryType(polygon.get(), 3).get(), polygon.get()) << "the same object";
    auto boundary = ConvertGeometryType(polygon.get(), 258);
    ASSERT_TRUE(boundary) << "258 counts as a line";
    EXPECT_EQ(boundary->dimension(), 1);
    const WKSEnvelope e = boundary->extent2D();
    EXPECT_EQ(e.minx, 0);
    EXPECT_EQ(e.maxy, 4);
    EXPECT_FALSE(ConvertGeometryType(geometry("LINESTRING (0 0, 1 0, 1 1)").get(), 3)) << "three vertices make no ring";
    auto ring = ConvertGeometryType(geometry("LINESTRING (0 0, 1 0, 1 1, 0 1)").get(), 3);
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->dimension(), 2);
    EXPECT_FALSE(ConvertGeometryType(geometry("POINT (1 1)").get(), 2));
    EXPECT_FALSE(ConvertGeometryType(polygon.get(), 1));
}

TEST_F(FeatureEditingTest, RotateTurnsFarFromTheOriginToTheMillimetreInOneOperationPerLayer)
{
    // Two squares near (1e6, 2e6) and a hidden layer for Offset.
    auto a = addNew("alpha", wkbPolygon,
                    {"POLYGON ((1000000.37 2000000.81, 1000010.37 2000000.81, 1000010.37 2000010.81, 1000000.37 2000010.81, "
                     "1000000.37 2000000.81))",
                     "POLYGON ((1000020.37 2000000.81, 1000030.37 2000000.81, 1000030.37 2000010.81, 1000020.37 2000010.81, "
                     "1000020.37 2000000.81))"});
    auto hidden = addNew("hidden", wkbPoint, {"POINT (5 5)"});
    run(ID_EDITOR_START_EDITING);
    ASSERT_TRUE(frame()->IsEditing);
    const auto ids = oids(a);
    select(a, ids);
    const int steps = frame()->UndoRedo->stepCount();
    const int pending = op(a)->pendingEdits();

    // A quarter turn clockwise about the first square's corner.
    RotateSelectedFeatures(program.view, 3, 90, 1000000.37, 2000000.81);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_EQ(op(a)->pendingEdits(), pending + 1) << "both turns are one operation of the layer";
    auto bounds = [&](int32_t oid) { return feature(a, oid)->geometry()->extent2D(); };
    auto expectBounds = [&](int32_t oid, double minx, double miny, double maxx, double maxy) {
        const WKSEnvelope e = bounds(oid);
        EXPECT_NEAR(e.minx, minx, 1e-6);
        EXPECT_NEAR(e.miny, miny, 1e-6);
        EXPECT_NEAR(e.maxx, maxx, 1e-6);
        EXPECT_NEAR(e.maxy, maxy, 1e-6);
    };
    // What lay east of the centre now lies south of it.
    expectBounds(ids[0], 1000000.37, 1999990.81, 1000010.37, 2000000.81);
    expectBounds(ids[1], 1000000.37, 1999970.81, 1000010.37, 1999980.81);
    run(ID_EDIT_UNDO);
    expectBounds(ids[1], 1000020.37, 2000000.81, 1000030.37, 2000010.81);

    // Offset moves the visible layers' selection by map units; the hidden
    // layer's features stay.
    select(hidden, oids(hidden));
    hidden->setVisible(false);
    OffsetSelectedFeatures(program.view, 0.25, -0.5);
    expectBounds(ids[1], 1000020.62, 2000000.31, 1000030.62, 2000010.31);
    auto point = feature(hidden, oids(hidden)[0])->geometry().query<IPoint>();
    EXPECT_EQ(point->x(), 5);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1) << "the undone turn gave way to the offset";
}

}  // namespace
