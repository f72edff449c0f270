// Editing as a user does it with the mouse on the map, on a shapefile, a
// GeoPackage and a file geodatabase made from the same small data with
// ogr2ogr: a selected feature dragged with Select Features (for Edit), a
// vertex of the shape a double click loaded dragged to a free place and to
// a snapped one, a polygon drawn with the Sketch tool and a feature
// reshaped under Modify Feature; each is one undo step; after Save Edits
// the files are read apart from the program.
#include "tests/editing/EditSessionFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/IFrameEditing.h"
#include "common/layers/LayerFunctions.h"
#include "editing/CViewEditTools.h"
#include "engine/editing/ISnapEnvironment.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/InprocServer.h"
#include "platform/registry/Registry.h"
#include "tests/editing/MapMouse.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

struct Format {
    const char* driver;
    const char* suffix;
    // How near a stored coordinate comes to the one given: a geodatabase
    // keeps its coordinates on a grid of its own.
    double precision;
};
const Format kFormats[] = {{"GPKG", ".gpkg", 1e-9}, {"ESRI Shapefile", ".shp", 1e-9}, {"OpenFileGDB", ".gdb", 1e-4}};

using Vertices = std::vector<std::pair<double, double>>;

class EditGesturesTest : public EditSessionTest {
protected:
    void SetUp() override
    {
        EditSessionTest::SetUp();
        // The geodatabase library registered for the user, as its installer does.
        auto server = kv::com::InprocServer::load(KV_FILEGDB_MODULE_PATH);
        ASSERT_EQ(server->registerServer(), S_OK);
        kv::registry::reloadAll();
        ASSERT_TRUE(dir.isValid());
    }

