// Edit > Copy, Cut and Paste of features on the map in an edit session, and
// Edit > Undo and Redo of whole steps of features and graphic elements,
// through the shown program: which target layers take which copied shapes,
// the values that go with them, one step per Paste, hidden layers left out,
// and what becomes of the steps when a session ends.
#include "tests/editing/EditSessionFixture.h"

#include "common/graphics/GraphicElements.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/IFrameEditing.h"
#include "engine/elements/IGraphicsLayer.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class MapClipboardTest : public EditSessionTest {
protected:
    // A new file (a GeoPackage unless told) of one layer of the kind, added
    // to the map under the base name. Its fields: NAME, CODE and one named
    // after the layer (OWN_ + base); feature i (from 1) holds base + i,
    // 10 * i and "own" + i.
    Layer makeLayer(const std::string& base, OGRwkbGeometryType kind, const std::vector<std::string>& wkts,
                    const char* format = "GPKG")
    {
        const bool gpkg = std::string(format) == "GPKG";
        const std::string folder = kv::test::scratchDir() + "/" + base + std::to_string(++copies);
        QDir().mkpath(QString::fromStdString(folder));
        const std::string path = folder + "/" + base + (gpkg ? ".gpkg" : ".shp");
        const auto fill = [&](OGRFeature& f, int i) {
            f.SetField("NAME", (base + std::to_string(i)).c_str());
            f.SetField("CODE", 10 * i);
            f.SetField(ownField(base).c_str(), ("own" + std::to_string(i)).c_str());
        };
        if (!writeLayerFile(path, format, base, kind, {{"NAME", OFTString}, {"CODE", OFTInteger}, {ownField(base), OFTString}},
                            wkts, fill))
            return nullptr;
        return addFile(path, base);
    }
    static std::string ownField(const std::string& base) { return "OWN_" + base; }

    // Makes the layer the edit target, with the session's Select Features tool current.
    void target(const Layer& l)
    {
        frameEditing().setEditTarget(l.get());
        ASSERT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), l.get()));
        run(ID_EDITOR_SELECT_FEATURES);
        ASSERT_EQ(mapViewSettings().currentToolId, ID_EDITOR_SELECT_FEATURES);
    }
    // The selection copied with Edit > Copy.
    void copy()
    {
        ASSERT_TRUE(enabled(ID_EDIT_COPY));
        run(ID_EDIT_COPY);
        ASSERT_TRUE(enabled(ID_EDIT_PASTE));
    }
    int steps() { return frame()->UndoRedo ? frame()->UndoRedo->stepCount() : 0; }
    static std::string refusal() { return LoadLocalizedString(IDS_THE_FEATURES_CAN_NOT_BE).toStdString(); }

    // What the file holds, read apart from the program: per feature its
    // shape's kind and its values NAME|CODE|own field (unset values empty).
    std::vector<std::string> stored(const Layer& l)
    {
        std::vector<std::string> out;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR));
        if (!ds) return {"<unreadable>"};
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        while (OGRFeature* raw = layer->GetNextFeature()) {
            std::unique_ptr<OGRFeature> f(raw);
            const OGRGeometry* g = f->GetGeometryRef();
            std::string row = g ? OGRGeometryTypeToName(wkbFlatten(g->getGeometryType())) : "none";
            for (int i = 0; i < f->GetFieldCount(); ++i)
                row += std::string("|") + (f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "");
            out.push_back(std::move(row));
        }
        return out;
    }
    void saveEdits()
    {
        run(ID_EDITOR_SAVE_EDITS);
        for (const Layer& l : added) ASSERT_EQ(op(l)->pendingEdits(), 0) << l->name();
    }
    ComPtr<IGraphicsLayer> graphics() { return FindGraphicsLayer(map.query<IMapElements>().get()); }
};

const char* kSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

}  // namespace

