#include "tests/editing/EditSessionFixture.h"

#include <chrono>
#include <optional>

#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "panes/CKvMapContent.h"
#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/ITableSource.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/ILayerTableWindows.h"
#include "panes/InstallPanes.h"
#include "engine/saving/FileSetSwap.h"
#include "platform/files/AtomicFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/UnprivilegedAccess.h"

using kv::com::ComPtr;
using namespace kv::ids;
using kv::framework::IDCANCEL;
using kv::framework::IDNO;
using kv::framework::IDYES;

namespace {

TEST_F(EditSessionTest, StartAndStopFromTheEditorMenuRecordOneStepPerOperation)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    std::vector<std::string> captions;
    // An open table window of a layer, as the map pane keeps it.
    QWidget tableWindow;
    CWorkSpaceBar* contents = kv::panes::MapContentsPane();
    ASSERT_TRUE(contents);
    contents->AddTableWindow(&tableWindow);
    // The window is no table of the tables module: what the pane asks of
    // the windows is recorded in the module's place, which comes back
    // afterwards for the tests after this one.
    struct RecordedWindows : ILayerTableWindows {
        std::vector<std::string>& seen;
        explicit RecordedWindows(std::vector<std::string>& s) : seen(s) {}
        bool offered() override { return true; }
        QWidget* open(IUnknown*, int32_t, QWidget*) override { return nullptr; }
        ComPtr<IUnknown> layerOf(QWidget*) override { return nullptr; }
        void reload(QWidget*, int mode) override { seen.push_back("reload " + std::to_string(mode)); }
        void updateCaption(QWidget*, bool editing) override { seen.push_back(editing ? "editing" : "plain"); }
        void saveColumnLayout(QWidget*) override {}
    } recorded(captions);
    const kv::framework::ScopedInterface<ILayerTableWindows> recording(layerTableWindowsSlot(), recorded);

    EXPECT_TRUE(enabled(ID_EDITOR_START_EDITING));
    EXPECT_FALSE(enabled(ID_EDITOR_STOP_EDITING));
    EXPECT_FALSE(enabled(ID_EDITOR_SAVE_EDITS));
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(frame()->IsEditing);
    ASSERT_TRUE(frame()->UndoRedo);
    EXPECT_TRUE(checked(ID_EDITOR_START_EDITING));
    EXPECT_TRUE(enabled(ID_EDITOR_STOP_EDITING));
    EXPECT_TRUE(enabled(ID_EDITOR_SAVE_EDITS));
    EXPECT_EQ(a.query<IEditSession>()->editState(), 1);
    EXPECT_EQ(b.query<IEditSession>()->editState(), 1);
    EXPECT_TRUE(frameEditing().isLayerBeingEdited(map.get(), a.get()));
    // The edit target, the top layer the Edit Target box lists, goes with the event.
    EXPECT_EQ(events, (std::vector<std::string>{"StartEdit", "StartEdit2(map)", "CurrentEditLayer(map,layer)"}));
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), b.get()));
    EXPECT_EQ(captions, (std::vector<std::string>{"reload 1", "editing"}));
    EXPECT_TRUE(messages.empty());

    // Starting again changes nothing.
    CEditUndoRedo* record = frame()->UndoRedo.get();
    events.clear();
    run(ID_EDITOR_START_EDITING);
    EXPECT_EQ(frame()->UndoRedo.get(), record);
    EXPECT_TRUE(events.empty());

    // One operation renaming two features: one edited-layer event, one step.
    int edited = 0;
    auto counter = kv::com::make<EventSink<_IFeatureEditTaskEvents>>([&](DISPID id, DISPPARAMS*) { edited += id == kDispIdLayerEdited; });
    ASSERT_TRUE(counter->advise(a.get()));
    const int32_t first = firstOid(a);
    rename(a, {first, first + 1}, "Renamed", true);
    EXPECT_EQ(edited, 1);
    ASSERT_EQ(record->stepCount(), 1);
    EXPECT_EQ(record->steps()[0].count, 1);
    EXPECT_TRUE(kv::com::sameObject(record->operationAt(0), a.get()));
    // Two changes outside an operation are two operations, two steps.
    rename(b, {firstOid(b)}, "One", false);
    rename(b, {firstOid(b)}, "Two", false);
    EXPECT_EQ(record->stepCount(), 3);
    // A command's group makes one step of operations on two layers.
    {
        EditUndoGroup group;
        EXPECT_TRUE(group.opened());
        rename(a, {first}, "Grouped", true);
        rename(b, {firstOid(b)}, "Grouped", true);
    }
    ASSERT_EQ(record->stepCount(), 4);
    EXPECT_EQ(record->steps()[3].count, 2);
    // Undo and redo go through the layers and record nothing new.
    record->Undo();
    EXPECT_EQ(name(a, first), "Renamed");
    EXPECT_EQ(name(b, firstOid(b)), "Two");
    record->Undo();
    record->Undo();
    EXPECT_EQ(name(b, firstOid(b)), "Ashe");
    record->Redo();
    EXPECT_EQ(name(b, firstOid(b)), "One");
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(record->stepCount(), 4);
    EXPECT_EQ(record->position(), 2);
    counter->unadvise();

    // Stop, answering No for both: the edits are dropped, nothing reached
    // the files, the record is empty and the session has ended.
    answers = {{"alpha", IDNO}, {"beta", IDNO}};
    events.clear();
    captions.clear();
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_FALSE(frame()->IsEditing);
    EXPECT_EQ(record->stepCount(), 0);
    EXPECT_EQ(a.query<IEditSession>()->editState(), 0);
    EXPECT_EQ(name(a, first), "Ashe");
    EXPECT_EQ(storedName(a, first), "Ashe");
    EXPECT_EQ(name(b, firstOid(b)), "Ashe");
    EXPECT_EQ(storedName(b, firstOid(b)), "Ashe");
    EXPECT_EQ(events, (std::vector<std::string>{"EndEdit", "EndEdit2(map)", "CurrentEditLayer(map,none)"}));
    EXPECT_EQ(captions, (std::vector<std::string>{"reload 1", "plain"}));
    EXPECT_FALSE(enabled(ID_EDITOR_STOP_EDITING));
}

