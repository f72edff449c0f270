// The automation objects as clients call them: through IDispatch, bound to
// a real document and map view.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "automation/AutomationObjects.h"
#include "automation/CKvDLabelPlacer.h"
#include "automation/CKvLegend.h"
#include "automation/CKvSysCommand.h"
#include "automation/InstallAutomation.h"
#include "automation/ProgramEvents.h"
#include "automation/ObjectFaces.h"
#include "engine/control/IMapCtrl.h"
#include "platform/com/ComError.h"
#include "document/EventSink.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/editing/SnapEnvironment.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/com/SafeArray.h"
#include "platform/framework/Application.h"
#include "resources/ids/Ids.h"
#include "tests/automation/DispatchCalls.h"
#include "tests/document/DocumentFixtures.h"
#include "document/WithoutEditing.h"

using kv::com::ComPtr;
using kv::com::Variant;
using namespace kv::automation;

namespace {

using kv::test::callMember;
using kv::test::get;

// An event sink of any of the three event interfaces that runs a step for each call.
template <class Events>
struct Sink : EventSink<Events> {
    // May be left empty, in which case an event passes without effect. It is public and assigned
    // after construction, so a test can connect the sinks first and decide later what each one
    // does.
    std::function<void(DISPID, DISPPARAMS*)> onCall;
    // The lambda handed to the base captures this, and the base is built before onCall exists.
    // That works as long as no event is delivered during construction. It also ties the handler to
    // this one object: a copied sink would still run the onCall of the sink it was copied from.
    Sink() : EventSink<Events>([this](DISPID id, DISPPARAMS* p) { if (onCall) onCall(id, p); }) {}
};
using DocSink = Sink<_IDualDocumentEvents>;
using ViewSink = Sink<_IDualMapViewEvents>;
using AppSink = Sink<_IDualApplicationEvents>;

// Gives each test its own AutomationObjects bound to the document and view of the base fixture.
// These are not the objects AutomationObjects::program() returns, so a sink connected here hears
// nothing the program's objects fire unless EventsToFixture is in place.
struct AutomationFixture : kv::test::ShownViewFixture {
    AutomationObjects objects;

