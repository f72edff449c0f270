// Convert To Graphics from a layer row of the map contents: one element per
// part with the layer's symbol, the last part of each feature selected, the
// selected features only when asked, one undo step for the whole run, and
// the elements made off the interface thread with Cancel adding nothing.
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/data/SpatialFilter.h"
#include "engine/elements/IElements.h"
#include "engine/geometry/IGeometry.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Runs the Convert To Graphics command through the contents pane and its real dialog, then judges
// it by what the map's graphics layer holds. A test puts a layer in the map, marks its row,
// installs a dialog responder that works the controls, and runs the command; the responder has to
// be in place before the command, and an empty one replaces it afterwards. Results are compared
// with the element count taken before the run, so graphics already in the map do no harm. Undo and
// Redo go through the frame's router, as the user's commands do.
class ConvertToGraphicsTest : public MapContentsTest {
protected:
    // A layer from GeoJSON features, each given as (name, geometry JSON).
    ComPtr<IMapLayer> addFeatures(const char* file, std::initializer_list<std::pair<const char*, const char*>> features)
    {
        QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[)");
        bool first = true;
        for (const auto& [name, geometry] : features) {
            if (!first) json += ',';
            first = false;
            // Both values go in with one arg call, so a percent sign inside a name or geometry is
            // not taken for a place marker. The name is put in as it stands and must need no JSON
            // escaping.
            json += QStringLiteral(R"({"type":"Feature","properties":{"name":"%1"},"geometry":%2})")
                        .arg(QString::fromUtf8(name), QString::fromUtf8(geometry));
        }
        json += QStringLiteral("]}");
        const QString path = QString::fromStdString(kv::test::scratchDir() + "/" + file);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json.toUtf8());
        // Closed before the map opens it, so that the buffered text is on disk when the layer is
        // read.
        f.close();
        // The layers are remembered by pointer: the new one is the first whose pointer is not in
        // this list, whatever its position or name.
        std::vector<IMapLayer*> before;
        for (int i = 0; i < layers->count(); ++i) before.push_back(layers->layer(i).get());
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        // Points go above areas: the new layer is wherever it went.
        for (int i = 0; i < layers->count(); ++i)
            if (std::find(before.begin(), before.end(), layers->layer(i).get()) == before.end()) return layers->layer(i);
        // Null when the map gained no layer; the expectations above record a failure but do not
        // stop the caller.
        return {};
    }
    // Leaves this row as the only marked one, since the command takes its layer from the marks.
    void mark(IUnknown* row)
    {
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(row));
    }
    // Can be null while the map has no graphics layer, which the tests count as zero elements. It
    // is asked for again after a run because the run may have brought the layer into being.
    ComPtr<IGraphicsLayer> graphics() { return MapGraphicsLayer(program.view->GetActiveMap().get()); }
};

const char* kPoints = "points.geojson";
const char* kAreas = "areas.geojson";

}  // namespace