TEST_F(MapClipboardTest, PasteTakesOnlyTheShapesTheTargetLayerCanHold)
{
    std::map<char, Layer> layers{
        {'P', makeLayer("pts", wkbPoint, {"POINT (10 10)"})},
        {'M', makeLayer("mpts", wkbMultiPoint, {"MULTIPOINT ((30 30), (31 31))"})},
        {'L', makeLayer("lns", wkbLineString, {"LINESTRING (0 0, 10 0, 10 10)"})},
        {'A', makeLayer("pgs", wkbPolygon, {kSquare})},
    };
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(frame()->IsEditing);
    std::map<char, int32_t> first;
    for (const auto& [c, l] : layers) first[c] = oids(l).at(0);

    struct Case {
        const char* copied;  // one feature of each of these layers
        char target;
        bool taken;
    };
    for (const Case c : {Case{"P", 'P', true}, Case{"P", 'M', true}, Case{"PM", 'M', true}, Case{"M", 'M', true},
                         Case{"PM", 'P', false}, Case{"M", 'P', false}, Case{"P", 'L', false}, Case{"M", 'L', false},
                         Case{"P", 'A', false}, Case{"L", 'L', true}, Case{"A", 'L', true}, Case{"LA", 'L', true},
                         Case{"L", 'A', false}, Case{"LA", 'A', false}, Case{"A", 'A', true}, Case{"L", 'M', false},
                         Case{"A", 'P', false}}) {
        SCOPED_TRACE(std::string(c.copied) + " into " + c.target);
        program.view->ClearSelection();
        for (const char* s = c.copied; *s; ++s) select(layers[*s], {first[*s]});
        const Layer& into = layers[c.target];
        target(into);
        const std::map<char, int> kinds{{'P', 1}, {'M', 1 + 256}, {'L', 2}, {'A', 3}};
        EXPECT_EQ(frame()->EditTargetKind, kinds.at(c.target));
        copy();
        const size_t before = oids(into).size();
        const int stepsBefore = steps();
        messages.clear();
        run(ID_EDIT_PASTE);
        if (!c.taken) {
            EXPECT_EQ(messages, std::vector<std::string>{refusal()});
            EXPECT_EQ(oids(into).size(), before);
            EXPECT_EQ(steps(), stepsBefore);
            continue;
        }
        EXPECT_TRUE(messages.empty());
        const size_t copied = std::string(c.copied).size();
        ASSERT_EQ(oids(into).size(), before + copied);
        EXPECT_EQ(steps(), stepsBefore + 1);
        // The new features alone are selected, with shapes of the target's kind.
        const auto fresh = selected(into);
        ASSERT_EQ(fresh.size(), copied);
        const int kind = into.query<IFeatureLayer>()->geometryKind() & 0xFF;
        for (int32_t id : fresh) EXPECT_EQ(feature(into, id)->geometry()->dimension(), kind - 1);
    }
    // The files hold shapes of their own kind only: points went into the
    // multipoint layer as multipoints, polygon boundaries into the lines.
    saveEdits();
    for (const auto& [c, l] : layers) {
        const std::string kind = c == 'P' ? "Point" : c == 'M' ? "Multi Point" : c == 'L' ? "Line String" : "Polygon";
        for (const std::string& row : stored(l)) EXPECT_EQ(row.substr(0, row.find('|')), kind) << row;
    }
    EXPECT_EQ(stored(layers['M']).size(), 1u + 1 + 2 + 1);
    EXPECT_EQ(stored(layers['L']).size(), 1u + 1 + 1 + 2);
}

TEST_F(MapClipboardTest, ValuesGoByFieldNameIntoLayersOfTheSameKindOnly)
{
    for (const char* format : {"ESRI Shapefile", "GPKG"}) {
        SCOPED_TRACE(format);
        auto pa = makeLayer("pa", wkbPoint, {"POINT (1 1)", "POINT (2 2)"}, format);
        auto pb = makeLayer("pb", wkbPoint, {"POINT (3 3)"}, format);
        auto ga = makeLayer("ga", wkbPolygon, {kSquare}, format);
        auto la = makeLayer("la", wkbLineString, {"LINESTRING (5 5, 6 6)"}, format);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));

        // The second point pasted into its own layer keeps every value, into
        // another point layer the values of NAME and CODE.
        select(pa, {oids(pa).at(1)});
        copy();
        target(pa);
        run(ID_EDIT_PASTE);
        target(pb);
        run(ID_EDIT_PASTE);
        // A polygon pasted into a line layer is its boundary, without values.
        program.view->ClearSelection();
        select(ga, {oids(ga).at(0)});
        copy();
        target(la);
        run(ID_EDIT_PASTE);

        saveEdits();
        EXPECT_EQ(stored(pa), (std::vector<std::string>{"Point|pa1|10|own1", "Point|pa2|20|own2", "Point|pa2|20|own2"}));
        EXPECT_EQ(stored(pb), (std::vector<std::string>{"Point|pb1|10|own1", "Point|pa2|20|"}));
        ASSERT_EQ(stored(la).size(), 2u);
        EXPECT_EQ(stored(la)[1], "Line String|||");
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
        for (const Layer& l : {pa, pb, ga, la}) map.query<ILayerGroup>()->remove(l.get());
        added.clear();
    }
}

