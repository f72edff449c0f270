// The geodatabase's group layer as the program meets it: made by the
// library's workspace, filled with the program's layers, drawn, listened to,
// extended, written into a document and read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <pugixml.hpp>

#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IRasterAdjustments.h"
#include "engine/carto/IMapLayer.h"
#include "engine/carto/LayerBase.h"
#include "engine/carto/Map.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/display/IBackgroundDraw.h"
#include "engine/control/IExtension.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/persist/ClassText.h"
#include "engine/persist/ObjectIdentifier.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InprocServer.h"
#include "platform/com/PropertyPageIds.h"
#include "tests/engine/carto/CartoTestSupport.h"
#include "tests/filegdb/layer/GdbFixture.h"

using kv::com::ComPtr;

namespace {

constexpr CLSID kRecordingLayer = kv::com::guid("{5A0C2E61-7D39-4B8E-9F10-2C6B3A7D4E01}");
constexpr CLSID kTestExtension = kv::com::guid("{5A0C2E61-7D39-4B8E-9F10-2C6B3A7D4E02}");

// A layer of the program that notes when it draws.
class RecordingLayer : public kv::engine::LayerBase<kRecordingLayer> {
public:
    // Borrowed from the test, so the list must outlive the layer. It stays null in a layer created
    // by loading a document, which then draws without noting it.
    std::vector<std::string>* drawn = nullptr;
    void draw(int32_t, IDisplay*, ICancelTracker*) override
    {
        if (drawn) drawn->push_back(name_);
    }
    void Save(pugi::xml_node e) override { saveCommon(e); }
    void Load(pugi::xml_node e) override { loadCommon(e); }
};

constexpr CLSID kPaintingLayer = kv::com::guid("{5A0C2E61-7D39-4B8E-9F10-2C6B3A7D4E04}");

// A layer of the program that paints its frame red and hands out draw
// copies (as feature layers do), which note their drawing in the same list.
class PaintingLayer : public kv::engine::LayerBase<kPaintingLayer, IBackgroundDraw> {
public:
    // The same borrowed list as in the recording layer, shared with every draw copy.
    std::vector<std::string>* drawn = nullptr;
    void draw(int32_t phase, IDisplay* display, ICancelTracker*) override
    {
        if (drawn) drawn->push_back(name_);
        // Only the geography phase paints, and only with a painter at hand, but the name is noted
        // for each call whatever the phase. Opaque red over a white image turns green from 255 to
        // 0, which is what the tests measure.
        if ((phase & kDrawPhaseGeography) && display && display->painter())
            display->painter()->fillRect(display->transformation()->deviceFrame(), Qt::red);
    }
    // The copy is a separate object with the common layer state of this one, but it points at the
    // same list, so the list has to outlive the copies too. Going through IMapLayer picks one of
    // the interface bases for the conversion to IUnknown.
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation*) override
    {
        auto copy = kv::com::make<PaintingLayer>();
        copy->takeCommon(*this);
        copy->drawn = drawn;
        return kv::com::ComPtr<IUnknown>(static_cast<IMapLayer*>(copy.get()));
    }
    void Save(pugi::xml_node e) override { saveCommon(e); }
    void Load(pugi::xml_node e) override { loadCommon(e); }
};

constexpr CLSID kTestFilter = kv::com::guid("{5A0C2E61-7D39-4B8E-9F10-2C6B3A7D4E05}");