TEST_F(EditSessionTest, TheSavePromptSavesOrDropsAsAnsweredAndCancelChangesNothing)
{
    struct Case {
        int alpha, beta;
        const char* storedAlpha;
        const char* storedBeta;
        bool ended;
    } cases[] = {
        {IDYES, IDYES, "A", "B", true},
        {IDNO, IDNO, "Ashe", "Ashe", true},
        {IDYES, IDNO, "A", "Ashe", true},
        // Cancel after an answered layer: neither saved nor dropped.
        {IDNO, IDCANCEL, "Ashe", "Ashe", false},
        {IDYES, IDCANCEL, "Ashe", "Ashe", false},
    };
    for (const Case& c : cases) {
        auto a = addCopy("nc.gpkg", "alpha");
        auto b = addCopy("nc.gpkg", "beta");
        run(ID_EDITOR_START_EDITING);
        const int32_t first = firstOid(a);
        rename(a, {first}, "A", true);
        rename(b, {first}, "B", true);
        answers = {{"alpha", c.alpha}, {"beta", c.beta}};
        events.clear();
        messages.clear();
        const int result = session()->StopEditing();
        const std::string label = std::to_string(c.alpha) + "/" + std::to_string(c.beta);
        EXPECT_EQ(result, c.ended ? 1 : 0) << label;
        EXPECT_EQ(frame()->IsEditing, !c.ended) << label;
        EXPECT_EQ(storedName(a, first), c.storedAlpha) << label;
        EXPECT_EQ(storedName(b, first), c.storedBeta) << label;
        // Both layers were asked, alpha before beta or beta before alpha.
        EXPECT_GE(messages.size(), c.ended ? 2u : 1u) << label;
        if (c.ended) {
            EXPECT_EQ(events.size(), 3u) << label;
        } else {
            // The session goes on with every edit still pending, and no
            // client hears of an end.
            EXPECT_TRUE(events.empty()) << label;
            EXPECT_EQ(op(a)->pendingEdits(), 1) << label;
            EXPECT_EQ(op(b)->pendingEdits(), 1) << label;
            EXPECT_EQ(name(a, first), "A") << label;
            answers = {{"alpha", IDNO}, {"beta", IDNO}};
            EXPECT_EQ(session()->StopEditing(), 1) << label;
        }
        map.query<ILayerGroup>()->remove(a.get());
        map.query<ILayerGroup>()->remove(b.get());
        added.clear();
    }
}