TEST_F(MapClipboardTest, OnePasteIsOneStepThatUndoTakesBackWhole)
{
    for (const char* format : {"ESRI Shapefile", "GPKG"}) {
        SCOPED_TRACE(format);
        auto squares = makeLayer("sq", wkbPolygon,
                                 {kSquare, "POLYGON ((20 0, 30 0, 30 10, 20 0))", "POLYGON ((40 0, 50 0, 50 10, 40 0))"},
                                 format);
        const auto before = stored(squares);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        const auto all = oids(squares);
        EXPECT_FALSE(enabled(ID_EDIT_UNDO));
        EXPECT_FALSE(enabled(ID_EDIT_REDO));
        EXPECT_FALSE(enabled(ID_EDIT_COPY)) << "nothing selected";
        EXPECT_FALSE(enabled(ID_EDIT_PASTE)) << "nothing copied";
        select(squares, all);
        target(squares);
        copy();
        run(ID_EDIT_PASTE);
        ASSERT_EQ(oids(squares).size(), 6u);
        EXPECT_EQ(steps(), 1);
        ASSERT_TRUE(enabled(ID_EDIT_UNDO));
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(squares), all) << "every pasted feature goes";
        EXPECT_FALSE(enabled(ID_EDIT_UNDO));
        ASSERT_TRUE(enabled(ID_EDIT_REDO));
        run(ID_EDIT_REDO);
        EXPECT_EQ(oids(squares).size(), 6u);
        // The buffer survives Paste: the same features again, a step of their own.
        run(ID_EDIT_PASTE);
        EXPECT_EQ(oids(squares).size(), 9u);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(squares).size(), 6u);
        saveEdits();
        const auto after = stored(squares);
        ASSERT_EQ(after.size(), 6u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i + 3], before[i]) << "shape kind and every value";

        // Cut: the copy, then the selected features deleted as one step.
        select(squares, {all[0]});
        ASSERT_TRUE(enabled(ID_EDIT_CUT));
        run(ID_EDIT_CUT);
        EXPECT_EQ(oids(squares).size(), 5u);
        run(ID_EDIT_PASTE);
        EXPECT_EQ(oids(squares).size(), 6u);
        run(ID_EDIT_UNDO);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(squares).size(), 6u);
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
        map.query<ILayerGroup>()->remove(squares.get());
        added.clear();
    }
}

TEST_F(MapClipboardTest, FeaturesOfHiddenLayersAreNotCopied)
{
    auto hidden = makeLayer("hid", wkbPolygon, {kSquare, kSquare});
    auto shown = makeLayer("vis", wkbPolygon, {kSquare});
    hidden->setVisible(false);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    select(hidden, oids(hidden));
    select(shown, oids(shown));
    target(shown);
    copy();
    run(ID_EDIT_PASTE);
    EXPECT_EQ(oids(shown).size(), 2u) << "the visible layer's one feature only";
    EXPECT_EQ(oids(hidden).size(), 2u);
    // With only the hidden layer's features selected, Copy copies nothing.
    program.view->ClearSelection();
    select(hidden, oids(hidden));
    run(ID_EDIT_COPY);
    EXPECT_FALSE(enabled(ID_EDIT_PASTE));
}

TEST_F(MapClipboardTest, UndoAndRedoStepThroughFeaturesAndGraphicsWhole)
{
    auto squares = makeLayer("sq", wkbPolygon, {kSquare, kSquare});
    auto g = graphics();
    ASSERT_TRUE(g);
    const int32_t elements = g->count();
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    select(squares, oids(squares));
    target(squares);
    copy();
    run(ID_EDIT_PASTE);
    program.view->AddPointGraphicAt(5, 5);
    ASSERT_EQ(g->count(), elements + 1);
    ASSERT_EQ(oids(squares).size(), 4u);

    run(ID_EDIT_UNDO);
    EXPECT_EQ(g->count(), elements) << "the marker first";
    EXPECT_EQ(oids(squares).size(), 4u);
    run(ID_EDIT_UNDO);
    EXPECT_EQ(oids(squares).size(), 2u) << "then both pasted features";
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    run(ID_EDIT_REDO);
    EXPECT_EQ(oids(squares).size(), 4u);
    EXPECT_EQ(g->count(), elements);
    run(ID_EDIT_REDO);
    EXPECT_EQ(g->count(), elements + 1);
    EXPECT_FALSE(enabled(ID_EDIT_REDO));
    // The graphics' Select Graphics tool has its own Copy: not the features'.
    run(ID_DRAW_SELECT_GRAPHICS);
    g.query<IElementSelection>()->clearSelection();
    EXPECT_FALSE(enabled(ID_EDIT_COPY));
}