// A display filter that draws the picture as it is.
class TestFilter : public kv::com::ComObject<IDisplayFilter, IPersist, IPersistXML> {
public:
    // Counts how often the picture was laid down, which tells one laying at the end from one after
    // each child.
    int applied = 0;
    // Adds no opacity of its own: the picture is combined with the target under whatever state the
    // painter was given.
    void apply(QPainter* target, const QImage& picture, QPoint origin) override
    {
        ++applied;
        target->drawImage(origin, picture);
    }
    HRESULT GetClassID(CLSID* c) override
    {
        *c = kTestFilter;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    // There is nothing to restore: the class id alone is enough to get an equal filter back from a
    // document.
    void Load(pugi::xml_node) override {}
    void Save(pugi::xml_node) override {}
};

// Something only an extension answers.
struct ITestMarker : IUnknown {
    static constexpr IID iid = kv::com::guid("{5A0C2E61-7D39-4B8E-9F10-2C6B3A7D4E03}");
    using Base = IUnknown;
    // Returns a number the test chose, so that it can tell which extension answered: 7 for the one
    // added by hand, 9 for the one loaded in its place.
    virtual int32_t mark() = 0;
};

// An extension that accepts its start or not and notes the calls it gets.
class TestExtension : public kv::com::ComObject<IExtension, ITestMarker, IPersist, IPersistXML> {
public:
    // The answer given to startup. With false the container is expected to leave the extension
    // out.
    bool accepts = true;
    int32_t value = 0;
    // The calls in the order they came, so a test can compare the whole life of the extension and
    // not just its end.
    std::vector<std::string> calls;
    std::string name() override { return "test"; }
    // A missing container is noted with a different text, so a test that compares with "start"
    // also proves that the container was passed.
    bool startup(IExtensionContainer* c) override
    {
        calls.push_back(c ? "start" : "start without container");
        return accepts;
    }
    // Some extensions take another one off the layer when they stop.
    bool removesFirstWhenStopped = false;
    void shutdown(IExtensionContainer* c) override
    {
        calls.push_back("stop");
        if (removesFirstWhenStopped && c) {
            // Cleared before the removal, because removing an extension stops it in turn. Were
            // this extension itself at 0, a nested stop would otherwise remove yet another one.
            removesFirstWhenStopped = false;
            c->removeExtension(0);
        }
    }
    bool enable() override
    {
        calls.push_back("enable");
        return true;
    }
    bool disable() override
    {
        calls.push_back("disable");
        return true;
    }
    // Stays enabled whatever enable and disable were told; those two only leave a note.
    int32_t state() override { return kExtensionEnabled; }
    int32_t mark() override { return value; }
    HRESULT GetClassID(CLSID* c) override
    {
        *c = kTestExtension;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    // A missing attribute reads as 0.
    void Load(pugi::xml_node e) override { value = e.attribute("value").as_int(); }
    // Appends without looking for an existing attribute, so it expects a fresh element. Saving
    // twice into one element would leave two of the same name.
    void Save(pugi::xml_node e) override { e.append_attribute("value") = value; }
};

// An extension that can be stored and loaded but cannot name its class.
constexpr CLSID kNamelessExtension = kv::com::guid("{5A0C2E61-7D39-4B8E-9F10-2C6B3A7D4E06}");
// The registry can create it by its id like the others; only asking the object for its class
// fails. This separates an extension that cannot be made from one that cannot be matched against
// the listed ones.
class NamelessExtension : public kv::com::ComObject<IExtension, IPersist, IPersistXML> {
public:
    // Shared by all instances, since the loader makes them out of the test's reach. A test must
    // set it back to 0 before it counts.
    static inline int started = 0;
    std::string name() override { return "nameless"; }
    bool startup(IExtensionContainer*) override
    {
        ++started;
        return true;
    }
    void shutdown(IExtensionContainer*) override {}
    bool enable() override { return true; }
    bool disable() override { return true; }
    int32_t state() override { return kExtensionEnabled; }
    HRESULT GetClassID(CLSID*) override { return E_FAIL; }
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node) override {}
    void Save(pugi::xml_node) override {}
};

// Offers neither IPersist nor IPersistXML, so a group can list it but has no way to store it.
class ExtensionWithoutStore : public kv::com::ComObject<IExtension> {
public:
    std::string name() override { return "plain"; }
    bool startup(IExtensionContainer*) override { return true; }
    void shutdown(IExtensionContainer*) override {}
    bool enable() override { return true; }
    bool disable() override { return true; }
    int32_t state() override { return kExtensionEnabled; }
};

// Each test gets its own folder, geodatabase and list. Objects local to a test body are released
// before these members go, which keeps the layers' pointer to the list valid for as long as they
// live.
class GdbGroupLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is one for the process while SetUp runs for each test. The static
        // initialiser makes sure the classes are registered only once.
        static const bool registered = [] {
            auto& r = kv::com::ClassRegistry::instance();
            r.registerClass<RecordingLayer>(kRecordingLayer, "", kv::com::ClassPersistable);
            r.registerClass<PaintingLayer>(kPaintingLayer, "", kv::com::ClassPersistable);
            r.registerClass<TestFilter>(kTestFilter, "", kv::com::ClassPersistable);
            r.registerClass<TestExtension>(kTestExtension, "", kv::com::ClassPersistable);
            r.registerClass<NamelessExtension>(kNamelessExtension, "", kv::com::ClassPersistable);
            return true;
        }();
        (void)registered;
        ASSERT_TRUE(dir.isValid());
        folder = kv::test::makeSurveyGeodatabase(dir, false);
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // geodatabase.
        ASSERT_FALSE(folder.empty());
        server = kv::com::InprocServer::load(KV_FILEGDB_MODULE_PATH);
    }

    // Empty when the workspace cannot be created or the folder cannot be opened.
    ComPtr<IMapLayer> newGroup() { return kv::test::newGdbGroupLayer(*server, folder); }

    // A bare group layer of the library, as a document's reader makes it.
    ComPtr<IMapLayer> bareGroup()
    {
        void* pv = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The object is asked for as IMapLayer, so the cast from the
        // plain pointer below must name that same interface.
        EXPECT_EQ(server->createInstance(kv::engine::CLSID_GDBGroupLayer, IMapLayer::iid, &pv), S_OK);
        return ComPtr<IMapLayer>::attach(static_cast<IMapLayer*>(pv));
    }

    // Makes a layer that notes its name in the fixture's list each time it is drawn.
    ComPtr<IMapLayer> recording(const std::string& name)
    {
        auto l = kv::com::make<RecordingLayer>();
        l->setName(name);
        l->drawn = &drawn;
        return ComPtr<IMapLayer>(static_cast<IMapLayer*>(l.get()));
    }

    // Lists the names from the top down: index 0 is the topmost layer.
    static std::vector<std::string> names(ILayerGroup* g)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < g->count(); ++i) out.push_back(g->layer(i)->name());
        return out;
    }

    // Draws the group at the scale 1:denominator.
    void drawAt(IMapLayer* group, double denominator, ICancelTracker* tracker = nullptr)
    {
        auto display = kv::com::make<kv::engine::ScreenDisplay>();
        QImage image(64, 64, QImage::Format_ARGB32);
        QPainter painter(&image);
        display->transformation()->setDeviceFrame(QRect(0, 0, 64, 64));
        display->transformation()->setVisibleBounds({0, 0, 1, 1});
        // Set after the frame and the bounds so that the requested scale is the last one set
        // before drawing. A denominator of 5000 gives a ratio of 0.0002.
        display->transformation()->setScaleRatio(1.0 / denominator);
        display->startDrawing(&painter, QRect(0, 0, 64, 64));
        // One draw call for the whole group, so a child that draws leaves its name once.
        group->draw(1, display.get(), tracker);
        display->finishDrawing();
    }

    // Deletes the folder when it is destroyed. Declared first, it goes last, after the fixture has
    // let go of the library.
    QTemporaryDir dir;
    std::string folder;
    std::shared_ptr<kv::com::InprocServer> server;
    std::vector<std::string> drawn;
};

}  // namespace