// The cases share one map and each ends with its elements redone, so the count grows from case to
// case: from an empty start it goes 0, 4, 7, 8.
TEST_F(ConvertToGraphicsTest, EachPartBecomesAnElementWithTheLayersSymbolAndTheRunIsOneUndoStep)
{
    auto points = addFeatures(kPoints, {{"a", R"({"type":"MultiPoint","coordinates":[[1,1],[2,2],[3,3]]})"},
                                        {"b", R"({"type":"MultiPoint","coordinates":[[5,5]]})"}});
    auto areas = addFeatures(
        kAreas, {{"a", R"({"type":"MultiPolygon","coordinates":[[[[0,0],[4,0],[4,4],[0,0]]],[[[10,10],[14,10],[14,14],[10,10]]]]})"},
                 {"b", R"({"type":"MultiPolygon","coordinates":[[[[20,20],[24,20],[24,24],[20,20]]]]})"}});
    mark(points.get());
    ASSERT_TRUE(pane->CommandEnabled(ID_CONVERT_TO_GRAPHICS));

    struct Case {
        ComPtr<IMapLayer> layer;
        const char* selectWhere;  // none: the run converts all features
        int elements;
        std::vector<bool> selected;  // of the new elements, in order
        bool marker;
    };
    // The expected flags follow from the parts. The points have 3 + 1 parts, so 4 elements, with
    // the last of each feature at places 2 and 3; the areas have 2 + 1, so places 1 and 2 are
    // selected. With only feature b chosen, its single part is also its last.
    const Case cases[] = {
        {points, nullptr, 4, {false, false, true, true}, true},
        {areas, nullptr, 3, {false, true, true}, false},
        {areas, "name = 'b'", 1, {true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer->name());
        auto selection = c.layer.query<IFeatureSelection>();
        // Without a clean start, a case that expects Selected Features to be disabled could find
        // it offered.
        selection->clear();
        if (c.selectWhere) {
            auto filter = kv::com::make<kv::engine::SpatialFilter>();
            filter->setWhereClause(c.selectWhere);
            selection->select(static_cast<IFeatureFilter*>(filter.get()), kSelectReplace);
            ASSERT_EQ(selection->count(), 1);
        }
        mark(c.layer.get());
        auto before = graphics();
        const int32_t had = before ? before->count() : 0;
        if (before) kv::com::query<IElementSelection>(before.get())->clearSelection();
        // Starts true so that, in a case without a selection, a dialog that never came up fails
        // the check below instead of passing it.
        bool selectedOffered = true;
        QString shown;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* combo = kv::framework::findControlAs<QComboBox>(&d, 1093);
            auto* all = kv::framework::findControlAs<QRadioButton>(&d, 9603);
            auto* only = kv::framework::findControlAs<QRadioButton>(&d, 9604);
            // A missing control cancels the run; the title is then still empty and the comparison
            // after the run fails.
            if (!combo || !all || !only) return kv::framework::IDCANCEL;
            shown = combo->currentText();
            selectedOffered = only->isEnabled();
            EXPECT_TRUE(all->isChecked());
            if (c.selectWhere) only->setChecked(true);
            return kv::framework::IDOK;
        });
        pane->RunCommand(ID_CONVERT_TO_GRAPHICS);
        // The responder holds references to this case's locals, so it must not stay installed
        // beyond them.
        UiSeam::setDialogResponder({});
        EXPECT_EQ(shown.toStdString(), c.layer->title()) << "the marked layer is the one chosen";
        EXPECT_EQ(selectedOffered, c.selectWhere != nullptr) << "Selected Features only with a selection";

        auto g = graphics();
        ASSERT_TRUE(g);
        ASSERT_EQ(g->count(), had + c.elements);
        auto elementSelection = kv::com::query<IElementSelection>(g.get());
        // The layer is expected to draw with a simple renderer, the one kind asked here for a
        // single symbol to compare with.
        auto renderer = kv::com::query<IFeatureLayer>(c.layer.get())->renderer();
        auto layerSymbol = renderer.query<ISimpleRenderer>()->symbol();
        for (int i = 0; i < c.elements; ++i) {
            // New elements come after the old ones, so the i-th of this run is at had + i. In the
            // second case, with had at 4, the last part of feature b is element 6.
            auto e = g->element(had + i);
            EXPECT_EQ(elementSelection->isSelected(e.get()), c.selected[size_t(i)]) << i;
            EXPECT_EQ(kv::com::query<IMarkerElement>(e.get()) != nullptr, c.marker) << i;
            ASSERT_TRUE(e->symbol());
            EXPECT_EQ(e->symbol()->color(), layerSymbol->color()) << "drawn as the layer draws it";
            EXPECT_NE(e->symbol().get(), layerSymbol.get()) << "a copy: the layer's symbology may change";
        }
        // One Undo takes the whole run back, Redo brings it again.
        program.frame->router()->execute(ID_EDIT_UNDO);
        // The same layer object is read after Undo and Redo, so both must change it in place.
        EXPECT_EQ(g->count(), had);
        program.frame->router()->execute(ID_EDIT_REDO);
        EXPECT_EQ(g->count(), had + c.elements);
    }
}

TEST_F(ConvertToGraphicsTest, ChangingTheLayerOffersSelectedFeaturesAgainAndResetsTheChoice)
{
    auto points = addFeatures(kPoints, {{"a", R"({"type":"MultiPoint","coordinates":[[1,1]]})"}});
    auto areas = addFeatures(kAreas, {{"a", R"({"type":"MultiPolygon","coordinates":[[[[0,0],[4,0],[4,4],[0,0]]]]})"}});
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->setWhereClause("name = 'a'");
    // Both layers have a feature named a, but only the points get a selection; that difference is
    // what the dialog must notice.
    points.query<IFeatureSelection>()->select(static_cast<IFeatureFilter*>(filter.get()), kSelectReplace);
    mark(points.get());
    const int32_t had = graphics() ? graphics()->count() : 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* combo = kv::framework::findControlAs<QComboBox>(&d, 1093);
        auto* all = kv::framework::findControlAs<QRadioButton>(&d, 9603);
        auto* only = kv::framework::findControlAs<QRadioButton>(&d, 9604);
        EXPECT_TRUE(only->isEnabled());
        // Selected Features is chosen first, otherwise All would be checked already and its return
        // after the layer change would prove nothing.
        only->setChecked(true);
        // Changing the index signals the dialog at once, so the next lines can look at the buttons
        // without serving events.
        combo->setCurrentIndex(combo->findText(QString::fromStdString(areas->title())));
        EXPECT_FALSE(only->isEnabled()) << "the polygons have no selection";
        EXPECT_TRUE(all->isChecked());
        return kv::framework::IDCANCEL;
    });
    pane->RunCommand(ID_CONVERT_TO_GRAPHICS);
    UiSeam::setDialogResponder({});
    EXPECT_EQ(graphics() ? graphics()->count() : 0, had) << "Cancel converts nothing";
}