    // The parcels in a GeoPackage written here; the other formats made
    // from it by ogr2ogr. The layer of the copy is added to the map.
    Layer addParcels(const Format& format, const std::vector<std::string>& wkts, const std::string& base = "parcels")
    {
        const std::string source = dir.filePath(QString::fromStdString(base) + "_source.gpkg").toStdString();
        if (!writeLayerFile(source, "GPKG", base, wkbPolygon, {{"NAME", OFTString}}, wkts,
                            [](OGRFeature& f, int i) { f.SetField("NAME", ("f" + std::to_string(i)).c_str()); }))
            return nullptr;
        const std::string copy = dir.filePath(QString::fromStdString(base) + format.suffix).toStdString();
        QProcess ogr2ogr;
        ogr2ogr.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QString::fromLatin1(format.driver),
                                                  QString::fromStdString(copy), QString::fromStdString(source)});
        if (!ogr2ogr.waitForFinished(60000) || ogr2ogr.exitCode() != 0) {
            ADD_FAILURE() << "ogr2ogr: " << ogr2ogr.readAllStandardError().toStdString();
            return nullptr;
        }
        if (std::string(format.suffix) != ".gdb") return addFile(copy, base);
        // A geodatabase joins the map as its group layer holding the class.
        QString reason;
        if (!program.view->AddDataFileToMap(map.get(), QString::fromStdString(copy), false, &reason)) {
            ADD_FAILURE() << reason.toStdString();
            return nullptr;
        }
        Layer found = layerNamed(map.query<ILayerGroup>().get(), base);
        if (found) {
            added.push_back(found);
            paths[found.get()] = copy;
        }
        return found;
    }
    static Layer layerNamed(ILayerGroup* group, const std::string& name)
    {
        for (int i = 0; i < group->count(); ++i) {
            auto l = group->layer(i);
            if (auto inner = l.query<ILayerGroup>()) {
                if (auto found = layerNamed(inner.get(), name)) return found;
            } else if (l->name() == name) {
                return l;
            }
        }
        return {};
    }

    // Each feature's outer ring (without its closing vertex) by NAME, read
    // from the file with the data library; a feature without a name is "".
    std::map<std::string, Vertices> storedRings(const Layer& l, const std::string& base = "parcels")
    {
        std::map<std::string, Vertices> out;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        if (!ds) return out;
        OGRLayer* layer = ds->GetLayerByName(base.c_str());
        if (!layer) return out;
        for (auto& f : *layer) {
            Vertices ring;
            if (const OGRGeometry* g = f->GetGeometryRef()) {
                const OGRGeometry* flat = g;
                if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon) flat = g->toMultiPolygon()->getGeometryRef(0);
                for (const auto& p : *flat->toPolygon()->getExteriorRing()) ring.emplace_back(p.getX(), p.getY());
                if (!ring.empty()) ring.pop_back();
            }
            // The ring as a set: a format may turn a ring round or start it elsewhere.
            std::sort(ring.begin(), ring.end());
            out[f->IsFieldSetAndNotNull(f->GetFieldIndex("NAME")) ? f->GetFieldAsString("NAME") : ""] = ring;
        }
        return out;
    }
    static int32_t oidNamed(const Layer& l, const std::string& name)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (kv::engine::toText(f->value(f->fields()->find("NAME"))) == name) return f->oid();
        return -1;
    }
    // The feature's ring as the layer holds it now, as a set.
    static Vertices ringOf(const Layer& l, const std::string& name)
    {
        Vertices out;
        auto f = feature(l, oidNamed(l, name));
        if (!f) return out;
        kv::engine::GeometryBuffer b;
        kv::engine::geometryToBuffer(f->geometry().get(), b);
        const uint32_t end = b.pathStart.size() > 1 ? b.pathStart[1] : uint32_t(b.xy.size() / 2);
        for (uint32_t i = 0; i < end; ++i) out.emplace_back(b.xy[2 * i], b.xy[2 * i + 1]);
        if (out.size() > 1 && out.front() == out.back()) out.pop_back();
        std::sort(out.begin(), out.end());
        return out;
    }
    static Vertices sorted(Vertices v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    static void expectSame(const Vertices& got, const Vertices& want, double tolerance = 1e-6)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, tolerance) << i;
            EXPECT_NEAR(got[i].second, want[i].second, tolerance) << i;
        }
    }

    static void selectOnlyNamed(const Layer& l, const std::string& name) { select(l, {oidNamed(l, name)}); }
    int position() { return frame()->UndoRedo->position(); }
    IGeometryEditTool* editor() { return program.view->editState().geometryEditTool().get(); }
    void showWorkArea() { program.view->ZoomToExtent({0, 0, 600, 400}, false); }
    std::pair<double, double> at(QPoint p) const
    {
        const WKSPoint w = mouse.mapAt(p);
        return {w.x, w.y};
    }
    // A drag with the mouse; the ring moved by the map distance dragged.
    Vertices dragShifting(QPoint from, QPoint to, const Vertices& ring)
    {
        const double dx = at(to).first - at(from).first, dy = at(to).second - at(from).second;
        mouse.drag(from, to);
        Vertices moved;
        for (auto [x, y] : ring) moved.emplace_back(x + dx, y + dy);
        return moved;
    }
    void stopWithoutSaving()
    {
        answers.clear();
        for (const auto& l : added) answers[l->name()] = kv::framework::IDNO;
        ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    }

    QTemporaryDir dir;
    MapMouse mouse{nullptr};
};

const std::vector<std::string> kParcels = {
    "POLYGON ((100 100,200 100,200 200,100 200,100 100))",
    "POLYGON ((300 100,400 100,400 200,300 200,300 100))",
    "POLYGON ((450 250,550 250,550 350,450 350,450 250))",
};

}  // namespace