TEST_F(GdbGroupLayerTest, IsNamedAfterItsFolderAndHoldsItsWorkspace)
{
    auto group = newGroup();
    ASSERT_TRUE(group);
    auto gdb = group.query<IGDBGroupLayer>();
    ASSERT_TRUE(gdb);
    EXPECT_EQ(gdb->filePath(), folder);
    EXPECT_EQ(group->name(), folder);
    // The title is the last part of the path, while the name is the whole path.
    EXPECT_EQ(group->title(), "survey.gdb");
    EXPECT_TRUE(gdb->workspace());
    EXPECT_TRUE(group.query<IGroupLayer>());
    // The same folder in other letter case keeps the workspace it has.
    auto before = gdb->workspace();
    std::string upper = folder;
    // Shifts only the ASCII letters a to z, for example 'a' from 97 to 65; other bytes of the path
    // stay as they are.
    for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    EXPECT_TRUE(gdb->setPath(upper));
    EXPECT_EQ(gdb->workspace().get(), before.get());
    // The path keeps its first spelling, since the new one names the same folder.
    EXPECT_EQ(gdb->filePath(), folder);

    // The workspace that makes a layer is the one the layer holds.
    void* pv = nullptr;
    ASSERT_EQ(server->createInstance(kv::engine::CLSID_GDBWorkspace, IGDBWorkspace::iid, &pv), S_OK);
    auto maker = ComPtr<IGDBWorkspace>::attach(static_cast<IGDBWorkspace*>(pv));
    ASSERT_TRUE(maker->open(folder));
    auto made = kv::com::query<IGDBGroupLayer>(maker->createGroupLayer().get());
    ASSERT_TRUE(made);
    // Compares object identity, because two interface pointers to one object need not be equal.
    EXPECT_TRUE(kv::com::sameObject(made->workspace().get(), maker.get()));
    EXPECT_EQ(made->filePath(), folder);
    EXPECT_EQ(kv::com::query<IMapLayer>(made.get())->title(), "survey.gdb");
}