TEST_F(EditSessionTest, AFailedSaveKeepsTheSessionAndItsEdits)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.gpkg", "beta");
    refuseUpdates(a, true);
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    rename(b, {first}, "B", true);

    // Stop, saving both: alpha cannot be written. It is named, and the
    // session goes on with every edit, beta's included.
    answers = {{"alpha", IDYES}, {"beta", IDNO}};
    events.clear();
    messages.clear();
    EXPECT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_TRUE(events.empty());
    // Named with what its data said, not as a read-only layer.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Cannot save editing changes.\n\nalpha: ", 0), 0u) << messages.back();
    EXPECT_NE(messages.back().find("refused"), std::string::npos) << messages.back();
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    EXPECT_EQ(op(b)->pendingEdits(), 1);
    EXPECT_EQ(storedName(a, first), "Ashe");
    EXPECT_EQ(a.query<IEditSession>()->editState(), 1);
    EXPECT_EQ(b.query<IEditSession>()->editState(), 1);

    // Save Edits names it too and keeps the undo record for its edits.
    messages.clear();
    run(ID_EDITOR_SAVE_EDITS);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().rfind("Cannot save editing changes.\n\nalpha: ", 0), 0u) << messages.front();
    EXPECT_NE(messages.front().find("refused"), std::string::npos) << messages.front();
    EXPECT_EQ(storedName(b, first), "B");
    EXPECT_EQ(frame()->UndoRedo->stepCount(), 2);

    // Once it can be written, stopping saves and ends the session.
    refuseUpdates(a, false);
    answers = {{"alpha", IDYES}};
    EXPECT_EQ(session()->StopEditing(), 1);
    EXPECT_FALSE(frame()->IsEditing);
    EXPECT_EQ(storedName(a, first), "A");
}

TEST_F(EditSessionTest, SaveEditsSaysWhyAShapefileCouldNotBeSaved)
{
    struct Case {
        const char* name;
        int error;
        bool readOnlyFolder;  // else the disk fills up
    } cases[] = {{"the disk fills up", ENOSPC, false}, {"the folder cannot be written", EACCES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = addCopy("nc.shp", "beta");
        const QString folder = QFileInfo(QString::fromStdString(paths[b.get()])).absolutePath();
        run(ID_EDITOR_START_EDITING);
        const int32_t first = firstOid(b);
        rename(b, {first}, "B", true);
        messages.clear();
        {
            std::optional<kv::files::ScopedWriteFault> full;
            std::optional<kv::test::UnprivilegedAccess> access;
            if (c.readOnlyFolder) {
                access.emplace(folder.toStdString());
                if (!access->active()) GTEST_SKIP() << access->skipReason();
                // The user's own data, in a folder the user may not write.
                access->ownAsUser(folder.toStdString());
                access->makeReadOnly(folder.toStdString());
            } else {
                full.emplace(kv::files::ScopedWriteFault::At::Write, 4096, ENOSPC);
            }
            run(ID_EDITOR_SAVE_EDITS);
        }
        // One message: the layer, the file and the system's reason.
        ASSERT_EQ(messages.size(), 1u);
        const std::string& text = messages.front();
        EXPECT_EQ(text.rfind("Cannot save editing changes.\n\nbeta: ", 0), 0u) << text;
        EXPECT_NE(text.find(folder.toStdString()), std::string::npos) << text;
        EXPECT_NE(text.find(qt_error_string(c.error).toStdString()), std::string::npos) << text;
        EXPECT_EQ(storedName(b, first), "Ashe");
        EXPECT_EQ(op(b)->pendingEdits(), 1);
        // Once it can be written, the same command saves the edits.
        messages.clear();
        run(ID_EDITOR_SAVE_EDITS);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(storedName(b, first), "B");
        answers = {{"beta", IDNO}};
        EXPECT_EQ(session()->StopEditing(), 1);
        map.query<ILayerGroup>()->remove(b.get());
        added.clear();
    }
}

TEST_F(EditSessionTest, SaveEditsOntoAReallyFullDiskSaysSo)
{
    kv::test::SmallDisk disk(512);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    auto b = addCopy("nc.shp", "beta", disk.path());
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(b);
    rename(b, {first}, "B", true);
    ASSERT_TRUE(disk.fill());
    // Room for part of the copies only.
    QFile(QString::fromStdString(disk.path() + "/filler")).resize(QFileInfo(QString::fromStdString(disk.path() + "/filler")).size() - 24 * 1024);
    messages.clear();
    run(ID_EDITOR_SAVE_EDITS);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().rfind("Cannot save editing changes.\n\nbeta: ", 0), 0u) << messages.front();
    EXPECT_NE(messages.front().find(qt_error_string(ENOSPC).toStdString()), std::string::npos) << messages.front();
    EXPECT_EQ(storedName(b, first), "Ashe");
    EXPECT_EQ(op(b)->pendingEdits(), 1);
}