TEST_F(MapClipboardTest, EndingASessionDropsItsStepsAndKeepsThoseOfGraphics)
{
    for (const int answer : {int(kv::framework::IDNO), int(kv::framework::IDYES)}) {
        SCOPED_TRACE(answer == kv::framework::IDYES ? "saved" : "dropped");
        auto squares = makeLayer("sq", wkbPolygon, {kSquare, kSquare});
        auto g = graphics();
        const int32_t elements = g->count();
        // A marker before the session.
        program.view->AddPointGraphicAt(5, 5);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        select(squares, oids(squares));
        target(squares);
        copy();
        run(ID_EDIT_PASTE);
        ASSERT_EQ(oids(squares).size(), 4u);

        answers = {{"sq", answer}};
        run(ID_EDITOR_STOP_EDITING);
        ASSERT_FALSE(frame()->IsEditing);
        const size_t kept = answer == kv::framework::IDYES ? 4 : 2;
        EXPECT_EQ(stored(squares).size(), kept);
        // Undo skips the session's step and takes back the marker alone.
        ASSERT_TRUE(enabled(ID_EDIT_UNDO));
        run(ID_EDIT_UNDO);
        EXPECT_EQ(g->count(), elements);
        EXPECT_EQ(oids(squares).size(), kept);
        EXPECT_FALSE(enabled(ID_EDIT_UNDO));
        run(ID_EDIT_REDO);
        EXPECT_EQ(g->count(), elements + 1);
        EXPECT_FALSE(enabled(ID_EDIT_REDO));

        // The next session starts with an empty copy buffer, and the steps
        // of the last one never reach its edits: after its own paste, Undo
        // goes on to the marker.
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        EXPECT_FALSE(enabled(ID_EDIT_PASTE));
        select(squares, {oids(squares).at(0)});
        copy();
        run(ID_EDIT_PASTE);
        EXPECT_EQ(oids(squares).size(), kept + 1);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(squares).size(), kept);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(g->count(), elements);
        EXPECT_EQ(oids(squares).size(), kept);
        EXPECT_FALSE(enabled(ID_EDIT_UNDO));
        answers = {{"sq", kv::framework::IDNO}};
        run(ID_EDITOR_STOP_EDITING);
        EXPECT_FALSE(enabled(ID_EDIT_PASTE));
        map.query<ILayerGroup>()->remove(squares.get());
        added.clear();
    }
}

TEST_F(MapClipboardTest, ALayerThatLeavesTheMapTakesItsStepsAlong)
{
    auto stays = makeLayer("stay", wkbPolygon, {kSquare});
    auto leaves = makeLayer("leave", wkbPolygon, {kSquare});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    select(stays, oids(stays));
    target(stays);
    copy();
    run(ID_EDIT_PASTE);
    program.view->ClearSelection();
    select(leaves, oids(leaves));
    target(leaves);
    copy();
    run(ID_EDIT_PASTE);
    ASSERT_EQ(oids(leaves).size(), 2u);
    // The layer is removed as the map contents remove it: asked first, its
    // edits dropped, while the session goes on for the other.
    answers = {{"leave", kv::framework::IDNO}};
    ASSERT_EQ(program.view->SaveEditsPrompt(map.get(), leaves.get(), 1, 1, 0), 1);
    map.query<ILayerGroup>()->remove(leaves.get());
    added.erase(std::remove_if(added.begin(), added.end(), [&](const Layer& l) { return l.get() == leaves.get(); }),
                added.end());
    ASSERT_TRUE(frame()->IsEditing);
    // Undo takes back the paste of the layer that stayed, at once.
    ASSERT_TRUE(enabled(ID_EDIT_UNDO));
    run(ID_EDIT_UNDO);
    EXPECT_EQ(oids(stays).size(), 1u);
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    EXPECT_EQ(oids(leaves).size(), 1u);
}