TEST_F(EditGesturesTest, MouseEditsAreOneUndoStepEachAndSavedInEveryFormat)
{
    mouse = MapMouse(program.view);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.driver);
        const std::string base = std::string("parcels_") + format.suffix[1];
        Layer parcels = addParcels(format, kParcels, base);
        ASSERT_TRUE(parcels);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        ASSERT_TRUE(frame()->IsEditing);
        ASSERT_TRUE(IsLayerBeingEdited(parcels.get()));
        frameEditing().setEditTarget(parcels.query<IFeatureLayer>().get());
        showWorkArea();
        // Snapping to the parcels' vertices, 10 pixels round.
        program.view->GetLayerSnap()->setLayerSnap(parcels.query<IFeatureLayer>().get(), kSnapVertex, 10);
        ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));

        // A click selects f1; a drag from inside it moves it by the distance dragged.
        mouse.click(mouse.device(150, 150));
        ASSERT_EQ(selected(parcels), (std::set<int32_t>{oidNamed(parcels, "f1")}));
        const QPoint from = mouse.device(150, 150), to = from + QPoint(40, -30);
        const double dx = at(to).first - at(from).first, dy = at(to).second - at(from).second;
        int steps = position();
        mouse.drag(from, to);
        EXPECT_EQ(position(), steps + 1);
        Vertices f1;
        for (auto [x, y] : sorted({{100, 100}, {200, 100}, {200, 200}, {100, 200}})) f1.emplace_back(x + dx, y + dy);
        expectSame(ringOf(parcels, "f1"), f1);
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        expectSame(ringOf(parcels, "f1"), sorted({{100, 100}, {200, 100}, {200, 200}, {100, 200}}));
        ASSERT_TRUE(run(ID_EDIT_REDO));
        expectSame(ringOf(parcels, "f1"), f1);

        // A double click on f2 loads its shape; its corner dragged to a free
        // place lands at the release point, one step.
        mouse.doubleClick(mouse.device(350, 150));
        ASSERT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
        ASSERT_GT(editor()->partCount(), 0);
        const QPoint free = mouse.device(300, 260);
        steps = position();
        mouse.drag(mouse.device(300, 200), free);
        EXPECT_EQ(position(), steps + 1);
        Vertices f2 = sorted({{300, 100}, {400, 100}, {400, 200}, at(free)});
        expectSame(ringOf(parcels, "f2"), f2);
        EXPECT_EQ(editor()->vertexCount(0), 4) << "the sketch goes on showing f2";
        // Dropped three pixels from f3's corner it snaps onto the corner exactly.
        steps = position();
        mouse.drag(mouse.device(400, 200), mouse.device(450, 250) + QPoint(3, -2));
        EXPECT_EQ(position(), steps + 1);
        f2 = sorted({{300, 100}, {400, 100}, {450, 250}, at(free)});
        expectSame(ringOf(parcels, "f2"), f2, 0);

        // A new polygon drawn with the Sketch tool under Create New Feature.
        ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
        ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
        const QPoint a = mouse.device(60, 300), b = mouse.device(200, 290), c = mouse.device(120, 380);
        steps = position();
        mouse.click(a);
        mouse.click(b);
        mouse.doubleClick(c);
        EXPECT_EQ(position(), steps + 1);
        const Vertices drawn = sorted({at(a), at(b), at(c)});

        // f3 reshaped under Modify Feature: a vertex dragged with the Sketch
        // tool, the sketch finished.
        selectOnlyNamed(parcels, "f3");
        ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
        ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
        const QPoint out = mouse.device(580, 385);
        mouse.drag(mouse.device(550, 350), out);
        steps = position();
        ASSERT_TRUE(run(ID_SKETCH_FINISH));
        EXPECT_EQ(position(), steps + 1);
        const Vertices f3 = sorted({{450, 250}, {550, 250}, at(out), {450, 350}});
        expectSame(ringOf(parcels, "f3"), f3);
        EXPECT_TRUE(messages.empty()) << messages.front();

        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
        const auto rings = storedRings(parcels, base);
        ASSERT_EQ(rings.size(), 4u);
        expectSame(rings.at("f1"), f1, format.precision);
        expectSame(rings.at("f2"), f2, format.precision);
        expectSame(rings.at("f3"), f3, format.precision);
        ASSERT_TRUE(rings.count(""));
        expectSame(rings.at(""), drawn, format.precision);
        if (std::string(format.suffix) == ".gdb") {
            // Read by another program: the snapped corner is there as typed.
            QProcess ogrinfo;
            ogrinfo.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"),
                                                      QString::fromStdString(paths[parcels.get()]),
                                                      QStringLiteral("-where"), QStringLiteral("NAME = 'f2'")});
            ASSERT_TRUE(ogrinfo.waitForFinished(60000));
            const QString text = QString::fromUtf8(ogrinfo.readAllStandardOutput());
            EXPECT_TRUE(text.contains(QStringLiteral("NAME (String) = f2"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral(",450 250,"))) << text.toStdString();
        }
        stopWithoutSaving();
        parcels.query<IFeatureSelection>()->clear();
    }
}