TEST_F(GdbGroupLayerTest, AddingPutsOnTopAndInsertingGoesOnePastTheLayerGiven)
{
    auto group = newGroup();
    auto list = group.query<ILayerGroup>();
    auto legend = group.query<ILegendGroup>();
    auto a = recording("A"), b = recording("B"), c = recording("C"), d = recording("D"), e = recording("E"),
         stranger = recording("X");
    // Each add goes to index 0, so A, then B, then C reads C, B, A from the top.
    list->add(a.get());
    list->add(b.get());
    list->add(c.get());
    list->add(nullptr);  // ignored
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"C", "B", "A"}));
    // A stands at index 2, so D lands at 3, just below it.
    legend->insert(kv::com::query<ILegendItem>(d.get()).get(), kv::com::query<ILegendItem>(a.get()).get());
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"C", "B", "A", "D"}));
    // The layer given is not in the group, so there is no place to go past and E goes on top.
    legend->insert(kv::com::query<ILegendItem>(e.get()).get(), kv::com::query<ILegendItem>(stranger.get()).get());
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"E", "C", "B", "A", "D"}));
    // Three added and two inserted; the null one does not count.
    EXPECT_EQ(legend->itemCount(), 5);
}

TEST_F(GdbGroupLayerTest, ALayerListedTwiceIsRemovedTwiceWithAnEventEach)
{
    auto group = newGroup();
    auto list = group.query<ILayerGroup>();
    auto events = kv::com::make<kv::test::EventLog<_IGroupLayerEvents>>();
    auto link = kv::com::Connection::to(group.get(), _IGroupLayerEvents::iid,
                                        static_cast<_IGroupLayerEvents*>(events.get()));
    auto a = recording("A"), b = recording("B");
    list->add(a.get());
    list->add(a.get());
    list->add(b.get());
    ASSERT_EQ(names(list.get()), (std::vector<std::string>{"B", "A", "A"}));
    // A single call takes out both entries of the layer.
    list->remove(a.get());
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"B"}));
    // The ids are 1 for a layer added and 2 for one removed: three adds, then two removals from
    // the one call.
    const std::vector<DISPID> ids = {1, 1, 1, 2, 2};
    // Fatal, because the lines below index the calls by position.
    ASSERT_EQ(events->calls.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(events->calls[i].first, ids[i]) << i;
    EXPECT_TRUE(kv::com::sameObject(events->calls[3].second, a.get()));
    EXPECT_TRUE(kv::com::sameObject(events->calls[4].second, a.get()));
}

TEST_F(GdbGroupLayerTest, DrawsBottomToTopWithinInclusiveScaleLimitsAndStopsWhenCancelled)
{
    auto group = newGroup();
    auto list = group.query<ILayerGroup>();
    auto hidden = recording("hidden");
    hidden->setVisible(false);
    list->add(recording("0").get());
    list->add(recording("1").get());
    list->add(hidden.get());
    list->add(recording("2").get());
    // Now 2, hidden, 1, 0 from the top: drawn from the bottom, the hidden one left out.
    drawAt(group.get(), 5000);
    EXPECT_EQ(drawn, (std::vector<std::string>{"0", "1", "2"}));
    // The limits are scale denominators, so the maximum is the larger number. The cases below take
    // both limits themselves and the first whole number beyond each: 1000 and 50000 draw, 999 and
    // 50001 do not.
    group->setMaximumScale(50000);
    group->setMinimumScale(1000);
    struct Case {
        double denominator;
        bool draws;
    };
    for (const Case& c : {Case{1000, true}, Case{50000, true}, Case{999, false}, Case{50001, false}}) {
        drawn.clear();
        drawAt(group.get(), c.denominator);
        EXPECT_EQ(!drawn.empty(), c.draws) << c.denominator;
    }
    // A tracker that says stop after the first child leaves the others undrawn.
    drawn.clear();
    // The expected single name also shows that the group asks the tracker after a child and not
    // before the first one.
    drawAt(group.get(), 5000, kv::com::make<kv::test::CountingTracker>(0).get());
    EXPECT_EQ(drawn, (std::vector<std::string>{"0"}));
}