// An orthographic view shows only what lies within 90 degrees of its centre. Point b at longitude
// 179 is on the far side, while a and c are a few degrees from the centre, so 3 features give 2
// elements.
TEST_F(ConvertToGraphicsTest, AShapeTheMapsSystemCannotShowIsLeftOutAndNamedAndTheRestIsOneUndoStep)
{
    auto points = addFeatures(kPoints, {{"a", R"({"type":"Point","coordinates":[1,1]})"},
                                        {"b", R"({"type":"Point","coordinates":[179,0]})"},
                                        {"c", R"({"type":"Point","coordinates":[2,2]})"}});
    // The globe seen from above (0, 0): its far side is beyond the map's system.
    program.view->GetActiveMap()->setSpatialReference(
        kv::engine::spatialReferenceFromText("+proj=ortho +lat_0=0 +lon_0=0 +datum=WGS84 +units=m +no_defs").get());
    mark(points.get());
    const int32_t had = graphics() ? graphics()->count() : 0;
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDOK; });
    // Emptied just before the run, so that the single message counted below can only come from it.
    UiSeam::clearLog();
    pane->RunCommand(ID_CONVERT_TO_GRAPHICS);
    UiSeam::setDialogResponder({});
    UiSeam::setMessageResponder({});
    auto g = graphics();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->count(), had + 2) << "the two points the map can show";
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    // Only the count and the layer's name are checked, leaving the rest of the wording free to
    // change.
    EXPECT_TRUE(UiSeam::messages().front().text.startsWith(QStringLiteral("1 feature(s) of ")))
        << UiSeam::messages().front().text.toStdString();
    EXPECT_TRUE(UiSeam::messages().front().text.contains(QString::fromStdString(points->name())));
    program.frame->router()->execute(ID_EDIT_UNDO);
    EXPECT_EQ(g->count(), had) << "one Undo takes both back";
}

TEST_F(ConvertToGraphicsTest, TheElementsAreMadeWhileTheDialogAnswersAndCancelAddsNothing)
{
    // Enough points for the run to take a while.
    const int count = 12000;
    auto many = addManyPoints(count);
    ASSERT_TRUE(many);
    auto before = graphics();
    // Taken once for both rounds: the cancelled one must add nothing and each whole run is undone,
    // so every try starts from this count.
    const int32_t had = before ? before->count() : 0;

    for (const bool cancelling : {true, false}) {
        SCOPED_TRACE(cancelling ? "cancelled" : "whole");
        // On a loaded machine the worker may make every element before the
        // interface thread sees the bar move, or before its Cancel reaches the
        // worker (the bar shows a step the worker has passed): such a run
        // ends whole, is taken back and the Cancel tried again, a few times.
        // A Cancel that is never heard fails every try.
        for (int attempt = 0;; ++attempt) {
            mark(many.get());
            // Minus one means Cancel has not been clicked yet; the timer uses it to click only
            // once.
            int servedWhileRunning = 0, atCancel = -1;
            bool ended = false;
            UiSeam::setDialogResponder([&](QDialog& d) {
                auto* bar = kv::framework::findControlAs<QProgressBar>(&d, 9605);
                auto* cancel = kv::framework::findControlAs<QPushButton>(&d, 2);
                if (!bar || !cancel) return kv::framework::IDCANCEL;
                // Tells a run ended by Cancel from one that finished, which the element count
                // alone would not do after a retry.
                QObject::connect(&d, &QDialog::rejected, &d, [&] { ended = true; });
                // A timer of the interface thread: it fires only while the thread serves events.
                auto* watch = new QTimer(&d);
                watch->setInterval(2);
                QObject::connect(watch, &QTimer::timeout, &d, [&, bar, cancel] {
                    if (bar->value() > 0 && bar->value() < 100) ++servedWhileRunning;
                    if (cancelling && atCancel < 0 && bar->value() > 0) {
                        // Read before the click, because the click is handled at once and may
                        // change the bar.
                        atCancel = bar->value();
                        cancel->click();
                    }
                });
                watch->start();
                return kv::framework::IDOK;
            });
            pane->RunCommand(ID_CONVERT_TO_GRAPHICS);
            UiSeam::setDialogResponder({});
            auto g = graphics();
            // A run that finished in spite of the Cancel is undone and tried again after attempts
            // 0, 1 and 2. The fourth is not excused and goes on to the expectations, where it
            // fails.
            if (cancelling && !ended && g && g->count() == had + count && attempt < 3) {
                program.frame->router()->execute(ID_EDIT_UNDO);
                ASSERT_EQ(g->count(), had);
                continue;
            }
            EXPECT_GT(servedWhileRunning, 0) << "the dialog answered while the elements were made";
            if (cancelling) {
                EXPECT_GT(atCancel, 0);
                EXPECT_LT(atCancel, 100) << "cancelled under way";
                EXPECT_TRUE(ended) << "Cancel during the run ends the dialog";
                // The layer may still be null here, since a cancelled first run need not have made
                // one.
                EXPECT_EQ(g ? g->count() : 0, had) << "nothing half made is added";
                break;
            }
            ASSERT_TRUE(g);
            EXPECT_EQ(g->count(), had + count);
            program.frame->router()->execute(ID_EDIT_UNDO);
            EXPECT_EQ(g->count(), had) << "one Undo takes the whole run back";
            break;
        }
    }
}