TEST_F(EditSessionTest, ALayerWhoseFilesBecameReadOnlyIsNamedAsReadOnly)
{
    auto b = addCopy("nc.shp", "beta");
    const std::string dbf = QFileInfo(QString::fromStdString(paths[b.get()])).absolutePath().toStdString() + "/beta.dbf";
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(b);
    rename(b, {first}, "B", true);
    messages.clear();
    {
        const std::string folder = QFileInfo(QString::fromStdString(dbf)).absolutePath().toStdString();
        kv::test::UnprivilegedAccess access(folder);
        if (!access.active()) GTEST_SKIP() << access.skipReason();
        // The user's own data, its attribute table made read-only.
        access.ownAsUser(folder);
        access.makeReadOnly(dbf);
        run(ID_EDITOR_SAVE_EDITS);
    }
    // Named as read-only, with the file that refused and the system's reason.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().rfind("Read-only layer(s) found: beta Cannot save editing changes.\n\nbeta: ", 0), 0u)
        << messages.front();
    EXPECT_NE(messages.front().find(dbf), std::string::npos) << messages.front();
    EXPECT_NE(messages.front().find(qt_error_string(EACCES).toStdString()), std::string::npos) << messages.front();
    EXPECT_EQ(storedName(b, first), "Ashe");
    EXPECT_EQ(op(b)->pendingEdits(), 1);
}

TEST_F(EditSessionTest, AddingDataWhoseSaveWasCutShortFinishesItAndSaysSo)
{
    auto b = addCopy("nc.shp", "beta");
    const std::string path = paths[b.get()];
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(b);
    rename(b, {first}, "B", true);
    {
        // The program stops as if killed once the save is decided.
        kv::engine::ScopedSwapHook hook([](kv::engine::SwapStep step, int) {
            return step == kv::engine::SwapStep::Committed ? kv::engine::ScopedSwapHook::kStopLikeAKill : 0;
        });
        run(ID_EDITOR_SAVE_EDITS);
    }
    messages.clear();
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason)) << reason.toStdString();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().find(path + ": a save that was cut short has been finished"), std::string::npos)
        << messages.front();
    EXPECT_EQ(storedName(b, first), "B");
}

TEST_F(EditSessionTest, SaveEditsWritesHiddenLayersTooAndEmptiesTheRecord)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    run(ID_EDITOR_START_EDITING);
    b->setVisible(false);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    rename(b, {firstOid(b)}, "B", true);
    ASSERT_EQ(frame()->UndoRedo->stepCount(), 2);
    events.clear();
    run(ID_EDITOR_SAVE_EDITS);
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(storedName(a, first), "A");
    EXPECT_EQ(storedName(b, firstOid(b)), "B");
    EXPECT_EQ(op(b)->pendingEdits(), 0);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), 0);
    // Nothing is left to ask about.
    messages.clear();
    EXPECT_EQ(session()->StopEditing(), 1);
    EXPECT_TRUE(messages.empty());
}