TEST_F(GdbGroupLayerTest, DrawsOffTheInterfaceThreadAndSeenThroughWhenTransparent)
{
    auto group = newGroup();
    auto list = group.query<ILayerGroup>();
    for (const char* name : {"0", "1"}) {
        auto l = kv::com::make<PaintingLayer>();
        l->setName(name);
        l->drawn = &drawn;
        // The list has to hold its own reference, since the local pointer ends with each turn of
        // the loop.
        list->add(static_cast<IMapLayer*>(l.get()));
    }
    // The map hands the geodatabase's drawing to a worker through a copy.
    auto map = kv::com::make<kv::engine::Map>();
    map->add(group.get());
    auto display = kv::com::make<kv::engine::ScreenDisplay>();
    display->transformation()->setDeviceFrame(QRect(0, 0, 8, 8));
    display->transformation()->setVisibleBounds({0, 0, 1, 1});
    const auto tasks = kv::engine::mapDrawTasks(static_cast<IMap*>(map.get()), display->transformation().get());
    ASSERT_FALSE(tasks.empty());
    // The tasks are only looked at, not run. One that had to stay on the interface thread would
    // fail here.
    for (const auto& t : tasks) EXPECT_TRUE(t.onWorker) << "slot " << t.steps.front().slot;

    // Transparency: the children's geography is laid down as one picture at
    // 60 % opacity, and the setting comes back with the document.
    auto transparency = group.query<ILayerTransparency>();
    ASSERT_TRUE(transparency);
    transparency->setTransparency(40);
    // White gives a known background: its green of 255 shows how much of it still comes through
    // the red.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter gets a block of its own, so it has finished with the image before the pixel
        // is read.
        QPainter painter(&image);
        display->transformation()->setScaleRatio(1.0 / 5000);
        display->startDrawing(&painter, QRect(0, 0, 8, 8));
        group->draw(kDrawPhaseGeography, display.get(), nullptr);
        display->finishDrawing();
    }
    const QColor c = image.pixelColor(4, 4);
    EXPECT_EQ(c.red(), 255);
    // Red at 60 % over white leaves a green of 255 * 0.4 = 102. Had the two children been laid
    // down one after the other, it would be 102 * 0.4, about 41, so the lower limit also proves
    // that they form one picture.
    EXPECT_GT(c.green(), 80) << "seen through, not opaque red";
    EXPECT_LT(c.green(), 140);

    pugi::xml_document doc;
    auto xml = group.query<IPersistXML>();
    xml->Save(doc.append_child("Layer"));
    auto loaded = bareGroup();
    loaded.query<IPersistXML>()->Load(doc.child("Layer"));
    EXPECT_EQ(loaded.query<ILayerTransparency>()->transparency(), 40);

    // A display filter lays the children's picture down, opaque when the group is.
    transparency->setTransparency(0);
    auto filter = kv::com::make<TestFilter>();
    group->setDisplayFilter(static_cast<IDisplayFilter*>(filter.get()));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        display->startDrawing(&painter, QRect(0, 0, 8, 8));
        group->draw(kDrawPhaseGeography, display.get(), nullptr);
        display->finishDrawing();
    }
    // Two children but one laying: without a tracker the filter gets the finished picture only.
    EXPECT_EQ(filter->applied, 1);
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));
}