// While editing, the box of Select Features (for Edit) selects what can be
// edited: features of the layers in the session; a layer that joined the
// map after the session started loses its selection and gains none. A drag
// from empty space draws the box and moves nothing.
TEST_F(EditGesturesTest, TheEditToolBoxSelectsOnlyFeaturesOfLayersInTheSession)
{
    mouse = MapMouse(program.view);
    Layer inside = addParcels(kFormats[0], kParcels, "inside");
    ASSERT_TRUE(inside);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    Layer outside = addParcels(kFormats[0], kParcels, "outside");
    ASSERT_TRUE(outside);
    ASSERT_FALSE(IsLayerBeingEdited(outside.get()));
    showWorkArea();
    select(outside, {oidNamed(outside, "f3")});
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    const std::vector<std::string> before = stored(inside);
    const int steps = position();
    // From empty space over f1 and f2.
    mouse.drag(mouse.device(50, 50), mouse.device(420, 220));
    EXPECT_EQ(selected(inside), (std::set<int32_t>{oidNamed(inside, "f1"), oidNamed(inside, "f2")}));
    EXPECT_TRUE(selected(outside).empty());
    EXPECT_EQ(position(), steps);
    EXPECT_EQ(stored(inside), before);
    expectSame(ringOf(inside, "f1"), sorted({{100, 100}, {200, 100}, {200, 200}, {100, 200}}));
}

// While a polygon is drawn, a line follows the pointer from the last vertex
// and another runs from the pointer back to the first, where the ring will
// close; with no constraint held too.
TEST_F(EditGesturesTest, TheSketchShowsLinesFromItsLastVertexToThePointerAndOnToItsFirst)
{
    mouse = MapMouse(program.view);
    Layer empty = addParcels(kFormats[0], {}, "drawn");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(empty.query<IFeatureLayer>().get());
    showWorkArea();
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    const QPoint first = mouse.device(100, 100), last = mouse.device(300, 100), pointer = mouse.device(250, 300);
    mouse.click(first);
    mouse.click(last);
    mouse.moveTo(pointer);
    QCoreApplication::processEvents();
    const QImage shown = mouse.window()->grab().toImage();
    // How much of a segment (its ends left out) is drawn in the sketch's green.
    const auto drawn = [&](QPoint a, QPoint b) {
        int hits = 0;
        const int samples = 20;
        for (int i = 0; i < samples; ++i) {
            const QPointF p = QPointF(a) + (QPointF(b) - QPointF(a)) * (0.2 + 0.6 * i / (samples - 1));
            bool green = false;
            for (int dx = -1; dx <= 1 && !green; ++dx)
                for (int dy = -1; dy <= 1 && !green; ++dy) {
                    const QColor c = shown.pixelColor(qRound(p.x()) + dx, qRound(p.y()) + dy);
                    green = c.green() > c.red() + 40 && c.green() > c.blue() + 40;
                }
            hits += green;
        }
        return hits / double(samples);
    };
    EXPECT_GT(drawn(last, pointer), 0.5) << "from the last vertex to the pointer";
    EXPECT_GT(drawn(pointer, first), 0.5) << "from the pointer back to the first vertex";
    // Elsewhere nothing of the kind.
    EXPECT_LT(drawn(mouse.device(400, 300), mouse.device(500, 350)), 0.1);
}