// Data whose format cannot be changed in place (delimited text, which
// nothing writes; TopoJSON, which GDAL reads only) is read-only from the
// start: named when the session starts, left out of it (no edit target, no
// editable table), so that no edit is made that Save Edits could not write.
TEST_F(EditSessionTest, ReadOnlyLayersAreNamedAndLeftOut)
{
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"points.txt", "x,y,NAME\n1,2,a\n"},
        {"topo.topojson",
         R"({"type":"Topology","objects":{"topo":{"type":"GeometryCollection","geometries":[)"
         R"({"type":"Point","coordinates":[1,2],"properties":{"NAME":"a"}}]}},"arcs":[]})"},
    };
    auto a = addCopy("nc.gpkg", "alpha");
    std::vector<Layer> readOnly;
    for (const Case& c : cases) {
        const std::string path = kv::test::scratchDir() + "/" + c.file;
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        readOnly.push_back(addFile(path, QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString()));
        ASSERT_TRUE(readOnly.back()) << c.file;
    }
    run(ID_EDITOR_START_EDITING);
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_EQ(a.query<IEditSession>()->editState(), 1);
    ASSERT_FALSE(messages.empty());
    const std::string& told = messages.front();
    EXPECT_EQ(told.rfind("Read-only layer(s) found: ", 0), 0u) << told;
    EXPECT_EQ(told.find("alpha"), std::string::npos) << told;
    for (size_t i = 0; i < readOnly.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        const Layer& l = readOnly[i];
        EXPECT_NE(told.find(l->name()), std::string::npos) << told;
        EXPECT_NE(l.query<IEditSession>()->editState(), 1);
        EXPECT_FALSE(l.query<IFeatureLayer>()->featureClass().query<IEditableDataset>());
        EXPECT_FALSE(CLayToolbarComboBoxButton::IsTargetCandidate(l.get())) << "offered as the edit target";
    }
}

TEST_F(EditSessionTest, WithoutEditableDataNoSessionStarts)
{
    EXPECT_FALSE(enabled(ID_EDITOR_START_EDITING));
    session()->OnStartEditing();
    EXPECT_FALSE(frame()->IsEditing);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(session()->StopEditing(), 1);
}

TEST_F(EditSessionTest, DeletingSelectedFeaturesIsOneUndoStep)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto fc = a.query<IFeatureLayer>()->featureClass();
    const int32_t n = fc->featureCount(nullptr);
    a.query<IFeatureSelection>()->select(nullptr, kSelectReplace);
    // Not editing: nothing is deleted.
    EXPECT_FALSE(frameEditing().deleteFeaturesWithUndo(map.get(), a.get()));
    EXPECT_EQ(fc->featureCount(nullptr), n);

    run(ID_EDITOR_START_EDITING);
    a.query<IFeatureSelection>()->clear();
    // Nothing selected: nothing deleted (not every feature).
    EXPECT_FALSE(frameEditing().deleteFeaturesWithUndo(map.get(), a.get()));
    EXPECT_EQ(fc->featureCount(nullptr), n);
    auto selection = a.query<IFeatureSelection>();
    selection->select(nullptr, kSelectInvert);
    ASSERT_EQ(selection->count(), n);
    EXPECT_TRUE(frameEditing().deleteFeaturesWithUndo(map.get(), a.get()));
    EXPECT_EQ(fc->featureCount(nullptr), 0);
    EXPECT_EQ(selection->count(), 0);
    ASSERT_EQ(frame()->UndoRedo->stepCount(), 1);
    frame()->UndoRedo->Undo();
    EXPECT_EQ(fc->featureCount(nullptr), n);
}

TEST_F(EditSessionTest, ClosingTheDocumentAsksAndCancelKeepsTheEdits)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    answers = {{"alpha", IDCANCEL}};
    EXPECT_FALSE(program.doc->SaveModified());
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    EXPECT_TRUE(frame()->IsEditing);
    // Before the document is saved the session is stopped: Cancel keeps it.
    EXPECT_FALSE(program.doc->OnSaveDocument(QString::fromStdString(kv::test::scratchDir()) + "/kept.kvd"));
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    // Yes: the edits are written and the session ends before the document goes.
    answers = {{"alpha", IDYES}};
    events.clear();
    EXPECT_TRUE(frameEditing().saveEditsPrompt(true));
    EXPECT_EQ(storedName(a, first), "A");
    EXPECT_FALSE(frame()->IsEditing);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"EndEdit", "EndEdit2(map)", "CurrentEditLayer(map,none)"}));
}