TEST_F(GdbGroupLayerTest, SavedAndLoadedKeepsItsChildrenInOrderAndFiresAnEventPerChild)
{
    auto group = newGroup();
    auto list = group.query<ILayerGroup>();
    list->add(recording("lower").get());
    list->add(recording("upper").get());
    group->setTitle("Survey");
    group->setMaximumScale(250000);
    group->setVisible(false);
    pugi::xml_document doc;
    // This node stays part of the document, so the later change to it is seen by the next load.
    pugi::xml_node stored = doc.append_child("Layer");
    group.query<IPersistXML>()->Save(stored);
    EXPECT_STREQ(stored.attribute("version").value(), "2.0.0.0");
    EXPECT_EQ(std::string(stored.child("FilePath").text().as_string()), folder);

    auto loaded = bareGroup();
    auto events = kv::com::make<kv::test::EventLog<_IGroupLayerEvents>>();
    // Connected before loading, as the events to be counted are fired during the load.
    auto link = kv::com::Connection::to(loaded.get(), _IGroupLayerEvents::iid,
                                        static_cast<_IGroupLayerEvents*>(events.get()));
    loaded.query<IPersistXML>()->Load(stored);
    // Adding puts a layer on top, so a reader that merely added the children in the order listed
    // here would turn them round. The names must come back as they stood.
    EXPECT_EQ(names(loaded.query<ILayerGroup>().get()), (std::vector<std::string>{"upper", "lower"}));
    ASSERT_EQ(events->calls.size(), 2u);
    EXPECT_EQ(events->calls[0].first, 1);
    EXPECT_EQ(events->calls[1].first, 1);
    EXPECT_EQ(loaded->title(), "Survey");
    EXPECT_FALSE(loaded->visible());
    EXPECT_EQ(loaded->maximumScale(), 250000);
    // The bare layer had no folder; its workspace comes from the path stored in the document.
    EXPECT_TRUE(loaded.query<IGDBGroupLayer>()->workspace());
    EXPECT_EQ(loaded.query<IObjectIdentifier>()->GetIdentifier(), group.query<IObjectIdentifier>()->GetIdentifier());

    // A document without "Visible" keeps the layer shown.
    stored.remove_child("Visible");
    // A fresh layer, because the one loaded before is already hidden and could not show what the
    // default is.
    auto again = bareGroup();
    again.query<IPersistXML>()->Load(stored);
    EXPECT_TRUE(again->visible());

    // A display filter comes back; another object stored in its place does not.
    group->setDisplayFilter(static_cast<IDisplayFilter*>(kv::com::make<TestFilter>().get()));
    pugi::xml_document filtered;
    group.query<IPersistXML>()->Save(filtered.append_child("Layer"));
    auto withFilter = bareGroup();
    withFilter.query<IPersistXML>()->Load(filtered.child("Layer"));
    EXPECT_TRUE(kv::com::query<IDisplayFilter>(withFilter->displayFilter().get()));
    // A layer is accepted as the filter and stored like one, which gives a document whose filter
    // element holds an object of the wrong kind.
    group->setDisplayFilter(recording("not a filter").get());
    pugi::xml_document wrong;
    group.query<IPersistXML>()->Save(wrong.append_child("Layer"));
    // Makes sure that something was stored. With an empty element the last check would hold
    // without testing anything.
    ASSERT_TRUE(wrong.child("Layer").child("DisplayFilter").first_child());
    auto withoutFilter = bareGroup();
    withoutFilter.query<IPersistXML>()->Load(wrong.child("Layer"));
    EXPECT_FALSE(withoutFilter->displayFilter());
}