// A layer kept in metres on a map shown in degrees (and the other way
// round): the shape a double click loads is shown where the feature is, and
// its corner dragged with Select Features (for Edit) lands at the release
// point, the layer's other corners untouched.
TEST_F(EditGesturesTest, AVertexDraggedOnAMapInAnotherSystemLandsAtTheReleasePoint)
{
    mouse = MapMouse(program.view);
    struct Case {
        int layerEpsg, mapEpsg;
        std::vector<std::string> wkts;
        // A corner of f1 and a free place, in the layer's system.
        std::pair<double, double> corner, free;
    };
    const Case cases[] = {
        {3857, 4326, {"POLYGON ((100 100,200 100,200 200,100 200,100 100))"}, {200, 200}, {260, 250}},
        {4326, 3857, {"POLYGON ((1 1,2 1,2 2,1 2,1 1))"}, {2, 2}, {2.6, 2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerEpsg);
        const std::string base = "sys" + std::to_string(c.layerEpsg);
        const std::string path = dir.filePath(QString::fromStdString(base) + ".gpkg").toStdString();
        ASSERT_TRUE(writeLayerFile(path, "GPKG", base, wkbPolygon, {{"NAME", OFTString}}, c.wkts,
                                   [](OGRFeature& f, int i) { f.SetField("NAME", ("f" + std::to_string(i)).c_str()); },
                                   c.layerEpsg));
        Layer l = addFile(path, base);
        ASSERT_TRUE(l);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        auto t = program.view->displayTransformation();
        auto mapSystem = kv::engine::spatialReferenceFromCode(c.mapEpsg);
        t->setSpatialReference(mapSystem.get());
        // Layer coordinates to the map's and back, as the data library does it.
        OGRSpatialReference from, to;
        from.importFromEPSG(c.layerEpsg);
        to.importFromEPSG(c.mapEpsg);
        from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRCoordinateTransformation> forth(OGRCreateCoordinateTransformation(&from, &to));
        std::unique_ptr<OGRCoordinateTransformation> back(OGRCreateCoordinateTransformation(&to, &from));
        ASSERT_TRUE(forth && back);
        const auto onMap = [&](std::pair<double, double> p) {
            forth->Transform(1, &p.first, &p.second);
            return mouse.device(p.first, p.second);
        };
        {
            double x0 = c.corner.first / 2, y0 = c.corner.second / 2, x1 = c.free.first * 1.2, y1 = c.free.second * 1.2;
            forth->Transform(1, &x0, &y0);
            forth->Transform(1, &x1, &y1);
            program.view->ZoomToExtent({x0, y0, x1, y1}, false);
        }
        ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
        const QPoint inside = onMap({c.corner.first * 0.75, c.corner.second * 0.75});
        mouse.click(inside);
        ASSERT_EQ(selected(l), (std::set<int32_t>{oidNamed(l, "f1")}));
        mouse.doubleClick(inside);
        ASSERT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
        const QPoint release = onMap(c.free);
        const int steps = position();
        mouse.drag(onMap(c.corner), release);
        EXPECT_EQ(position(), steps + 1);
        // The release point in the layer's system.
        WKSPoint want = mouse.mapAt(release);
        back->Transform(1, &want.x, &want.y);
        const double a = c.corner.first / 2;
        Vertices expected = sorted({{a, a}, {c.corner.first, a}, {want.x, want.y}, {a, c.corner.second}});
        expectSame(ringOf(l, "f1"), expected, c.corner.first * 1e-9);
        stopWithoutSaving();
        l.query<IFeatureSelection>()->clear();
    }
}

// A click and a drag of Select Features (for Edit) take only what the map
// shows. Over the visible layer in the session lies a layer of the session
// that is not drawn: switched off itself, held by a geodatabase group that
// is switched off, or out of its scale range. The click picks the visible
// feature, the drag moves it, and after Save Edits the undrawn layer's file
// is as it was.
TEST_F(EditGesturesTest, TheEditToolTakesNothingFromLayersThatAreNotDrawn)
{
    mouse = MapMouse(program.view);
    struct Case {
        const char* what;
        const Format& format;
        std::function<void(const Layer&)> hide;
    };
    const Case cases[] = {
        {"switched off", kFormats[0], [](const Layer& l) { l->setVisible(false); }},
        {"in a switched-off geodatabase group", kFormats[2],
         [this](const Layer& l) {
             auto parent = FindLayerParent(map.get(), l.get(), true).query<IMapLayer>();
             ASSERT_TRUE(parent);
             ASSERT_FALSE(kv::com::sameObject(parent.get(), map.get()));
             parent->setVisible(false);
         }},
        {"out of its scale range", kFormats[0], [](const Layer& l) { l->setMaximumScale(1.0); }},
    };
    const Vertices square = sorted({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    const Vertices inner = sorted({{120, 120}, {180, 120}, {180, 180}, {120, 180}});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(++n);
        // The edit target elsewhere, the visible layer below, the undrawn one above.
        Layer target = addParcels(kFormats[0], {kParcels[2]}, "target" + tag);
        Layer shown = addParcels(kFormats[0], {kParcels[0]}, "shown" + tag);
        Layer unseen = addParcels(c.format, {"POLYGON ((120 120,180 120,180 180,120 180,120 120))"}, "unseen" + tag);
        ASSERT_TRUE(target && shown && unseen);
        c.hide(unseen);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        ASSERT_TRUE(IsLayerBeingEdited(unseen.get()));
        frameEditing().setEditTarget(target.query<IFeatureLayer>().get());
        showWorkArea();
        ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
        const auto unseenStored = storedRings(unseen, "unseen" + tag);

        const QPoint from = mouse.device(150, 150), to = from + QPoint(40, -30);
        mouse.click(from);
        EXPECT_EQ(selected(shown), (std::set<int32_t>{oidNamed(shown, "f1")}));
        EXPECT_TRUE(selected(unseen).empty());
        const Vertices moved = dragShifting(from, to, square);
        expectSame(ringOf(shown, "f1"), moved);
        expectSame(ringOf(unseen, "f1"), inner);

        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
        EXPECT_EQ(storedRings(unseen, "unseen" + tag), unseenStored);
        ASSERT_EQ(storedRings(shown, "shown" + tag).count("f1"), 1u);
        expectSame(storedRings(shown, "shown" + tag).at("f1"), moved, 1e-9);
        stopWithoutSaving();
        // The next case starts on a map without these.
        for (const Layer& l : {target, shown, unseen}) {
            auto parent = FindLayerParent(map.get(), l.get(), true);
            if (auto group = parent.query<IMapLayer>(); group && !kv::com::sameObject(group.get(), map.get()))
                map.query<ILayerGroup>()->remove(group.get());
            else
                map.query<ILayerGroup>()->remove(l.get());
        }
    }
}

// Where features of several layers of the session lie under the pointer, a
// click of Select Features (for Edit) picks the edit target's, also below
// another layer; where the target has none, the first layer that has one.
// The drag then moves what was picked, and Save Edits writes that layer only.
TEST_F(EditGesturesTest, TheEditToolPicksTheEditTargetFirst)
{
    mouse = MapMouse(program.view);
    Layer target = addParcels(kFormats[0], {"POLYGON ((120 120,180 120,180 180,120 180,120 120))"}, "target");
    Layer above = addParcels(kFormats[0], {kParcels[0]}, "above");
    ASSERT_TRUE(target && above);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(target.query<IFeatureLayer>().get());
    showWorkArea();
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    const auto aboveStored = storedRings(above, "above");

    // Only the layer above has a feature there.
    mouse.click(mouse.device(105, 105));
    EXPECT_EQ(selected(above), (std::set<int32_t>{oidNamed(above, "f1")}));
    EXPECT_TRUE(selected(target).empty());
    // Both have one: the target's.
    const QPoint from = mouse.device(150, 150), to = from + QPoint(40, -30);
    mouse.click(from);
    EXPECT_EQ(selected(target), (std::set<int32_t>{oidNamed(target, "f1")}));
    EXPECT_TRUE(selected(above).empty());

    const Vertices moved = dragShifting(from, to, sorted({{120, 120}, {180, 120}, {180, 180}, {120, 180}}));
    expectSame(ringOf(target, "f1"), moved);
    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    expectSame(storedRings(target, "target").at("f1"), moved, 1e-9);
    EXPECT_EQ(storedRings(above, "above"), aboveStored);
}