TEST_F(EditSessionTest, RemovingAMapFrameInASessionAsksAboutItsEditsFirst)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    auto other = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(program.view->AddMapFrame(other.get(), true), 1);
    // Cancel keeps the frame, its session and its edits.
    answers = {{"alpha", IDCANCEL}};
    EXPECT_EQ(program.view->RemoveMapFrame(map.get()), -3);
    EXPECT_GE(program.view->FindMapFrameIndex(map.get()), 0);
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    EXPECT_EQ(name(a, first), "A");
    // Yes: the edits are written before the frame goes.
    answers = {{"alpha", IDYES}};
    EXPECT_GE(program.view->RemoveMapFrame(map.get()), 0);
    EXPECT_LT(program.view->FindMapFrameIndex(map.get()), 0);
    EXPECT_EQ(storedName(a, first), "A");
    added.clear();
}

TEST_F(EditSessionTest, RemovingAGroupLayerAsksAboutTheEditsOfTheLayersInside)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    auto members = group.query<ILayerGroup>();
    map.query<ILayerGroup>()->remove(a.get());
    members->add(a.get());
    map.query<ILayerGroup>()->add(group.get());
    answers = {{"alpha", IDCANCEL}};
    EXPECT_EQ(program.view->SaveEditsPrompt(map.get(), group.get(), 1, 1, 0), 0);
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    answers = {{"alpha", IDYES}};
    EXPECT_EQ(program.view->SaveEditsPrompt(map.get(), group.get(), 1, 1, 0), 1);
    EXPECT_EQ(storedName(a, first), "A");
    EXPECT_EQ(op(a)->pendingEdits(), 0);
}

TEST_F(EditSessionTest, ClosingEndsTheFramesThatSavedWhenAnotherFrameCouldNot)
{
    auto a = addCopy("nc.gpkg", "alpha");
    refuseUpdates(a, true);
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    auto firstMap = map;
    map = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(program.view->AddMapFrame(map.get(), true), 1);
    program.view->ActivateMapFrame(map.get(), true);
    auto b = addCopy("nc.gpkg", "beta");
    run(ID_EDITOR_START_EDITING);
    rename(b, {first}, "B", true);
    CMapFrameData* second = frame();
    ASSERT_TRUE(second->IsEditing);

    // alpha cannot be written: the document stays, alpha's frame goes on
    // with its edit; beta's frame saved and its session ended.
    answers = {{"alpha", IDYES}, {"beta", IDYES}};
    EXPECT_FALSE(frameEditing().saveEditsPrompt(true));
    EXPECT_EQ(storedName(b, first), "B");
    EXPECT_FALSE(second->IsEditing);
    EXPECT_FALSE(enabled(ID_EDITOR_STOP_EDITING));
    CMapFrameData* alphaFrame = program.view->GetMapFrame(program.view->FindMapFrameIndex(firstMap.get()));
    EXPECT_TRUE(alphaFrame->IsEditing);
    EXPECT_EQ(op(a)->pendingEdits(), 1);

    refuseUpdates(a, false);
    map = firstMap;
    program.view->ActivateMapFrame(map.get(), true);
}

}  // namespace