    void SetUp() override
    {
        ShownViewFixture::SetUp();
        // The base SetUp runs first because it prepares the document and view. The source is a
        // function that reads doc at each call, so the objects follow the fixture's current
        // document instead of keeping a pointer taken once.
        objects.setDocumentSource([this] { return doc.get(); });
    }
    // While it lives the document's events go to this fixture's objects
    // instead of the program's (the other automation events still go there).
    struct EventsToFixture : kv::automation::ProgramEvents {
        explicit EventsToFixture(AutomationObjects& o) : objects(o) {}
        void fireEvent(const char* e, IMap* m, IMapLayer* l) override { objects.fire(e, m, l); }
        AutomationObjects& objects;
        // Declared last on purpose: members are built in order of declaration, so the objects
        // reference is already set when this instance goes into the slot. Members are destroyed in
        // reverse order, so the slot is given up before the rest of the struct goes away.
        kv::framework::ScopedInterface<IAutomationEvents> installed{automationEventsSlot(), *this};
    };
    CMapFrameData& activeFrame() { return *view->GetMapFrame(view->activeIndex()); }
    // Goes through the MapFrameData property as a client would, so the answer is the frame's
    // automation face and not the CMapFrameData itself. The index -99 means the active frame, and
    // an index outside the list gives a null pointer, which callers have to check before use.
    ComPtr<IDispatch> frameObject(int index) { return get(objects.mapViewObject().get(), "MapFrameData", {Variant(index)}).dispatchValue(); }
};

// Asks each object for the interfaces it must answer and for one it must not know. The map's face
// is listed with IDispatch alone, and the frame object is checked apart for having no connection
// points.
TEST_F(AutomationFixture, ObjectsAnswerOnlyTheirInterfaces)
{
    const IID unknownIid = kv::com::guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    struct Case {
        const char* what;
        ComPtr<IUnknown> object;
        std::vector<IID> answers;
    };
    const Case cases[] = {
        {"application", objects.application()->identity(), {IDispatch::iid, IDualApplicationDispatch::iid, IConnectionPointContainer::iid}},
        {"document", objects.documentObject()->identity(), {IDispatch::iid, IDualDocument::iid, IDualDocument2::iid, IConnectionPointContainer::iid}},
        {"map view", objects.mapViewObject()->identity(), {IDispatch::iid, IDualMapView::iid, IMultiMapFrame::iid, IConnectionPointContainer::iid}},
        {"map frame", frameObject(0).query<IUnknown>(), {IDispatch::iid, IMapFrameData::iid}},
        {"map", faceOf(view->GetActiveMap().get()).query<IUnknown>(), {IDispatch::iid}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.object) << c.what;
        // Starts as a non-null value on purpose. COM requires a failed QueryInterface to set its
        // output to null, and with a null start the check below could not tell whether that was
        // done.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.object->QueryInterface(unknownIid, &p), E_NOINTERFACE) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
        for (const IID& iid : c.answers) {
            void* q = nullptr;
            EXPECT_EQ(c.object->QueryInterface(iid, &q), S_OK) << c.what;
            // A successful QueryInterface adds a reference for the caller, and q is a bare pointer
            // that gives nothing back by itself. Without this Release the object would never be
            // destroyed.
            if (q) static_cast<IUnknown*>(q)->Release();
        }
    }
    // The frame object has no events.
    void* cpc = nullptr;
    EXPECT_EQ(frameObject(0)->QueryInterface(IConnectionPointContainer::iid, &cpc), E_NOINTERFACE);
}

// The argument is cut to 16 bits before it is tested for zero. So 0x10000 and 0x7FFF0000 both
// leave 0 and clear the flag, 0x10001 leaves 1 and sets it, and -1 leaves 0xFFFF and sets it too.
TEST_F(AutomationFixture, SetModifiedReadsOnlyTheLowSixteenBits)
{
    ComPtr<CKvDoc> d = objects.documentObject();
    const struct {
        Variant value;
        bool modified;
    } cases[] = {
        {Variant(0x10000), false}, {Variant(0x10001), true}, {Variant(-1), true},
        {Variant(0), false},       {Variant(true), true},    {Variant(static_cast<long long>(0x7FFF0000LL)), false},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected result, so a SetModified that did
        // nothing would fail in every row, including the rows that expect false.
        doc->SetModifiedFlag(!c.modified);
        EXPECT_EQ(callMember(d.get(), "SetModified", DISPATCH_METHOD, {c.value}), S_OK);
        EXPECT_EQ(doc->IsModified(), c.modified) << c.value.toString();
    }
}

// Automation's true is -1, all bits set, and not the 1 that a C++ bool converts to. Clients that
// compare the number depend on this, so both the variant type and its integer value are checked.
TEST_F(AutomationFixture, IsEditingAnswersMinusOneOrZero)
{
    ComPtr<CKvDoc> d = objects.documentObject();
    activeFrame().IsEditing = true;
    Variant editing = get(d.get(), "IsEditing");
    EXPECT_EQ(editing.vt(), VT_BOOL);
    EXPECT_EQ(editing.toInt32(), -1);
    activeFrame().IsEditing = false;
    EXPECT_EQ(get(d.get(), "IsEditing").toInt32(), 0);
}

// Tries two paths that must be refused, then one that can be written. The refused ones must leave
// the document's path alone and fire no save event; the written one changes the path and fires
// exactly one.
TEST_F(AutomationFixture, SaveAsTakesThePathOnlyWhenTheFileWasWritten)
{
    QTemporaryDir dir;
    ComPtr<CKvDoc> d = objects.documentObject();
    const QString before = doc->GetPathName();
    int saves = 0;
    auto sink = kv::com::make<DocSink>();
    // Counts only event 3, the one SaveAs is expected to fire, so other document events that pass
    // through the same sink don't disturb the count.
    sink->onCall = [&](DISPID id, DISPPARAMS*) { saves += id == 3 ? 1 : 0; };
    uint32_t cookie = 0;
    ASSERT_EQ(d->events().Advise(sink->identity(), &cookie), S_OK);
    installAutomation();
    // Stands after installAutomation so that this fixture's objects are the ones in the slot when
    // SaveAs runs. The sink is connected to them, and with the program's objects there the count
    // would stay 0.
    const EventsToFixture toFixture(objects);

    EXCEPINFO info;
    const QString missingFolder = dir.path() + QStringLiteral("/no/such/folder/a.kvd");
    EXPECT_EQ(callMember(d.get(), "SaveAs", DISPATCH_METHOD, {Variant(missingFolder.toStdString())}, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    EXPECT_NE(info.bstrDescription.find("folder that does not exist"), std::string::npos);
    // A path without a folder of its own is refused as well; nothing is resolved against the
    // current directory.
    EXPECT_EQ(callMember(d.get(), "SaveAs", DISPATCH_METHOD, {Variant("relative.kvd")}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(doc->GetPathName(), before);
    EXPECT_EQ(saves, 0);

    // A script's save is no document the user opened: the recent files stay as they were.
    kv::framework::Application app;
    // The list has to exist before the save, because the check further down asks this very list
    // whether it is still empty.
    app.setRecentFileList(std::make_unique<kv::framework::RecentFileList>(4));
    const QString target = dir.path() + QStringLiteral("/saved.kvd");
    EXPECT_EQ(callMember(d.get(), "SaveAs", DISPATCH_METHOD, {Variant(target.toStdString())}), S_OK);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(get(d.get(), "DocumentPathName").toString(), target.toStdString());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(app.recentFileList()->files().isEmpty()) << app.recentFileList()->files().join(u' ').toStdString();
    // The handler refers to the local variable saves, while the document object belongs to the
    // fixture and lives past the end of this function. Disconnecting here keeps a later event from
    // reaching a variable that is gone.
    d->events().Unadvise(cookie);
}

// Covers three ways of treating an index outside the list. getFixedScales answers 0.0, MaskPoint
// succeeds but leaves its outputs untouched, and MaskPointsCount fails with E_INVALIDARG. Clients
// may rely on each of them, so they should not be made alike without care.
TEST_F(AutomationFixture, FrameAccessorsKeepToTheirBounds)
{
    CMapFrameData& frame = activeFrame();
    frame.FixedScales = {1000.0, 5000.0};
    frame.MaskPoints = {{1, 2}, {3, 4}, {5, 6}};
    // One entry, saying that the three points above belong together. Index 0 is therefore the only
    // valid one for MaskPointsCount, and the checks below use -1 and 1 as its nearest neighbours
    // on both sides.
    frame.MaskPointCounts = {3};
    ComPtr<IDispatch> f = frameObject(-99);
    ASSERT_TRUE(f);
    Variant r;
    for (int index : {-1, 2}) {
        EXPECT_EQ(callMember(f.get(), "getFixedScales", DISPATCH_METHOD, {Variant(index)}, &r), S_OK);
        EXPECT_EQ(r.toDouble(), 0.0) << index;
    }
    EXPECT_EQ(callMember(f.get(), "getFixedScales", DISPATCH_METHOD, {Variant(1)}, &r), S_OK);
    EXPECT_EQ(r.toDouble(), 5000.0);

    // More scales announced than sent: refused, the list stays.
    auto scales = [](std::vector<double> v) {
        // Each double becomes a Variant of its own, because the scales travel as an array of
        // variants, which is the form in which script clients send lists.
        std::vector<Variant> out(v.begin(), v.end());
        return Variant(kv::com::SafeArray::ofVariants(std::move(out)));
    };
    EXCEPINFO info;
    EXPECT_EQ(callMember(f.get(), "setFixedScales", DISPATCH_METHOD, {Variant(3), scales({1, 2})}, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    EXPECT_EQ(frame.FixedScales, (std::vector<double>{1000.0, 5000.0}));
    // The announced count decides and not the length of the array: with a count of 1 and the
    // scales 7 and 8, only 7 is stored. A count of 0 with an empty array then empties the list and
    // is no error.
    EXPECT_EQ(callMember(f.get(), "setFixedScales", DISPATCH_METHOD, {Variant(1), scales({7, 8})}), S_OK);
    EXPECT_EQ(frame.FixedScales, (std::vector<double>{7.0}));
    EXPECT_EQ(callMember(f.get(), "setFixedScales", DISPATCH_METHOD, {Variant(0), scales({})}), S_OK);
    EXPECT_EQ(callMember(f.get(), "getFixedScalesCount", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.toInt32(), 0);

    // A mask point outside the list leaves the outputs as they were.
    for (const auto& [index, ex, ey] : {std::tuple{1, 3.0, 4.0}, std::tuple{3, -7.0, -8.0}, std::tuple{-1, -7.0, -8.0}}) {
        // The start values are ones that no mask point has, so an output left untouched can be
        // told from one that was written. Index 1 must give 3 and 4, while indexes 3 and -1 must
        // still show -7 and -8 afterwards.
        double x = -7, y = -8;
        EXPECT_EQ(callMember(f.get(), "MaskPoint", DISPATCH_PROPERTYGET, {Variant(index), Variant::byRef(&x), Variant::byRef(&y)}), S_OK);
        EXPECT_EQ(x, ex) << index;
        EXPECT_EQ(y, ey) << index;
    }
    EXPECT_EQ(get(f.get(), "MaskPointsCount", {Variant(0)}).toInt32(), 3);
    for (int index : {-1, 1}) {
        EXPECT_EQ(callMember(f.get(), "MaskPointsCount", DISPATCH_PROPERTYGET, {Variant(index)}, &r, &info), DISP_E_EXCEPTION);
        EXPECT_EQ(info.scode, E_INVALIDARG) << index;
    }
    // A display unit of 0 is read as the map unit, and kept.
    frame.DisplayUnit = 0;
    // MapUnit is read first to have something to compare with. Reading DisplayUnit then has a side
    // effect: the 0 in the frame is replaced by the map unit, so a plain property read changes the
    // frame data.
    const int mapUnit = get(f.get(), "MapUnit").toInt32();
    EXPECT_EQ(get(f.get(), "DisplayUnit").toInt32(), mapUnit);
    EXPECT_EQ(frame.DisplayUnit, mapUnit);
}

// Automation clients can hold an object for longer than the thing it stands for. Members called on
// such an object must answer DISP_E_EXCEPTION with E_UNEXPECTED instead of following a pointer to
// something that is gone.
TEST_F(AutomationFixture, ObjectsWithoutTheirOwnerFailInsteadOfCrashing)
{
    // Made as a client's factory would make them: bound to nothing.
    auto lonelyDoc = kv::com::make<CKvDoc>(nullptr, nullptr);
    auto lonelyView = kv::com::make<CKvMap>(nullptr);
    EXCEPINFO info;
    Variant r;
    EXPECT_EQ(callMember(lonelyDoc.get(), "Title", DISPATCH_PROPERTYGET, {}, &r, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_UNEXPECTED);
    EXPECT_EQ(callMember(lonelyDoc.get(), "SetModified", DISPATCH_METHOD, {Variant(1)}, &r, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(callMember(lonelyView.get(), "MapFrameCount", DISPATCH_PROPERTYGET, {}, &r, &info), DISP_E_EXCEPTION);

    // A frame object outlives its frame: its members fail from then on.
    ComPtr<IMap> second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(view->AddMapFrame(second.get(), true), 0);
    ComPtr<IDispatch> f = frameObject(view->FindMapFrameIndex(second.get()));
    ASSERT_TRUE(f);
    // Shows that the member works while the frame is there, so the failure after the removal can
    // only come from the removal.
    EXPECT_EQ(callMember(f.get(), "FixedScale", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    // Kept for its address alone. After RemoveMapFrame the pointer may dangle, so it is compared
    // with other pointers below but never followed.
    CMapFrameData* removed = view->GetMapFrame(view->FindMapFrameIndex(second.get()));
    ASSERT_GE(view->RemoveMapFrame(second.get()), 0);
    EXPECT_EQ(callMember(f.get(), "FixedScale", DISPATCH_PROPERTYGET, {}, &r, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_UNEXPECTED);
    // New frames, one of which the allocator likely makes where the removed
    // one was, are not the old object's frame.
    std::vector<ComPtr<IMap>> later;
    // Several frames are added to raise the chance that one of them lands at the old address. An
    // object that recognised its frame by address alone would then take the new frame for its own
    // and write 5000 into it.
    for (int i = 0; i < 4; ++i) {
        later.push_back(kv::com::createInstance<IMap>(kv::engine::CLSID_Map));
        ASSERT_GE(view->AddMapFrame(later.back().get(), true), 0);
        // Serves only the failure message. Whether the memory is reused depends on the allocator,
        // so the test expects the same result either way.
        const bool sameMemory = view->GetMapFrame(view->FindMapFrameIndex(later.back().get())) == removed;
        EXPECT_EQ(callMember(f.get(), "FixedScale", DISPATCH_PROPERTYPUT, {Variant(5000.0)}, nullptr, &info), DISP_E_EXCEPTION)
            << "frame " << i << (sameMemory ? " in the removed frame's memory" : "");
        // A failing call is not proof enough, since the value could have been written before the
        // failure. The new frame must still have its initial scale of 0.
        EXPECT_EQ(view->GetMapFrame(view->FindMapFrameIndex(later.back().get()))->FixedScale, 0.0) << i;
    }
    // Indexes outside the list give no object.
    for (int index : {-1, view->frameCount(), 1000})
        EXPECT_FALSE(frameObject(index)) << index;
}

// Sinks are served by their place in a list, and a cookie names such a place. The test fixes what
// happens to the others when a sink leaves in the middle of a delivery, and who gets the place
// that became free.
TEST_F(AutomationFixture, EventsReachSinksInConnectionOrderPastOnesThatLeave)
{
    ComPtr<CKvDoc> d = objects.documentObject();
    std::vector<int> order;
    std::vector<ComPtr<DocSink>> sinks;
    std::vector<uint32_t> cookies(3);
    for (int i = 0; i < 3; ++i) {
        sinks.push_back(kv::com::make<DocSink>());
        ASSERT_EQ(d->events().Advise(sinks.back()->identity(), &cookies[i]), S_OK);
    }
    for (int i = 0; i < 3; ++i) {
        sinks[i]->onCall = [&, i](DISPID id, DISPPARAMS*) {
            // OpenDocument arrives as event 2. Other ids are skipped so that the recorded order
            // holds turns of this one event only.
            if (id != 2) return;
            order.push_back(i);
            // The first sink leaves while the event is delivered.
            if (i == 0) d->events().Unadvise(cookies[0]);
        };
    }
    objects.fire("OpenDocument", nullptr, nullptr);
    // Sink 0 removed itself during this round, yet sinks 1 and 2 still had their turn. If the list
    // closed up while it was being walked, sink 1 would move into place 0 and be skipped, giving 0
    // and 2.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    order.clear();
    objects.fire("OpenDocument", nullptr, nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // A new sink takes the emptied first place, and with it the first turn.
    auto late = kv::com::make<DocSink>();
    late->onCall = [&](DISPID id, DISPPARAMS*) { if (id == 2) order.push_back(9); };
    uint32_t lateCookie = 0;
    ASSERT_EQ(d->events().Advise(late->identity(), &lateCookie), S_OK);
    // An equal cookie shows that the place itself was reused. A client that keeps its cookie after
    // Unadvise may therefore be holding the cookie of somebody else's connection.
    EXPECT_EQ(lateCookie, cookies[0]);
    order.clear();
    objects.fire("OpenDocument", nullptr, nullptr);
    EXPECT_EQ(order, (std::vector<int>{9, 1, 2}));
}

// One Cancel value is passed by reference through all connected sinks in turn. Each can read what
// the one before it left and overwrite it, so a later sink is able to take back an earlier refusal
// to exit.
TEST_F(AutomationFixture, BeforeExitCancelIsTheLastSinksWord)
{
    ComPtr<ApplicationObject> app = objects.application();
    struct Case {
        std::vector<int> writes;  // per sink: 1 sets Cancel, 0 clears it, -1 leaves it
        bool cancelled;
    };
    // In the first row the second sink clears what the first one set, so the exit goes on. In the
    // third row the second sink writes nothing, so the first sink's cancel stands. With no sinks
    // connected nothing is cancelled.
    const Case cases[] = {{{1, 0}, false}, {{0, 1}, true}, {{1, -1}, true}, {{}, false}};
    for (const Case& c : cases) {
        std::vector<ComPtr<AppSink>> sinks;
        std::vector<uint32_t> cookies;
        std::vector<int> seen;
        for (int w : c.writes) {
            auto s = kv::com::make<AppSink>();
            s->onCall = [w, &seen](DISPID id, DISPPARAMS* p) {
                // An ASSERT inside a lambda returns from the lambda only. The test goes on after
                // it, but the failure is still recorded.
                ASSERT_EQ(id, 1);
                ASSERT_EQ(p->cArgs, 1u);
                ASSERT_EQ(p->rgvarg[0].vt(), VT_BYREF | VT_BOOL);
                // Recorded before this sink writes, so seen holds what each sink found on its turn
                // and not what it left behind. The first one must find 0, the starting value.
                seen.push_back(p->rgvarg[0].dereferenced().toBool() ? 1 : 0);
                if (w >= 0) p->rgvarg[0].setRefValue(Variant(w == 1));
            };
            uint32_t cookie = 0;
            ASSERT_EQ(app->events().Advise(s->identity(), &cookie), S_OK);
            sinks.push_back(s);
            cookies.push_back(cookie);
        }
        EXPECT_EQ(app->fireBeforeExit(), c.cancelled);
        // Each sink saw what the one before it left.
        if (c.writes.size() == 2) EXPECT_EQ(seen, (std::vector<int>{0, c.writes[0] == 1 ? 1 : 0}));
        // The application object is the same for all rows, while seen belongs to one pass of the
        // loop. Sinks left connected would write into a dead vector in the next row and add votes
        // of their own to it.
        for (uint32_t cookie : cookies) app->events().Unadvise(cookie);
    }
}

// Some view events concern the active frame only, others any frame. The same kind of layer is
// added first to an inactive and then to the active map, and the two lists of event ids are
// compared.
TEST_F(AutomationFixture, LayersAddedToAnInactiveFrameTellOnlyTheAnyFrameEvents)
{
    installAutomation();
    const EventsToFixture toFixture(objects);
    std::vector<DISPID> got;
    auto sink = kv::com::make<ViewSink>();
    sink->onCall = [&](DISPID id, DISPPARAMS*) { got.push_back(id); };
    uint32_t cookie = 0;
    ASSERT_EQ(objects.mapViewObject()->events().Advise(sink->identity(), &cookie), S_OK);

    ComPtr<IMap> inactive = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(view->AddMapFrame(inactive.get(), true), 0);
    ASSERT_FALSE(view->IsActiveMap(inactive.get()));
    // Adding the frame may have fired events of its own. Clearing here leaves in the list only
    // what the new layer causes.
    got.clear();
    inactive.query<ILayerGroup>()->add(kv::test::geojsonLayer("dots", QStringLiteral(
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1,2]}}]})")).query<IMapLayer>().get());
    EXPECT_EQ(got, (std::vector<DISPID>{22, 24}));  // LayerAdd2, LayersChanged2

    got.clear();
    view->GetActiveMap().query<ILayerGroup>()->add(kv::test::geojsonLayer("more", QStringLiteral(
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[3,4]}}]})")).query<IMapLayer>().get());
    // The active map fires both pairs, 13 and 15 first and then 22 and 24, which tell of the same
    // change for any frame. The comparison is exact, so the order is part of what clients can rely
    // on.
    EXPECT_EQ(got, (std::vector<DISPID>{13, 15, 22, 24}));
    objects.mapViewObject()->events().Unadvise(cookie);
}

}  // namespace

namespace {

TEST_F(AutomationFixture, TheViewsDirtyAreaReachesTheDocumentsSinks)
{
    // As the program wires it: the view's hook fires on the program's objects.
    installAutomation();
    AutomationObjects& program = AutomationObjects::program();
    // The program's objects outlive this fixture and the function captures this, so the source has
    // to be taken away again before the test ends.
    program.setDocumentSource([this] { return doc.get(); });
    std::vector<std::array<double, 4>> areas;
    auto sink = kv::com::make<DocSink>();
    sink->onCall = [&](DISPID id, DISPPARAMS* p) {
        ASSERT_EQ(id, 8);
        ASSERT_EQ(p->cArgs, 1u);
        // The area comes as an object inside the variant and not as four numbers, so it must first
        // be asked for its envelope interface. The bounds are copied out at once, so nothing
        // depends on how long that object lives.
        auto area = p->rgvarg[0].unknownValue().query<IEnvelope>();
        ASSERT_TRUE(area);
        areas.push_back({area->xMin(), area->yMin(), area->xMax(), area->yMax()});
    };
    uint32_t cookie = 0;
    ASSERT_EQ(program.documentObject()->events().Advise(sink->identity(), &cookie), S_OK);
    view->FireDirtyArea(kv::engine::makeEnvelope(1, 2, 3, 4, nullptr).get());
    program.documentObject()->events().Unadvise(cookie);
    // Cleanup stands before the ASSERT that follows, because a failing ASSERT leaves the function
    // at once and would skip it. The program's objects would then keep a function that points at a
    // destroyed fixture.
    program.setDocumentSource(nullptr);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], (std::array<double, 4>{1, 2, 3, 4}));
}

}  // namespace

// Zero and negative scales are dropped silently: the call answers S_OK and the scale stays. This
// differs from positive values out of range, which fail with an error in the next test.
TEST_F(AutomationFixture, MapScaleTakesOnlyPositiveValues)
{
    ComPtr<CKvMap> v = objects.mapViewObject();
    const double before = get(v.get(), "MapScale").toDouble();
    ASSERT_GT(before, 0);
    for (double ignored : {0.0, -1.0, -before}) {
        EXPECT_EQ(callMember(v.get(), "MapScale", DISPATCH_PROPERTYPUT, {Variant(ignored)}), S_OK) << ignored;
        EXPECT_EQ(get(v.get(), "MapScale").toDouble(), before) << ignored;
    }
    EXPECT_EQ(callMember(v.get(), "MapScale", DISPATCH_PROPERTYPUT, {Variant(before / 3)}), S_OK);
    EXPECT_DOUBLE_EQ(get(v.get(), "MapScale").toDouble(), before / 3);
}

// Accepts scales from 1e-10 to 1, both ends included. So 2.0 and 1e-11 fall just outside, and a
// refusal must name the range in its description and leave the current scale as it was.
TEST_F(AutomationFixture, MapScaleRefusesAScaleTheMapCannotDrawAndSaysTheRange)
{
    ComPtr<CKvMap> v = objects.mapViewObject();
    const double before = get(v.get(), "MapScale").toDouble();
    for (double refused : {1e300, 1e-300, 2.0, 1e-11, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        // Made anew for each value, so a description left over from an earlier refusal can't
        // satisfy the checks. NaN is worth its own row, because it compares false with both limits
        // and would slip through a plain test for too small or too large.
        EXCEPINFO info;
        EXPECT_EQ(callMember(v.get(), "MapScale", DISPATCH_PROPERTYPUT, {Variant(refused)}, nullptr, &info), DISP_E_EXCEPTION)
            << refused;
        EXPECT_EQ(info.scode, E_INVALIDARG) << refused;
        EXPECT_NE(info.bstrDescription.find("from 1e-10 (1:10,000,000,000) to 1 (1:1)"), std::string::npos)
            << info.bstrDescription;
        EXPECT_EQ(get(v.get(), "MapScale").toDouble(), before) << refused;
    }
    for (double taken : {1.0, 1e-10}) {
        EXPECT_EQ(callMember(v.get(), "MapScale", DISPATCH_PROPERTYPUT, {Variant(taken)}), S_OK) << taken;
        // The scale goes through the map's transformation and back, so small rounding is allowed.
        // The tolerance is a billionth of the value itself, since a fixed one would mean nothing
        // at 1e-10.
        EXPECT_NEAR(get(v.get(), "MapScale").toDouble(), taken, taken * 1e-9);
    }
}

TEST_F(AutomationFixture, TheMapViewsDisplayIsAnObjectThatFollowsTheScale)
{
    ComPtr<CKvMap> v = objects.mapViewObject();
    ComPtr<IDispatch> display = get(v.get(), "Display").dispatchValue();
    ASSERT_TRUE(display);
    auto shown = view->mapControl()->display()->transformation();
    EXPECT_EQ(get(display.get(), "ScaleRatio").toDouble(), shown->scaleRatio());
    const double wanted = get(v.get(), "MapScale").toDouble() / 2;
    ASSERT_EQ(callMember(v.get(), "MapScale", DISPATCH_PROPERTYPUT, {Variant(wanted)}), S_OK);
    // This display object was fetched before the scale changed. It must show the new value, so it
    // reads the live transformation and is no snapshot from the time it was handed out.
    EXPECT_DOUBLE_EQ(get(display.get(), "ScaleRatio").toDouble(), wanted);
    ComPtr<IDispatch> extent = get(display.get(), "VisibleExtent").dispatchValue();
    ASSERT_TRUE(extent);
    EXPECT_DOUBLE_EQ(get(extent.get(), "XMin").toDouble(), shown->visibleBounds().minx);
}

// The mode is split into two halves. If any of bits 4 to 7 is set, they are moved down by four and
// go to the attribute views, and the map is not redrawn; 0x61 gives 6 and its low 1 is ignored. If
// none is set, as in 0 or 0x0F, the map is redrawn.
TEST_F(AutomationFixture, RefreshWithAttributeBitsLeavesTheMapAlone)
{
    ComPtr<CKvMap> v = objects.mapViewObject();
    auto screen = view->mapControl()->display();
    ASSERT_TRUE(screen);
    // What the map asks of the attribute views.
    struct Refreshes : WithoutEditing {
        std::vector<int> bits;
        void refreshAttributeViews(int b) override { bits.push_back(b); }
    } editing;
    // Puts the recorder into the slot for as long as this object lives. It is declared after
    // editing and so destroyed before it, which means the slot never refers to a recorder that is
    // gone.
    const kv::framework::ScopedInterface<IFrameEditing> observed(frameEditingSlot(), editing);
    std::vector<int>& refreshed = editing.bits;
    const struct {
        int mode;
        bool redraws;
        std::vector<int> attributeBits;
    } cases[] = {{0x10, false, {1}}, {0x61, false, {6}}, {0xF0, false, {15}}, {0, true, {}}, {0x0F, true, {}}};
    for (const auto& c : cases) {
        // Drawing now clears what is pending, so needsRedraw is false before the call and a true
        // afterwards comes from Refresh alone.
        screen->redraw(nullptr);
        ASSERT_FALSE(screen->needsRedraw());
        refreshed.clear();
        EXPECT_EQ(callMember(v.get(), "Refresh", DISPATCH_METHOD, {Variant(c.mode)}), S_OK) << c.mode;
        EXPECT_EQ(screen->needsRedraw(), c.redraws) << c.mode;
        EXPECT_EQ(refreshed, c.attributeBits) << c.mode;
    }
}

// Walks through removing, adding and activating frames by way of map faces. The view keeps at
// least one frame, and requests that cannot be met answer 0 or do nothing instead of failing.
TEST_F(AutomationFixture, TheFrameListKeepsItsLastFrameAndItsEnds)
{
    ComPtr<IMap> second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(view->AddMapFrame(second.get(), true), 0);
    ComPtr<CKvMap> v = objects.mapViewObject();
    ASSERT_EQ(view->frameCount(), 2);
    // Compares the object pointers themselves: asking for the active frame by -99 and by its real
    // index must give one and the same object, not two equal ones.
    EXPECT_EQ(frameObject(-99).get(), frameObject(view->activeIndex()).get());
    EXPECT_FALSE(frameObject(2));
    auto face = [&](int i) { return Variant(faceOf(view->GetMapFrameMap(i).get())); };
    // Both faces are taken while both frames exist. A face stands for the map and not for the
    // frame, so other can still be used after its frame is removed, first as a map of no frame and
    // then to add it again.
    const Variant first = face(0), other = face(1);
    Variant r;
    EXPECT_EQ(callMember(v.get(), "RemoveMapFrame", DISPATCH_METHOD, {other}, &r), S_OK);
    // Success is reported as -1, automation's true, and a refusal as 0. The call itself answers
    // S_OK in both cases, so a client has to look at the result value.
    EXPECT_EQ(r.toInt32(), -1);
    EXPECT_EQ(view->frameCount(), 1);
    // The last frame stays, and so does a map of no frame.
    for (const Variant& map : {first, other}) {
        EXPECT_EQ(callMember(v.get(), "RemoveMapFrame", DISPATCH_METHOD, {map}, &r), S_OK);
        EXPECT_EQ(r.toInt32(), 0);
        EXPECT_EQ(view->frameCount(), 1);
    }
    EXPECT_EQ(callMember(v.get(), "AddMapFrame", DISPATCH_METHOD, {other}, &r), S_OK);
    EXPECT_EQ(r.toInt32(), -1);
    EXPECT_EQ(view->frameCount(), 2);
    EXPECT_EQ(callMember(v.get(), "ActiveMapFrame", DISPATCH_PROPERTYPUT, {other}), S_OK);
    EXPECT_EQ(view->activeIndex(), 1);
    // A map of no frame, or no map, activates nothing and is no error.
    const Variant stranger(faceOf(kv::com::createInstance<IMap>(kv::engine::CLSID_Map).get()));
    for (const Variant& map : {stranger, Variant(ComPtr<IDispatch>())}) {
        EXPECT_EQ(callMember(v.get(), "ActiveMapFrame", DISPATCH_PROPERTYPUT, {map}), S_OK);
        EXPECT_EQ(view->activeIndex(), 1);
    }
    // MapFrame outside the list gives no object, as MapFrameData does.
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(callMember(v.get(), "MapFrame", DISPATCH_PROPERTYGET, {Variant(index)}, &r), S_OK) << index;
        EXPECT_FALSE(r.dispatchValue()) << index;
    }
}

// The caller sends a list together with a count of its items. For message 33417 a count of 3 with
// a list of one item is refused with E_INVALIDARG, because reading by that count would run past
// the end of the list.
TEST_F(AutomationFixture, SysMessageCountsOnlyWhatWasSent)
{
    ComPtr<CKvMap> v = objects.mapViewObject();
    auto list = [](std::vector<Variant> items) { return Variant(kv::com::SafeArray::ofVariants(std::move(items))); };
    EXCEPINFO info;
    const Variant one = list({Variant(ComPtr<IDispatch>())});
    EXPECT_EQ(callMember(v.get(), "KvSysMessageProc", DISPATCH_METHOD,
                         {Variant(33417u), one, Variant(3u), Variant(0)}, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    // Within what was sent, and other messages, nothing is refused.
    EXPECT_EQ(callMember(v.get(), "KvSysMessageProc", DISPATCH_METHOD, {Variant(33417u), one, Variant(1u), Variant(0)}), S_OK);
    // A count that is too large, 9 for one item, is no error here, because the check is tied to
    // the message and not made for every call.
    EXPECT_EQ(callMember(v.get(), "KvSysMessageProc", DISPATCH_METHOD, {Variant(1u), one, Variant(9u), Variant(0)}), S_OK);
}

// Saving without a file name and saving into a folder that is gone must both fail and leave the
// document marked as changed, so that the changes are not taken for saved. Only a file that was
// really written clears the mark.
TEST_F(AutomationFixture, SaveDocumentClearsTheChangesOnlyOfAWrittenFile)
{
    QTemporaryDir dir;
    ComPtr<ApplicationObject> app = objects.application();
    EXCEPINFO info;
    const struct {
        const char* what;
        QString path;
        bool written;
    } cases[] = {
        {"no file yet", QString(), false},
        {"folder gone", dir.path() + QStringLiteral("/gone/a.kvd"), false},
        {"written", dir.path() + QStringLiteral("/a.kvd"), true},
    };
    for (const auto& c : cases) {
        doc->SetPathName(c.path, false);
        doc->SetModifiedFlag(true);
        const HRESULT hr = callMember(app.get(), "SaveDocument", DISPATCH_METHOD, {}, nullptr, &info);
        EXPECT_EQ(hr, c.written ? S_OK : DISP_E_EXCEPTION) << c.what;
        EXPECT_EQ(doc->IsModified(), !c.written) << c.what;
        // The empty path is sorted out first, so the file system is asked only about a real name.
        // For the failed saves this also shows that no file was left behind.
        EXPECT_EQ(!c.path.isEmpty() && QFile::exists(c.path), c.written) << c.what;
    }
    // Nothing changed, nothing written.
    ASSERT_TRUE(QFile::remove(cases[2].path));
    // Depends on the last row of the loop, which saved successfully and left the document
    // unchanged. The file was removed just above, so if it came back, SaveDocument would have
    // written without need.
    EXPECT_EQ(callMember(app.get(), "SaveDocument", DISPATCH_METHOD, {}), S_OK);
    EXPECT_FALSE(QFile::exists(cases[2].path));
}

// patchPoints reads a text of x,y pairs and returns at most as many points as the caller has room
// for. With no room it returns no points but still reports how many there are, so a client can ask
// for the count first and then come back with enough space.
TEST(LegendPatchShapes, HandOutOnlyWhatTheClientMadeRoomFor)
{
    QString many;
    // Builds 120 pairs such as 3,-3, which is more than the 100 points that are ever handed out.
    for (int i = 0; i < 120; ++i) many += QStringLiteral("%1,%2 ").arg(i).arg(-i);
    const struct {
        QString shape;
        int32_t room;
        std::vector<int32_t> points;
        int32_t count;
    } cases[] = {
        {QStringLiteral("0,9 20,9"), 0, {}, 2},
        {QStringLiteral("0,9 20,9"), 1, {0, 9}, 1},
        {QStringLiteral("0,9 20,9"), 50, {0, 9, 20, 9}, 2},
        {QStringLiteral("7"), 5, {}, 0},
        {many, 0, {}, 100},
    };
    for (const auto& c : cases) {
        // Starts at -1, which no row expects, so a count that was never written shows up as a
        // failure.
        int32_t count = -1;
        EXPECT_EQ(CKvLegend::patchPoints(c.shape, c.room, &count), c.points) << c.shape.toStdString() << " " << c.room;
        EXPECT_EQ(count, c.count) << c.shape.toStdString() << " " << c.room;
    }
    int32_t count = 0;
    // The result is a flat list of x and y, so 200 numbers are 100 points. The room of 1000 is
    // more than enough, which shows that the limit comes from the function and not from the
    // caller.
    EXPECT_EQ(CKvLegend::patchPoints(many, 1000, &count).size(), 200u);
    EXPECT_THROW(CKvLegend::patchPoints(many, -1, &count), kv::com::ComError);
}

// Takes a placer through its order of use: bind it to a display, collect labels while it is
// addable, close it, and only then draw. Moving, binding again and starting over are checked on
// the same labels.
TEST_F(AutomationFixture, LabelPlacerTakesDrawsAndMovesItsLabels)
{
    auto placer = kv::com::make<CKvDLabelPlacer>();
    placer->clearLabels();  // an empty placer clears without complaint
    placer->initial2(view->GetDisplay().get());
    EXPECT_TRUE(placer->addLabel({QRectF(10, 10, 40, 12), 0, "North"}));
    EXPECT_TRUE(placer->addLabel({QRectF(70, 70, 0, 0), 0, "no outline"}));
    // The label without an outline was accepted but adds nothing to the region, which still covers
    // only the first label. It does count as a label later, when three of them are reported and
    // drawn.
    EXPECT_EQ(placer->region().boundingRect(), QRect(10, 10, 40, 12));
    EXPECT_TRUE(placer->addLabel({QRectF(60, 30, 40, 12), 0, "South"}));
    // Held back while addable.
    EXPECT_EQ(placer->drawLabels(), 0);
    placer->setAddable(false);
    EXPECT_FALSE(placer->addLabel({QRectF(0, 0, 5, 5), 0, "late"}));
    EXPECT_EQ(placer->labels().size(), 3u);
    // Outside a drawing the labels land on the picture the view shows.
    auto screen = view->GetDisplay().query<IScreenDisplay>();
    ASSERT_TRUE(screen);
    screen->invalidate();
    screen->redraw(nullptr);
    // A deep copy taken after a finished redraw. The labels are drawn into the picture that the
    // screen holds, so the comparison needs pixels of its own, from before the drawing.
    const QImage before = screen->picture().copy();
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(placer->drawLabels(), 3);
    EXPECT_NE(screen->picture().copy(QRect(10, 10, 40, 12)), before.copy(QRect(10, 10, 40, 12)));
    EXPECT_NE(screen->picture().copy(QRect(60, 30, 40, 12)), before.copy(QRect(60, 30, 40, 12)));
    placer->transferLabels(5, -3, 0);
    // The two outlines at 10,10 and 60,30, each 40 by 12, together span 90 by 32. Moving them by 5
    // and -3 shifts the corner from 10,10 to 15,7 and leaves the size alone, so region and labels
    // must move together.
    EXPECT_EQ(placer->region().boundingRect(), QRect(15, 7, 90, 32));
    EXPECT_EQ(placer->labels().front().outline, QRectF(15, 7, 40, 12));
    // Binding as the labelling engine does keeps the labels; Initial2 does not.
    placer->bind(view->GetDisplay().get());
    EXPECT_EQ(placer->labels().size(), 3u);
    placer->initial2(view->GetDisplay().get());
    EXPECT_TRUE(placer->labels().empty());
    EXPECT_TRUE(placer->region().isEmpty());
    EXPECT_TRUE(placer->addable());

    // A display that is neither being drawn nor shows a picture refuses
    // them: nothing is answered as drawn that nobody can see.
    auto offscreen = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    // The offscreen display gets the same transformation as the view's. What sets it apart is that
    // it isn't being drawn and has no picture on show, and that is what the refusal is about.
    offscreen->setTransformation(view->GetDisplay()->transformation().get());
    placer->initial2(offscreen.get());
    EXPECT_TRUE(placer->addLabel({QRectF(10, 10, 40, 12), 0, "North"}));
    placer->setAddable(false);
    EXPECT_THROW(placer->drawLabels(), kv::com::ComError);
}

// A command acts only when it is attached to the application object. While it is detached, or
// attached to something else such as a map, Click answers S_OK and does nothing, so the id 4242 is
// not even looked at until the right hook is in place.
TEST_F(AutomationFixture, SystemCommandsRunOnlyForTheApplicationAndOnlyTheProgramsCommands)
{
    auto command = kv::com::make<CKvSysCommand>();
    ComPtr<IDispatch> face = kv::com::query<IDispatch>(command->identity());
    ASSERT_EQ(callMember(face.get(), "ResourceID", DISPATCH_PROPERTYPUT, {Variant(4242)}), S_OK);
    EXPECT_EQ(get(face.get(), "ResourceID").toInt32(), 4242);
    // Without a hook, or with one that is not the application object, a click does nothing.
    EXPECT_EQ(callMember(face.get(), "Click", DISPATCH_METHOD, {}), S_OK);
    command->attach(faceOf(view->GetActiveMap().get()).get());
    EXPECT_EQ(callMember(face.get(), "Click", DISPATCH_METHOD, {}), S_OK);
    // For the application, an id that the program's menus and toolbars do not offer is refused.
    command->attach(objects.application()->identity());
    EXCEPINFO info;
    EXPECT_EQ(callMember(face.get(), "Click", DISPATCH_METHOD, {}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    command->detach();
    EXPECT_EQ(callMember(face.get(), "Click", DISPATCH_METHOD, {}), S_OK);

    using namespace kv::ids;
    for (int id : {ID_LAYER_REMOVE, ID_MAPFRAME_PASTE_LAYER, ID_LAYER_CREATE_RELATE, ID_LAYER_EXPORT_LAYER_FILE,
                   ID_LAYERS_TURN_ALL_OFF, ID_MAPFRAME_ADD_LAYER})
        EXPECT_TRUE(CKvSysCommand::isContentsPaneCommand(id)) << id;
    // Includes the ids directly below ID_LAYER_REMOVE and directly above ID_LAYERS_TURN_ALL_OFF,
    // which would wrongly count as contents pane commands if a bound were off by one.
    for (int id : {ID_FULL_EXTENT, ID_VIEW_LAYOUT, ID_LAYER_REMOVE - 1, ID_LAYERS_TURN_ALL_OFF + 1})
        EXPECT_FALSE(CKvSysCommand::isContentsPaneCommand(id)) << id;
}


namespace {

// The smallest GeoJSON collection that makes a layer. The tests further down share it where they
// need some layer and its contents don't matter.
const char* const kOnePoint =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[5,6]}}]})";

// Hands a layer to AddLayer as a client would, checks that the active map got that very object and
// that the view's events tell of it, then tries arguments that must be refused without any change
// to the map.
TEST_F(AutomationFixture, AddLayerPutsAClientsLayerIntoTheActiveMapAndTellsTheView)
{
    installAutomation();
    const EventsToFixture toFixture(objects);
    std::vector<DISPID> got;
    std::string addedName;
    auto sink = kv::com::make<ViewSink>();
    sink->onCall = [&](DISPID id, DISPPARAMS* p) {
        got.push_back(id);
        // Event 13 carries the layer as an automation object. Its name is read during the call,
        // which shows that a sink can already use the layer while it is being told of it.
        if (id == 13) addedName = get(p->rgvarg[0].dispatchValue().get(), "Name").toString();
    };
    uint32_t cookie = 0;
    ASSERT_EQ(objects.mapViewObject()->events().Advise(sink->identity(), &cookie), S_OK);
    ComPtr<CKvDoc> d = objects.documentObject();
    auto layers = view->GetActiveMap().query<ILayerGroup>();
    const int before = layers->count();

    // The layer comes as the face a client holds.
    ComPtr<IMapLayer> layer = kv::test::geojsonLayer("handed", QString::fromLatin1(kOnePoint)).query<IMapLayer>();
    ComPtr<IDispatch> face = faceOf(layer.get());
    EXPECT_EQ(callMember(d.get(), "AddLayer", DISPATCH_METHOD, {Variant(face), Variant(ComPtr<IDispatch>())}), S_OK);
    ASSERT_EQ(layers->count(), before + 1);
    bool found = false;
    // Compares by COM identity. Two pointers to one object can differ when they are for different
    // interfaces, so comparing the bare addresses could miss the layer.
    for (int i = 0; i < layers->count(); ++i) found = found || kv::com::sameObject(layers->layer(i), layer);
    EXPECT_TRUE(found);
    EXPECT_EQ(got, (std::vector<DISPID>{13, 15, 22, 24}));
    EXPECT_EQ(addedName, "handed");

    // Objects that are no layer, and a layer shown already, are refused; the map stays.
    struct Refused {
        const char* what;
        Variant layer;
        Variant group;
    };
    // The last row is the subtle one. The map can hold layers and answers ILayerGroup inside the
    // program, but as the group argument its face is still refused, because only a group layer may
    // stand there.
    const Refused refused[] = {
        {"the document object", Variant(ComPtr<IDispatch>(d)), Variant(ComPtr<IDispatch>())},
        {"an envelope", Variant(faceOf(kv::engine::makeEnvelope(0, 0, 1, 1).get())), Variant(ComPtr<IDispatch>())},
        {"the same layer again", Variant(face), Variant(ComPtr<IDispatch>())},
        {"a group that is no group layer", Variant(faceOf(kv::test::geojsonLayer("other", QString::fromLatin1(kOnePoint)).query<IMapLayer>().get())),
         Variant(faceOf(view->GetActiveMap().get()))},
    };
    for (const Refused& r : refused) {
        EXCEPINFO info;
        EXPECT_EQ(callMember(d.get(), "AddLayer", DISPATCH_METHOD, {r.layer, r.group}, nullptr, &info), DISP_E_EXCEPTION) << r.what;
        EXPECT_EQ(info.scode, E_INVALIDARG) << r.what;
        EXPECT_FALSE(info.bstrDescription.empty()) << r.what;
    }
    EXPECT_EQ(layers->count(), before + 1);
    objects.mapViewObject()->events().Unadvise(cookie);
}

// The frame takes over the bounds and not the client's object, so a client may go on using its
// envelope for something else without moving the frame's fixed extent.
TEST_F(AutomationFixture, FixedEnvelopeKeepsACopyOfTheClientsEnvelope)
{
    ComPtr<IDispatch> f = frameObject(-99);
    ASSERT_TRUE(f);
    ComPtr<IEnvelope> mine = kv::engine::makeEnvelope(10, 20, 30, 40);
    auto put = [&](Variant value) {
        return callMember(f.get(), "FixedEnvelope", DISPATCH_PROPERTYPUT, {std::move(value)});
    };
    EXPECT_EQ(put(Variant(faceOf(mine.get()))), S_OK);
    ASSERT_TRUE(activeFrame().FixedEnvelope);
    EXPECT_FALSE(kv::com::sameObject(activeFrame().FixedEnvelope, mine));
    // Changes the client's envelope after it was handed over. If the frame shared the object, the
    // reads below would give 0 and 1 instead of 10 and 40.
    mine->putCoords(0, 0, 1, 1);
    // Read back as a face with the bounds as they were set.
    ComPtr<IDispatch> back = get(f.get(), "FixedEnvelope").dispatchValue();
    ASSERT_TRUE(back);
    EXPECT_EQ(get(back.get(), "XMin").toDouble(), 10.0);
    EXPECT_EQ(get(back.get(), "YMax").toDouble(), 40.0);
    // A layer is no envelope and none empties it.
    EXPECT_EQ(put(Variant(faceOf(kv::test::geojsonLayer("notbox", QString::fromLatin1(kOnePoint)).query<IMapLayer>().get()))), S_OK);
    EXPECT_FALSE(activeFrame().FixedEnvelope);
    // Sets an envelope again before trying the null object. The layer had emptied the property
    // already, so without this step the last check would pass whatever null did.
    EXPECT_EQ(put(Variant(faceOf(mine.get()))), S_OK);
    EXPECT_EQ(put(Variant(ComPtr<IDispatch>())), S_OK);
    EXPECT_FALSE(activeFrame().FixedEnvelope);
}

}  // namespace

namespace {

// What a frame's display and snapping objects tell a client is compared with the engine objects
// behind them. The snapping list follows the rule of failing with E_INVALIDARG for an index
// outside it, and a frame without snapping gives no object.
TEST_F(AutomationFixture, AFramesDisplayAndSnappingAreObjectsClientsCanRead)
{
    ComPtr<IDispatch> f = frameObject(-99);
    ASSERT_TRUE(f);
    CMapFrameData& frame = activeFrame();

    // The display tells what the frame shows.
    ASSERT_TRUE(frame.DisplayTransformation);
    ComPtr<IDispatch> display = get(f.get(), "Display").dispatchValue();
    ASSERT_TRUE(display);
    EXPECT_EQ(get(display.get(), "ScaleRatio").toDouble(), frame.DisplayTransformation->scaleRatio());
    ComPtr<IDispatch> extent = get(display.get(), "VisibleExtent").dispatchValue();
    ASSERT_TRUE(extent);
    EXPECT_EQ(get(extent.get(), "XMin").toDouble(), frame.DisplayTransformation->visibleBounds().minx);

    // Snapping: the listed layers with their types and tolerances.
    ComPtr<ISnapEnvironment> snap = kv::engine::makeSnapEnvironment();
    ComPtr<IFeatureLayer> layer = kv::test::geojsonLayer("snapped", QString::fromLatin1(kOnePoint));
    // The snap types are bits, so vertex and edge can be set together and must come back as the
    // same sum. Neither the type nor the tolerance of 7.5 is a default the list could show by
    // accident.
    snap->setLayerSnap(layer.get(), kSnapVertex | kSnapEdge, 7.5);
    frame.LayerSnap = snap;
    ComPtr<IDispatch> faced = get(f.get(), "LayerSnap").dispatchValue();
    ASSERT_TRUE(faced);
    EXPECT_EQ(get(faced.get(), "LayerCount").toInt32(), 1);
    EXPECT_EQ(get(faced.get(), "SnapType", {Variant(0)}).toInt32(), kSnapVertex | kSnapEdge);
    EXPECT_EQ(get(faced.get(), "Tolerance", {Variant(0)}).toDouble(), 7.5);
    EXPECT_EQ(get(get(faced.get(), "Layer", {Variant(0)}).dispatchValue().get(), "Name").toString(), "snapped");
    Variant r;
    EXCEPINFO info;
    for (int index : {-1, 1}) {
        EXPECT_EQ(callMember(faced.get(), "SnapType", DISPATCH_PROPERTYGET, {Variant(index)}, &r, &info), DISP_E_EXCEPTION);
        EXPECT_EQ(info.scode, E_INVALIDARG) << index;
    }
    frame.LayerSnap = nullptr;
    EXPECT_FALSE(get(f.get(), "LayerSnap").dispatchValue());
}

}  // namespace

namespace {

// Drives the real widgets with size changes, keys, a double click, a redraw and a scroll step, and
// checks which event each one causes. The sink is connected to the program's objects, since that
// is where the installed hooks fire.
TEST_F(AutomationFixture, TheViewTellsItsSizeScrollKeysAndDrawing)
{
    // As the program wires it, with the objects of this test.
    installAutomation();
    AutomationObjects& program = AutomationObjects::program();
    program.setDocumentSource([this] { return doc.get(); });
    struct Got {
        DISPID id;
        std::vector<Variant> args;
    };
    std::vector<Got> got;
    auto sink = kv::com::make<ViewSink>();
    sink->onCall = [&](DISPID id, DISPPARAMS* p) {
        // These ids come with mouse movement and painting, at times the test doesn't control. They
        // are left out so that the exact comparisons below stay stable.
        if (id == 2 || id == 3 || id == 9 || id == 17) return;  // mouse, drawing finished, painting
        Got g{id, {}};
        // IDispatch passes arguments last first. Walking the array from its end puts them back in
        // the order of the event's signature, so args[0] is the first one: the width for the size
        // event and the key for the key events.
        for (uint32_t i = p->cArgs; i-- > 0;) g.args.push_back(p->rgvarg[i]);
        got.push_back(g);
    };
    uint32_t cookie = 0;
    ASSERT_EQ(program.mapViewObject()->events().Advise(sink->identity(), &cookie), S_OK);
    auto ids = [&] {
        std::vector<DISPID> out;
        for (const Got& g : got) out.push_back(g.id);
        return out;
    };

    got.clear();
    view->resize(view->width() + 17, view->height() + 9);
    ASSERT_FALSE(got.empty());
    // Refers into got, so it has to be used up before the next clear.
    const Got& sized = got.front();
    EXPECT_EQ(sized.id, 10);
    ASSERT_EQ(sized.args.size(), 2u);
    EXPECT_EQ(sized.args[0].vt(), VT_I4);
    EXPECT_EQ(sized.args[0].toInt32(), view->width());
    EXPECT_EQ(sized.args[1].toInt32(), view->height());

    QWidget* map = view->mapControl()->widget();
    got.clear();
    QTest::keyPress(map, Qt::Key_A);
    QTest::keyRelease(map, Qt::Key_A);
    ASSERT_EQ(ids(), (std::vector<DISPID>{5, 6}));
    for (const Got& g : got) {
        ASSERT_EQ(g.args.size(), 2u);
        EXPECT_EQ(g.args[0].vt(), VT_I2);
        EXPECT_EQ(g.args[0].toInt32(), 0x41);  // the key's code
    }

    got.clear();
    QTest::mouseDClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    const std::vector<DISPID> clicked = ids();
    // Only membership is checked, because a double click brings other events with it, such as
    // those of the single clicks that it is made of.
    EXPECT_NE(std::find(clicked.begin(), clicked.end(), 4), clicked.end());

    got.clear();
    view->mapControl()->refresh();
    // The refresh may be carried out later from the event loop, so the loop is run for a moment to
    // let the drawing happen and its event arrive.
    QTest::qWait(50);
    const std::vector<DISPID> drawn = ids();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 7), drawn.end());

    // Zoomed into the data, a scroll bar step pans and tells the new position.
    view->GetActiveMap().query<ILayerGroup>()->add(kv::test::squaresLayer("field", {{0, 0, 100}}).query<IMapLayer>().get());
    view->mapControlTransformation()->setVisibleBounds(WKSEnvelope{40, 40, 50, 50});
    // Brings the bars up to date with the small extent set just above. They need something to
    // scroll, since a disabled bar would fail the check in the loop.
    view->UpdateScrollBars();
    for (bool vertical : {false, true}) {
        QScrollBar* bar = vertical ? view->verticalBar() : view->horizontalBar();
        ASSERT_TRUE(bar && bar->isEnabled()) << vertical;
        got.clear();
        view->OnScroll(vertical, 3);
        // The exact list shows that a horizontal step fires 11 alone and a vertical step 12 alone,
        // with neither telling of the other direction.
        ASSERT_EQ(ids(), (std::vector<DISPID>{vertical ? 12 : 11}));
        EXPECT_EQ(got[0].args[0].vt(), VT_I4);
    }
    program.mapViewObject()->events().Unadvise(cookie);
    program.setDocumentSource(nullptr);
}

}  // namespace

TEST_F(AutomationFixture, AClientsTrackingGraphicsAreDrawnAboveTheMap)
{
    ComPtr<IDispatch> tracking = get(objects.mapViewObject().get(), "TrackingLayer").dispatchValue();
    ASSERT_TRUE(tracking);
    EXPECT_EQ(get(tracking.get(), "ElementCount").toInt32(), 0);
    auto screen = view->GetDisplay().query<IScreenDisplay>();
    ASSERT_TRUE(screen);
    const WKSEnvelope shown = screen->transformation()->visibleBounds();
    // The rectangle below is inset by a quarter on each side. For a view 100 wide it runs from 25
    // to 75 and so covers the middle, where the pixel is taken.
    const double w = shown.maxx - shown.minx, h = shown.maxy - shown.miny;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // Redraws at once with drawNow instead of waiting for the event loop, so the pixel read next
    // belongs to the state just set up. Each call draws anew, which lets it be used both before
    // and after the elements are deleted.
    auto centrePixel = [&] {
        view->mapControl()->refresh();
        view->mapControl()->drawNow();
        const QImage picture = view->mapControl()->picture();
        return QColor(picture.pixel(picture.width() / 2, picture.height() / 2));
    };
    // A red rectangle over the middle of what the view shows (COLORREF: red is the low byte).
    ASSERT_EQ(callMember(tracking.get(), "AddRectangle", DISPATCH_METHOD,
                         {Variant(shown.minx + w / 4), Variant(shown.miny + h / 4), Variant(shown.maxx - w / 4),
                          Variant(shown.maxy - h / 4), Variant(0x0000FFu)}),
              S_OK);
    EXPECT_EQ(get(tracking.get(), "ElementCount").toInt32(), 1);
    EXPECT_EQ(centrePixel(), QColor(Qt::red));
    // The same layer whoever asks.
    ComPtr<IDispatch> again = get(objects.mapViewObject().get(), "TrackingLayer").dispatchValue();
    EXPECT_EQ(get(again.get(), "ElementCount").toInt32(), 1);
    ASSERT_EQ(callMember(tracking.get(), "DeleteAllElements", DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(get(tracking.get(), "ElementCount").toInt32(), 0);
    EXPECT_NE(centrePixel(), QColor(Qt::red));
    // A rectangle turned inside out is refused.
    EXPECT_NE(callMember(tracking.get(), "AddRectangle", DISPATCH_METHOD,
                         {Variant(1.0), Variant(1.0), Variant(0.0), Variant(2.0), Variant(0u)}),
              S_OK);
    // The refused rectangle had its left edge at 1 and its right edge at 0. The count shows that
    // it was turned down before anything was added to the layer.
    EXPECT_EQ(get(tracking.get(), "ElementCount").toInt32(), 0);
}

TEST_F(AutomationFixture, ClientsSetTheMapsCursorToolAndStopItsDrawing)
{
    IDispatch* mapView = objects.mapViewObject().get();
    auto control = view->mapControl();
    // The cursor over the map, by shape.
    ASSERT_EQ(callMember(mapView, "MouseIcon", DISPATCH_PROPERTYPUT, {Variant(int(Qt::CrossCursor))}), S_OK);
    EXPECT_EQ(control->mouseIcon().shape(), Qt::CrossCursor);
    EXPECT_EQ(get(mapView, "MouseIcon").toInt32(), int(Qt::CrossCursor));
    EXPECT_NE(callMember(mapView, "MouseIcon", DISPATCH_PROPERTYPUT, {Variant(999)}), S_OK);
    // 999 is no cursor shape. The refusal must come before anything is set, so the cross from the
    // call above is still there.
    EXPECT_EQ(control->mouseIcon().shape(), Qt::CrossCursor);

    // The current tool as an object; handed back it is current again, and
    // the program's tool identifier is none of its own.
    view->SelectBuiltInTool(kv::ids::ID_PAN);
    // Fetched while pan is current and kept while zoom takes over, so putting it back later is a
    // real change of tool made with an object the program itself handed out.
    ComPtr<IDispatch> pan = get(mapView, "CurrentTool").dispatchValue();
    ASSERT_TRUE(pan);
    view->SelectBuiltInTool(kv::ids::ID_ZOOM_IN);
    ASSERT_EQ(mapViewSettings().currentToolId, kv::ids::ID_ZOOM_IN);
    ASSERT_EQ(callMember(mapView, "CurrentTool", DISPATCH_PROPERTYPUT, {Variant(pan)}), S_OK);
    EXPECT_TRUE(kv::com::sameObject(control->currentTool(), view->builtInTool(kv::ids::ID_PAN)));
    EXPECT_EQ(mapViewSettings().currentToolId, 0);
    // An object that is no tool is refused and changes nothing.
    EXPECT_NE(callMember(mapView, "CurrentTool", DISPATCH_PROPERTYPUT, {Variant(objects.mapViewObject())}), S_OK);
    EXPECT_TRUE(kv::com::sameObject(control->currentTool(), view->builtInTool(kv::ids::ID_PAN)));
    // A current tool that will not let go: the call fails and the tool, and
    // the identifier the toolbar shows, stay as they were.
    struct Stubborn : kv::com::ComObject<ITool> {
        QCursor cursor() override { return QCursor(Qt::CrossCursor); }
        // Answering false is how a tool refuses to be replaced. The other members do as little as
        // the interface allows, since only this answer matters to the test.
        bool deactivate() override { return false; }
        void setHook(IUnknown*) override {}
        void mouseDown(int32_t, int32_t, int32_t, int32_t) override {}
        void mouseMove(int32_t, int32_t, int32_t, int32_t) override {}
        void mouseUp(int32_t, int32_t, int32_t, int32_t) override {}
        void doubleClick() override {}
        void keyDown(int32_t, int32_t) override {}
        void keyUp(int32_t, int32_t) override {}
        bool contextMenu(int32_t, int32_t) override { return false; }
    };
    auto stubborn = kv::com::make<Stubborn>();
    ASSERT_TRUE(control->setCurrentTool(stubborn.get()));
    // Set by hand to a value other than 0, because a successful change of tool through automation
    // resets it to 0, and a reset made before the failure would otherwise go unseen.
    mapViewSettings().currentToolId = kv::ids::ID_ZOOM_IN;
    EXCEPINFO info;
    EXPECT_EQ(callMember(mapView, "CurrentTool", DISPATCH_PROPERTYPUT, {Variant(pan)}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    // Tool and identifier must stay together. If the identifier were cleared although the old tool
    // remained, the toolbar would show a state that the map is not in.
    EXPECT_EQ(control->currentTool().get(), static_cast<ITool*>(stubborn.get()));
    EXPECT_EQ(mapViewSettings().currentToolId, kv::ids::ID_ZOOM_IN);

    // The drawing's cancel tracker stops the drawing; the track target's
    // tracker is an object too.
    ComPtr<IDispatch> drawing = get(mapView, "DrawCancelTracker").dispatchValue();
    ASSERT_TRUE(drawing);
    ASSERT_EQ(callMember(drawing.get(), "Cancel", DISPATCH_METHOD, {}), S_OK);
    // Checked on the control's own tracker and then through the automation object, to show that
    // both are views of one state: a client's Cancel reaches the drawing, and its Reset takes the
    // cancel back.
    EXPECT_TRUE(control->drawCancelTracker()->cancelled());
    EXPECT_TRUE(get(drawing.get(), "Cancelled").toBool());
    ASSERT_EQ(callMember(drawing.get(), "Reset", DISPATCH_METHOD, {}), S_OK);
    EXPECT_FALSE(control->drawCancelTracker()->cancelled());
    ComPtr<IDispatch> target = get(mapView, "TrackTarget").dispatchValue();
    ASSERT_TRUE(target);
    get(target.get(), "CancelTracker");
}