TEST_F(GdbGroupLayerTest, ExtensionsThatDeclineAreNotListedAndOthersAnswerForTheLayer)
{
    auto group = newGroup();
    auto container = group.query<IExtensionContainer>();
    ASSERT_TRUE(container);
    auto declining = kv::com::make<TestExtension>();
    declining->accepts = false;
    container->addExtension(static_cast<IExtension*>(declining.get()));
    EXPECT_EQ(container->extensionCount(), 0);
    // It was asked to start and nothing more: an extension that declines is not stopped either.
    EXPECT_EQ(declining->calls, std::vector<std::string>{"start"});  // never enabled
    EXPECT_FALSE(group.query<ITestMarker>());

    auto marker = kv::com::make<TestExtension>();
    marker->value = 7;
    container->addExtension(static_cast<IExtension*>(marker.get()));
    container->addExtension(static_cast<IExtension*>(kv::com::make<ExtensionWithoutStore>().get()));
    ASSERT_EQ(container->extensionCount(), 2);
    auto answered = group.query<ITestMarker>();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->mark(), 7);
    answered = nullptr;

    // Stored: only the one that can be; loading one of a listed class replaces it.
    pugi::xml_document doc;
    pugi::xml_node stored = doc.append_child("Layer");
    group.query<IPersistXML>()->Save(stored);
    EXPECT_EQ(std::distance(stored.child("Extensions").children("Extension").begin(),
                            stored.child("Extensions").children("Extension").end()),
              1);
    // Differs from the 7 of the extension still listed, so the answer after loading shows which of
    // the two is there.
    stored.child("Extensions").child("Extension").attribute("value") = 9;
    // Only the extensions are read from this element: no children, no folder.
    pugi::xml_document onlyExtensions;
    onlyExtensions.append_child("Layer").append_copy(stored.child("Extensions"));
    group.query<IPersistXML>()->Load(onlyExtensions.child("Layer"));
    // The loaded one took the place of the one of its class, and the one that cannot be stored was
    // left alone.
    EXPECT_EQ(container->extensionCount(), 2);
    // The replaced extension is disabled before it is stopped.
    EXPECT_EQ(marker->calls, (std::vector<std::string>{"start", "enable", "disable", "stop"}));
    EXPECT_EQ(group.query<ITestMarker>()->mark(), 9);

    // Removed, it no longer answers for the layer.
    for (int32_t i = container->extensionCount() - 1; i >= 0; --i)
        if (kv::com::query<ITestMarker>(container->extension(i).get())) container->removeExtension(i);
    EXPECT_FALSE(group.query<ITestMarker>());
    EXPECT_EQ(container->extensionCount(), 1);
}

TEST_F(GdbGroupLayerTest, AnExtensionThatChangesTheListWhileItStopsIsStillReplacedOrRemoved)
{
    auto group = newGroup();
    auto container = group.query<IExtensionContainer>();
    auto first = kv::com::make<TestExtension>(), second = kv::com::make<TestExtension>(),
         next = kv::com::make<TestExtension>();
    container->addExtension(static_cast<IExtension*>(first.get()));
    container->addExtension(static_cast<IExtension*>(second.get()));
    // Stopping the second takes the first away: the second is now at 0 and
    // its place goes to the new one.
    second->removesFirstWhenStopped = true;
    // The index is 1 when the call is made but out of date once the second has stopped: the list
    // then holds only the second, at 0. The place has to be found again after the stop.
    container->replaceExtension(1, static_cast<IExtension*>(next.get()));
    ASSERT_EQ(container->extensionCount(), 1);
    EXPECT_TRUE(kv::com::sameObject(container->extension(0).get(), static_cast<IExtension*>(next.get())));
    EXPECT_EQ(first->calls.back(), "stop");

    // The same when it is removed.
    auto last = kv::com::make<TestExtension>();
    container->addExtension(static_cast<IExtension*>(last.get()));
    last->removesFirstWhenStopped = true;
    // The list is the new one at 0 and the last at 1. Stopping the last removes the one at 0, so
    // the last moves there and must still be taken out, which leaves none.
    container->removeExtension(1);
    EXPECT_EQ(container->extensionCount(), 0);
}