namespace {

std::string firstTableValue(const std::string& path, int field)
{
    auto table = kv::engine::openFeatureClass(path).query<ITable>();
    return table ? kv::engine::toText(table->row(0)->value(field)) : "<unreadable>";
}

TEST_F(EditSessionTest, StandAloneTablesJoinTheSessionAndCancelThereKeepsTheLayers)
{
    auto a = addCopy("nc.gpkg", "alpha");
    const QString folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/tables");
    QDir().mkpath(folder);
    const QString table = folder + QStringLiteral("/tab.dbf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("columbus.dbf")), table));
    CWorkSpaceTableBar* pane = kv::panes::TableContentsPane();
    ASSERT_TRUE(pane);
    pane->AddTableFiles({table});
    const int field = 5;
    const std::string before = firstTableValue(table.toStdString(), field);

    run(ID_EDITOR_START_EDITING);
    EXPECT_TRUE(pane->editing());
    ComPtr<ITableSource> source = pane->tree()->ListedTableSources().front();
    auto row = kv::com::query<ITable>(source->dataset().get())->row(0);
    row->setValue(field, std::string("55"));
    row->store();
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);

    // Yes for the layer, Cancel for the table: the layer is neither saved nor
    // dropped, and the session goes on.
    answers = {{"alpha", IDYES}, {"tab", IDCANCEL}};
    EXPECT_EQ(session()->StopEditing(), 0);
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    EXPECT_EQ(storedName(a, first), "Ashe");
    EXPECT_TRUE(pane->editing());

    answers = {{"alpha", IDYES}, {"tab", IDYES}};
    EXPECT_EQ(session()->StopEditing(), 1);
    EXPECT_FALSE(pane->editing());
    EXPECT_EQ(storedName(a, first), "A");
    EXPECT_EQ(firstTableValue(table.toStdString(), field), "55");
    EXPECT_NE(before, "55");
}

TEST_F(EditSessionTest, StopEditingAsksAboutALayerByTheNameTheUserGaveIt)
{
    auto a = addCopy("nc.gpkg", "alpha");
    // Renamed as the map contents rename a layer; its data keeps its name.
    a->setTitle("Counties");
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    messages.clear();
    answers = {{"Counties", IDNO}};
    EXPECT_EQ(session()->StopEditing(), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Save changes to 'Counties'?"}));
    EXPECT_EQ(storedName(a, first), "Ashe");
}

}  // namespace

// A GeoPackage made by older software (the sample's spatial-index trigger
// predates the one GDAL writes now, which GDAL rewrites as it opens the file
// for update): Save Edits writes at once, instead of waiting on the
// program's own read of the file (before, SQLite's lock wait twice: ten
// seconds, the interface frozen, and the trigger left as it was).
TEST_F(EditSessionTest, SavingEditsToAnOlderGeoPackageDoesNotWaitOnTheProgramsOwnReads)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    auto fc = a.query<IFeatureLayer>()->featureClass();
    std::vector<kv::com::ComPtr<IFeature>> features;
    auto cursor = fc->search(nullptr);
    for (int i = 0; i < 2; ++i) features.push_back(cursor->next());
    ASSERT_TRUE(features[0] && features[1]);
    const int32_t first = features[0]->oid();
    auto shapeOf = [&](int32_t oid) {
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[a.get()].c_str(), GDAL_OF_VECTOR));
        std::unique_ptr<OGRFeature> f(ds ? ds->GetLayer(0)->GetFeature(oid) : nullptr);
        return std::unique_ptr<OGRGeometry>(f && f->GetGeometryRef() ? f->GetGeometryRef()->clone() : nullptr);
    };
    const auto secondShape = shapeOf(features[1]->oid());
    ASSERT_TRUE(secondShape);
    // The first county takes a new name and the second's shape.
    op(a)->startOperation();
    features[0]->setValue(features[0]->fields()->find("NAME"), std::string("Saved"));
    features[0]->setGeometry(features[1]->geometry().get());
    features[0]->store();
    op(a)->stopOperation();
    messages.clear();
    const auto start = std::chrono::steady_clock::now();
    run(ID_EDITOR_SAVE_EDITS);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Well under one lock wait of the library (five seconds), even slowed.
    EXPECT_LT(seconds, 2.5);
    EXPECT_EQ(op(a)->pendingEdits(), 0);
    EXPECT_EQ(storedName(a, first), "Saved");
    const auto saved = shapeOf(first);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Equals(secondShape.get()));
    // The trigger was brought up to date rather than left failing.
    GDALDatasetUniquePtr ds(GDALDataset::Open(paths[a.get()].c_str(), GDAL_OF_VECTOR));
    OGRLayer* triggers = ds->ExecuteSQL(
        "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rtree_%_update3'", nullptr, nullptr);
    ASSERT_TRUE(triggers);
    int32_t found = 0;
    while (std::unique_ptr<OGRFeature> t{triggers->GetNextFeature()}) {
        ++found;
        EXPECT_EQ(std::string(t->GetFieldAsString(0)).find("AFTER UPDATE OF"), std::string::npos);
    }
    ds->ReleaseResultSet(triggers);
    EXPECT_EQ(found, 1);
}