TEST_F(GdbGroupLayerTest, LoadedExtensionsWithoutAClassAreSkippedAndOnesOfAListedClassReplaceIt)
{
    auto group = newGroup();
    auto container = group.query<IExtensionContainer>();
    auto listed = kv::com::make<TestExtension>();
    container->addExtension(static_cast<IExtension*>(listed.get()));
    ASSERT_EQ(container->extensionCount(), 1);

    // Two that cannot name their class are skipped, not added; so is an
    // object that is no extension at all, and the layer still loads.
    pugi::xml_document doc;
    pugi::xml_node list = doc.append_child("Layer").append_child("Extensions");
    const std::string nameless = kv::com::toString(kNamelessExtension);
    list.append_child("Extension").append_attribute("clsid") = nameless.c_str();
    pugi::xml_node foreign = list.append_child("Extension");
    // The text is a temporary that ends with this statement; pugixml copies it into the attribute.
    foreign.append_attribute("clsid") = kv::com::toString(kRecordingLayer).c_str();
    foreign.append_attribute("name") = "not an extension";
    list.append_child("Extension").append_attribute("clsid") = nameless.c_str();
    NamelessExtension::started = 0;
    group.query<IPersistXML>()->Load(doc.child("Layer"));
    // They were passed over before being started, not started and then dropped.
    EXPECT_EQ(NamelessExtension::started, 0);
    ASSERT_EQ(container->extensionCount(), 1);
    EXPECT_TRUE(kv::com::sameObject(container->extension(0).get(), static_cast<IExtension*>(listed.get())));

    // One of the listed class replaces it: the listed one is stopped first.
    pugi::xml_node again = list.append_child("Extension");
    again.append_attribute("clsid") = kv::com::toString(kTestExtension).c_str();
    again.append_attribute("value") = 3;
    // The document still holds the three elements skipped before, so this load passes them again
    // before it reaches the new one.
    group.query<IPersistXML>()->Load(doc.child("Layer"));
    EXPECT_EQ(container->extensionCount(), 1);
    EXPECT_EQ(listed->calls, (std::vector<std::string>{"start", "enable", "disable", "stop"}));
    EXPECT_EQ(kv::com::query<ITestMarker>(container->extension(0).get())->mark(), 3);
}

TEST_F(GdbGroupLayerTest, NamesTheProgramsLayerPagesAndItsDomainsPage)
{
    // The group itself is a temporary here; the interface pointer holds its own reference and
    // keeps the object alive.
    auto pages = newGroup().query<ISpecifyPropertyPages>();
    ASSERT_TRUE(pages);
    // The order counts as well: the program's three pages come first and the geodatabase's own
    // page last.
    EXPECT_EQ(pages->pageIds(),
              (std::vector<std::string>{"{F91D03D1-9115-4BDE-BA0D-CDE9CAEA154E}", "{F79F5363-3C1D-4D70-BF1F-B96AA26E2799}",
                                        "{F37D4DE8-D22B-49E3-B318-C409AD261520}", kv::engine::kGdbLayerPropPageId}));
}

TEST_F(GdbGroupLayerTest, WithADisplayFilterAndATrackerTheDrawingIsLaidAfterEachChildWithoutLayingItTwice)
{
    auto group = newGroup();
    auto list = group.query<ILayerGroup>();
    for (const char* name : {"0", "1", "2"}) {
        auto l = kv::com::make<PaintingLayer>();
        l->setName(name);
        l->drawn = &drawn;
        list->add(static_cast<IMapLayer*>(l.get()));
    }
    group.query<ILayerTransparency>()->setTransparency(40);
    auto filter = kv::com::make<TestFilter>();
    group->setDisplayFilter(static_cast<IDisplayFilter*>(filter.get()));
    auto display = kv::com::make<kv::engine::ScreenDisplay>();
    display->transformation()->setDeviceFrame(QRect(0, 0, 8, 8));
    display->transformation()->setVisibleBounds({0, 0, 1, 1});
    display->transformation()->setScaleRatio(1.0 / 5000);
    // Each run starts from a new white image, so the two colours can be compared and nothing of
    // the first drawing is left under the second.
    const auto drawWith = [&](ICancelTracker* tracker) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        display->startDrawing(&painter, QRect(0, 0, 8, 8));
        group->draw(kDrawPhaseGeography, display.get(), tracker);
        display->finishDrawing();
        // Ends the painting before the pixel is read, as the painter would otherwise live until
        // the lambda returns.
        painter.end();
        return image.pixelColor(4, 4);
    };
    // Without a tracker the picture is laid once, at the end.
    const QColor once = drawWith(nullptr);
    EXPECT_EQ(filter->applied, 1);
    // With one, after each of the three children and at the end, each time
    // over what lay there before: the result is the same see-through red.
    filter->applied = 0;
    const QColor shown = drawWith(kv::com::make<kv::test::CountingTracker>(10).get());
    // Three children and the end make 3 + 1 = 4, which also shows that this tracker did not stop
    // the drawing.
    EXPECT_EQ(filter->applied, 4);
    EXPECT_EQ(shown, once);
    // Laid once, green is about 102. Laid four times over itself it would fall to 255 * 0.4 * 0.4
    // * 0.4 * 0.4, about 7, so what lay there before has to be put back before each laying.
    EXPECT_GT(shown.green(), 80) << "laid once, not over itself";
}
