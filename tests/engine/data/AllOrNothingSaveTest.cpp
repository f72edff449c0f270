// Saving the edits of a shapefile replaces its files all or nothing: a save
// stopped anywhere (the program killed, a step failing, a disk filling up)
// leaves either the old set or the new one, never a new attribute table
// beside the old shapes, and the next open finishes or rolls back what a
// killed save left, says which, and removes its staging folder. Data written
// anew over old data, and fields added or deleted, replace the set the same way.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/data/IFieldsAlter.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/NotesForUser.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/files/AtomicFile.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnprivilegedAccess.h"

using namespace kv::engine;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

// Each county's name with the bounds of its shape, as the engine reads them.
using Pairs = std::map<std::string, std::array<double, 4>>;

Pairs pairsOf(const std::string& path)
{
    Pairs pairs;
    auto cursor = openFeatureClass(path)->search(nullptr);
    while (auto f = cursor->next()) {
        auto g = f->geometry();
        auto e = g ? g->envelope() : nullptr;
        pairs[toText(f->valueByName("NAME"))] = e ? std::array<double, 4>{e->xMin(), e->yMin(), e->xMax(), e->yMax()}
                                                  : std::array<double, 4>{};
    }
    return pairs;
}

ComPtr<IFeature> countyById(IFeatureClass* fc, int32_t id)
{
    auto filter = kv::com::make<SpatialFilter>();
    filter->addId(id);
    return fc->search(filter.get())->next();
}

struct Counties {
    std::string folder;
    std::string path;
    Pairs before;  // as written
    Pairs after;   // once the session's edits are saved
};

constexpr int32_t kDeleted[] = {0, 1};
constexpr int32_t kRenamed = 5;

// The counties as a shapefile in UTF-8 (named in a .cpg beside it), in a
// folder of their own; `after` holds what editCounties makes of them.
Counties writeCounties(const std::string& folder)
{
    Counties c;
    c.folder = folder;
    c.path = folder + "/counties.shp";
    auto source = openFeatureClass(kv::test::samplePath("nc.shp"));
    NewClass spec;
    spec.path = c.path;
    spec.kind = source->geometryKind();
    spec.fields = source->fields().get();
    spec.codePage = 65001;
    auto sr = kv::com::query<IVovDataset>(source)->spatialReference();
    spec.sr = sr.get();
    {
        auto created = dataFormats().byId("shapefile")->create(spec);
        auto edit = created.query<IFeatureClassEdit>();
        auto cursor = source->search(nullptr);
        while (auto feature = cursor->next()) edit->insert(feature.get());
        edit->flush();
    }
    c.before = pairsOf(c.path);
    c.after = c.before;
    auto written = openFeatureClass(c.path);
    for (int32_t id : kDeleted) c.after.erase(toText(countyById(written.get(), id)->valueByName("NAME")));
    const std::string renamed = toText(countyById(written.get(), kRenamed)->valueByName("NAME"));
    c.after["Renamed"] = c.after.at(renamed);
    c.after.erase(renamed);
    return c;
}

// The session's edits on a class open on the counties: the first two
// deleted (every later record moves up when the file is packed) and a third
// renamed. None when the session cannot start.
ComPtr<IEditOperation> editCounties(IFeatureClass* fc)
{
    auto op = kv::com::query<IEditOperation>(fc);
    bool started = false;
    if (!op || op->startEditing(started) != S_OK || !started) return {};
    op->startOperation();
    for (int32_t id : kDeleted) countyById(fc, id)->deleteFeature();
    auto f = countyById(fc, kRenamed);
    f->setValue(f->fields()->find("NAME"), std::string("Renamed"));
    f->store();
    op->stopOperation();
    return op;
}

// What a save leaves beside the data: staging folders and journals.
std::vector<std::string> saveLeftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".kvsave", 0) == 0 || (name.size() > 7 && name.compare(name.size() - 7, 7, ".kvsave") == 0))
            found.push_back(name);
    }
    return found;
}

std::string stagingFolderIn(const std::string& folder)
{
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".kvsave-", 0) == 0) return e.path().string();
    return {};
}

// Each of the five files copied, all on disk, the journal, each moved, the end.
constexpr size_t kStepsOfASave = 5 + 1 + 1 + 5 + 1;

// Every step of one whole save of the counties, in order.
std::vector<std::pair<SwapStep, int>> stepsOfASave()
{
    std::vector<std::pair<SwapStep, int>> steps;
    const Counties c = writeCounties(kv::test::scratchDir());
    auto fc = openFeatureClass(c.path);
    auto op = editCounties(fc.get());
    EXPECT_TRUE(op);
    if (!op) return steps;
    ScopedSwapHook hook([&](SwapStep step, int index) {
        steps.emplace_back(step, index);
        return 0;
    });
    EXPECT_EQ(op->saveEdits(), S_OK);
    EXPECT_EQ(pairsOf(c.path), c.after);
    return steps;
}

std::string stepName(SwapStep step, int index)
{
    const char* names[] = {"staged", "prepared", "committed", "moved", "finished"};
    return std::string(names[int(step)]) + " " + std::to_string(index);
}

// The note the open of data left by a stopped save gives: one, naming it.
void expectOneNote(const std::string& path, const char* says)
{
    const auto notes = takeNotesForUser();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes.front().find(path), std::string::npos) << notes.front();
    EXPECT_NE(notes.front().find(says), std::string::npos) << notes.front();
}

}  // namespace

TEST(AllOrNothingSave, AShapefileSaveStoppedAtAnyStepLeavesTheOldOrTheNewSetAndTheNextOpenSaysWhich)
{
    const auto steps = stepsOfASave();
    // Each file copied (.shp, .shx, .dbf, .prj, .cpg), all on disk, the
    // journal, each file moved, the end.
    ASSERT_EQ(steps.size(), kStepsOfASave);
    for (const auto& [step, index] : steps) {
        SCOPED_TRACE(stepName(step, index));
        const Counties c = writeCounties(kv::test::scratchDir());
        {
            auto fc = openFeatureClass(c.path);
            auto op = editCounties(fc.get());
            ASSERT_TRUE(op);
            ScopedSwapHook hook([&, step = step, index = index](SwapStep s, int i) {
                return s == step && i == index ? ScopedSwapHook::kStopLikeAKill : 0;
            });
            EXPECT_EQ(op->saveEdits(), S_FALSE);
        }
        takeNotesForUser();
        // Decided once the journal is written: the next open finishes it.
        const bool decided = step >= SwapStep::Committed;
        EXPECT_EQ(pairsOf(c.path), decided ? c.after : c.before);
        expectOneNote(c.path, decided ? "has been finished" : "has been rolled back");
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
        // Opened again, there is nothing left to say.
        EXPECT_EQ(pairsOf(c.path), decided ? c.after : c.before);
        EXPECT_TRUE(takeNotesForUser().empty());
    }
}

TEST(AllOrNothingSave, AKilledSaveLeavesTheOldOrTheNewSetForTheNextProgramToSettle)
{
    if (const auto words = kv::test::childWords()) {
        // The program that saves, killed by the system at that step.
        const std::string path = words->at(0);
        int kind = 0, index = 0;
        std::from_chars(words->at(1).data(), words->at(1).data() + words->at(1).size(), kind);
        std::from_chars(words->at(2).data(), words->at(2).data() + words->at(2).size(), index);
        const auto step = SwapStep(kind);
        auto fc = openFeatureClass(path);
        auto op = editCounties(fc.get());
        ScopedSwapHook hook([&](SwapStep s, int i) {
            if (s == step && i == index) ::kill(::getpid(), SIGKILL);
            return 0;
        });
        if (op) op->saveEdits();
        ::_exit(3);
    }
    // A copy made, every copy on disk, the journal written, the new files
    // half in place, the journal gone (the stopped saves above go through
    // every step).
    const std::pair<SwapStep, int> steps[] = {{SwapStep::Staged, 1},
                                              {SwapStep::Prepared, 0},
                                              {SwapStep::Committed, 0},
                                              {SwapStep::Moved, 3},
                                              {SwapStep::Finished, 0}};
    for (const auto& [step, index] : steps) {
        SCOPED_TRACE(stepName(step, index));
        const Counties c = writeCounties(kv::test::scratchDir());
        const int status = kv::test::runChild({c.path, std::to_string(int(step)), std::to_string(index)});
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        takeNotesForUser();
        const bool decided = step >= SwapStep::Committed;
        EXPECT_EQ(pairsOf(c.path), decided ? c.after : c.before);
        expectOneNote(c.path, decided ? "has been finished" : "has been rolled back");
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
    }
}

TEST(AllOrNothingSave, AStepThatFailsLeavesTheOldSetTheEditsAndNothingElse)
{
    const auto steps = stepsOfASave();
    ASSERT_EQ(steps.size(), kStepsOfASave);
    for (const auto& [step, index] : steps) {
        // After the end a failure no longer concerns the data.
        if (step == SwapStep::Finished) continue;
        SCOPED_TRACE(stepName(step, index));
        const Counties c = writeCounties(kv::test::scratchDir());
        auto fc = openFeatureClass(c.path);
        auto op = editCounties(fc.get());
        ASSERT_TRUE(op);
        {
            ScopedSwapHook hook([&, step = step, index = index](SwapStep s, int i) { return s == step && i == index ? EIO : 0; });
            EXPECT_EQ(op->saveEdits(), S_FALSE);
        }
        auto why = kv::com::takeErrorInfo();
        ASSERT_TRUE(why);
        EXPECT_NE(why->text().find(c.folder), std::string::npos) << why->text();
        EXPECT_NE(why->text().find(qt_error_string(EIO).toStdString()), std::string::npos) << why->text();
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
        EXPECT_EQ(pairsOf(c.path), c.before);
        EXPECT_TRUE(takeNotesForUser().empty());
        // The session keeps its edits, and saves them once nothing fails.
        EXPECT_EQ(op->pendingEdits(), 1);
        EXPECT_EQ(op->saveEdits(), S_OK);
        EXPECT_EQ(pairsOf(c.path), c.after);
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
    }
}

TEST(AllOrNothingSave, OnlyStagingFoldersOfSavesThatEndedAreRemoved)
{
    const Counties c = writeCounties(kv::test::scratchDir());
    const std::string owner = "kestrava save 1\ntarget counties.shp\n";
    auto make = [&](const std::string& name, const std::string* ownerText) {
        fs::create_directory(c.folder + "/" + name);
        std::ofstream(c.folder + "/" + name + "/counties.dbf") << "a copy";
        if (ownerText) std::ofstream(c.folder + "/" + name + "/.owner") << *ownerText;
    };
    // The user's own folder, which only looks like one of ours.
    make(".kvsave-mine01", nullptr);
    // One whose owner file is of another kind.
    const std::string other = "something else\n";
    make(".kvsave-other1", &other);
    // One of a save that is still running (its program holds the lock).
    make(".kvsave-alive1", &owner);
    const int held = ::open((c.folder + "/.kvsave-alive1/.owner").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A link to a folder that would otherwise qualify: never followed.
    const std::string away = kv::test::scratchDir() + "/.kvsave-away01";
    fs::create_directory(away);
    std::ofstream(away + "/.owner") << owner;
    fs::create_directory_symlink(away, c.folder + "/.kvsave-link01");
    // One of a save whose program ended.
    make(".kvsave-dead01", &owner);

    takeNotesForUser();
    EXPECT_EQ(pairsOf(c.path), c.before);
    expectOneNote(c.path, "has been rolled back");
    std::vector<std::string> left = saveLeftovers(c.folder);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".kvsave-alive1", ".kvsave-link01", ".kvsave-mine01", ".kvsave-other1"}));
    EXPECT_TRUE(fs::exists(away + "/.owner"));
    ::close(held);
    // Once its program has ended, the running save's folder goes too.
    EXPECT_EQ(pairsOf(c.path), c.before);
    EXPECT_EQ(takeNotesForUser().size(), 1u);
    EXPECT_FALSE(fs::exists(c.folder + "/.kvsave-alive1"));
}

TEST(AllOrNothingSave, ASaveThatCannotBeFinishedInAReadOnlyFolderIsLeftAloneAndSaysSo)
{
    enum Left { OnlyCopies,
                OldSetWhole,
                HalfWay };
    struct Case {
        SwapStep step;
        int index;
        Left left;
    } cases[] = {{SwapStep::Prepared, 0, OnlyCopies}, {SwapStep::Committed, 0, OldSetWhole}, {SwapStep::Moved, 2, HalfWay}};
    for (const Case& k : cases) {
        SCOPED_TRACE(stepName(k.step, k.index));
        const Counties c = writeCounties(kv::test::scratchDir());
        {
            auto fc = openFeatureClass(c.path);
            auto op = editCounties(fc.get());
            ASSERT_TRUE(op);
            ScopedSwapHook hook([&](SwapStep s, int i) { return s == k.step && i == k.index ? ScopedSwapHook::kStopLikeAKill : 0; });
            EXPECT_EQ(op->saveEdits(), S_FALSE);
        }
        takeNotesForUser();
        auto bytesOfFolder = [&] {
            std::map<std::string, QByteArray> bytes;
            for (const auto& e : fs::directory_iterator(c.folder))
                if (e.is_regular_file()) bytes[e.path().filename().string()] = kv::test::readAll(e.path().string());
            return bytes;
        };
        const auto stopped = bytesOfFolder();
        {
            kv::test::UnprivilegedAccess access(c.folder);
            if (!access.active()) GTEST_SKIP() << access.skipReason();
            access.ownAsUser(stagingFolderIn(c.folder));
            access.makeReadOnly(c.folder);
            const std::string denied = qt_error_string(EACCES).toStdString();
            if (k.left == HalfWay) {
                // Its files do not belong together: it is not opened at all.
                try {
                    openFeatureClass(c.path);
                    ADD_FAILURE() << "opened half way through a save";
                } catch (const kv::com::ComError& e) {
                    EXPECT_NE(e.text().find("half way"), std::string::npos) << e.text();
                    EXPECT_NE(e.text().find(denied), std::string::npos) << e.text();
                }
                EXPECT_TRUE(takeNotesForUser().empty());
            } else {
                // The old set is whole: it is shown, and the user told.
                EXPECT_EQ(pairsOf(c.path), c.before);
                const auto notes = takeNotesForUser();
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_NE(notes.front().find(k.left == OnlyCopies ? "could not be removed" : "could not be finished"),
                          std::string::npos)
                    << notes.front();
                EXPECT_NE(notes.front().find(denied), std::string::npos) << notes.front();
            }
            EXPECT_FALSE(stagingFolderIn(c.folder).empty());
        }
        EXPECT_EQ(bytesOfFolder(), stopped);
        // The same user again, now where the folder can be written.
        for (const auto& e : fs::recursive_directory_iterator(c.folder)) ::lchown(e.path().c_str(), ::getuid(), ::getgid());
        // Where the folder can be written again, the save is finished (or
        // its copies go).
        EXPECT_EQ(pairsOf(c.path), k.left == OnlyCopies ? c.before : c.after);
        expectOneNote(c.path, k.left == OnlyCopies ? "has been rolled back" : "has been finished");
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
    }
}

TEST(AllOrNothingSave, AFullDiskFailsTheSaveWithItsReasonAndLeavesTheFiles)
{
    const Counties c = writeCounties(kv::test::scratchDir());
    auto fc = openFeatureClass(c.path);
    auto op = editCounties(fc.get());
    ASSERT_TRUE(op);
    {
        // The disk fills up while the copies are written.
        kv::files::ScopedWriteFault full(kv::files::ScopedWriteFault::At::Write, 4096, ENOSPC);
        EXPECT_EQ(op->saveEdits(), S_FALSE);
    }
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find(c.folder + "/counties."), std::string::npos) << why->text();
    EXPECT_NE(why->text().find(qt_error_string(ENOSPC).toStdString()), std::string::npos) << why->text();
    EXPECT_EQ(pairsOf(c.path), c.before);
    EXPECT_TRUE(saveLeftovers(c.folder).empty());
}

TEST(AllOrNothingSave, AReallyFullDiskFailsTheSaveWithItsReason)
{
    kv::test::SmallDisk disk(512);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const Counties c = writeCounties(disk.path());
    auto fc = openFeatureClass(c.path);
    auto op = editCounties(fc.get());
    ASSERT_TRUE(op);
    // Room for part of the copies only: the disk fills up in the middle of one.
    ASSERT_TRUE(disk.fill());
    fs::resize_file(disk.path() + "/filler", fs::file_size(disk.path() + "/filler") - 24 * 1024);
    EXPECT_EQ(op->saveEdits(), S_FALSE);
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find(c.path), std::string::npos) << why->text();
    EXPECT_NE(why->text().find(qt_error_string(ENOSPC).toStdString()), std::string::npos) << why->text();
    fs::remove(disk.path() + "/filler");
    EXPECT_EQ(pairsOf(c.path), c.before);
    EXPECT_TRUE(saveLeftovers(c.folder).empty());
}

// Room on the disk from none to more than the save needs: it fills while the
// data is copied, while the driver writes the changes into the copies (which
// tells no reason of its own), or not at all. Every failure names the user's
// files, never the save's hidden folder, says that the disk is full, and
// leaves the data as it was.
TEST(AllOrNothingSave, ADiskThatFillsAnywhereInTheSaveSaysItIsFullNamingTheUsersFiles)
{
    kv::test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    size_t pages = 0;
    {
        const Counties sample = writeCounties(kv::test::scratchDir());
        for (const auto& e : fs::directory_iterator(sample.folder)) pages += (fs::file_size(e.path()) + 4095) / 4096;
    }
    int saved = 0, failedWriting = 0;
    // The copies, and room for the driver to write them anew.
    for (size_t room = 0; room <= 2 * pages + 80 && saved == 0; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " pages");
        for (const auto& e : fs::directory_iterator(disk.path())) fs::remove_all(e.path());
        const Counties c = writeCounties(disk.path());
        HRESULT result = S_OK;
        {
            auto fc = openFeatureClass(c.path);
            auto op = editCounties(fc.get());
            ASSERT_TRUE(op);
            ASSERT_TRUE(disk.fill());
            fs::resize_file(disk.path() + "/filler", fs::file_size(disk.path() + "/filler") - room * 4096);
            result = op->saveEdits();
        }
        fs::remove(disk.path() + "/filler");
        takeNotesForUser();
        if (result == S_OK) {
            ++saved;
            EXPECT_EQ(pairsOf(c.path), c.after);
            continue;
        }
        auto why = kv::com::takeErrorInfo();
        ASSERT_TRUE(why);
        const std::string text = why->text();
        EXPECT_NE(text.find(c.folder + "/counties."), std::string::npos) << text;
        EXPECT_EQ(text.find(".kvsave"), std::string::npos) << text;
        EXPECT_NE(text.find("the disk is full"), std::string::npos) << text;
        if (text.find("could not be copied") == std::string::npos) ++failedWriting;
        EXPECT_EQ(pairsOf(c.path), c.before);
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
    }
    EXPECT_GT(saved, 0);
    EXPECT_GT(failedWriting, 0) << "the disk never filled while the changes were written into the copies";
}

namespace {

// The counties with a save of them stopped once the journal was written:
// decided, nothing moved yet.
Counties countiesWithADecidedSave(SwapStep step = SwapStep::Committed, int index = 0)
{
    const Counties c = writeCounties(kv::test::scratchDir());
    auto fc = openFeatureClass(c.path);
    auto op = editCounties(fc.get());
    EXPECT_TRUE(op);
    if (!op) return c;
    ScopedSwapHook hook([&](SwapStep s, int i) { return s == step && i == index ? ScopedSwapHook::kStopLikeAKill : 0; });
    EXPECT_EQ(op->saveEdits(), S_FALSE);
    takeNotesForUser();
    return c;
}

}  // namespace

TEST(AllOrNothingSave, AStagingFolderThatMayHoldTheOnlyCopyOfAFileIsKept)
{
    // Another data set's save half way: its old attribute table aside, the
    // new one waiting, and its journal unreadable or naming another folder.
    for (const std::string& journal : {std::string("garbage\n"), std::string("kestrava save 1\nstaging .kvsave-zzzzzz\nput roads.dbf\nend\n")}) {
        SCOPED_TRACE(journal);
        const Counties c = writeCounties(kv::test::scratchDir());
        const std::string staging = c.folder + "/.kvsave-roads1";
        fs::create_directories(staging + "/.old");
        std::ofstream(staging + "/.owner") << "kestrava save 1\ntarget roads.shp\n";
        std::ofstream(staging + "/.old/roads.dbf") << "the only old table";
        std::ofstream(staging + "/roads.dbf") << "the new table";
        std::ofstream(c.folder + "/.roads.kvsave") << journal;
        takeNotesForUser();
        EXPECT_EQ(pairsOf(c.path), c.before);
        EXPECT_EQ(kv::test::readAll(staging + "/.old/roads.dbf"), "the only old table");
        EXPECT_EQ(kv::test::readAll(staging + "/roads.dbf"), "the new table");
        const auto notes = takeNotesForUser();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes.front().find(staging), std::string::npos) << notes.front();
        EXPECT_NE(notes.front().find("was kept"), std::string::npos) << notes.front();
    }
}

TEST(AllOrNothingSave, AJournalMovesOnlyTheFilesOfItsOwnDataThroughAFolderOfOurs)
{
    const Counties c = writeCounties(kv::test::scratchDir());
    std::ofstream(c.folder + "/thesis.docx") << "years of work";
    std::ofstream(c.folder + "/x.shp") << "not a shape";
    // A journal shipped in an archive, naming the user's document.
    const std::string staging = c.folder + "/.kvsave-abc123";
    fs::create_directory(staging);
    std::ofstream(staging + "/.owner") << "kestrava save 1\ntarget x.shp\n";
    std::ofstream(staging + "/thesis.docx") << "replaced";
    std::ofstream(c.folder + "/.x.kvsave") << "kestrava save 1\nstaging .kvsave-abc123\nput thesis.docx\nend\n";
    // And one whose staging folder is a link to somewhere else.
    const std::string away = kv::test::scratchDir() + "/away";
    fs::create_directories(away + "/.old");
    std::ofstream(away + "/.owner") << "kestrava save 1\ntarget counties.shp\n";
    std::ofstream(away + "/counties.dbf") << "replaced";
    fs::create_directory_symlink(away, c.folder + "/.kvsave-link01");
    const QByteArray dbf = kv::test::readAll(c.folder + "/counties.dbf");
    std::ofstream(c.folder + "/.counties.kvsave") << "kestrava save 1\nstaging .kvsave-link01\nput counties.dbf\nend\n";
    takeNotesForUser();
    EXPECT_EQ(pairsOf(c.path), c.before);
    EXPECT_EQ(kv::test::readAll(c.folder + "/thesis.docx"), "years of work");
    EXPECT_EQ(kv::test::readAll(c.folder + "/counties.dbf"), dbf);
    EXPECT_EQ(kv::test::readAll(away + "/counties.dbf"), "replaced");
    EXPECT_TRUE(fs::exists(staging + "/thesis.docx"));
    const auto notes = takeNotesForUser();
    ASSERT_EQ(notes.size(), 2u);
    for (const auto& note : notes) EXPECT_NE(note.find("cannot be trusted"), std::string::npos) << note;
}

TEST(AllOrNothingSave, ACutShortSaveIsNotPutOverDataWrittenSince)
{
    // The save was decided, then a tool wrote the counties anew.
    Counties c = countiesWithADecidedSave();
    const std::string staging = stagingFolderIn(c.folder);
    ASSERT_FALSE(staging.empty());
    const Counties fresh = writeCounties(kv::test::scratchDir());
    for (const auto& e : fs::directory_iterator(fresh.folder))
        fs::copy_file(e.path(), c.folder + "/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    takeNotesForUser();
    EXPECT_EQ(pairsOf(c.path), fresh.before);
    const auto notes = takeNotesForUser();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes.front().find("was not applied"), std::string::npos) << notes.front();
    // The earlier save's files stay, and so does the data written since.
    EXPECT_TRUE(fs::exists(staging + "/counties.dbf"));
    EXPECT_EQ(pairsOf(c.path), fresh.before);
    // Every open says so again (taken here: it is this test's, not the next one's).
    const auto again = takeNotesForUser();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again.front().find("was not applied"), std::string::npos) << again.front();
}

TEST(AllOrNothingSave, AnOldFileAsideIsNeverReportedAsTheDataAsItWas)
{
    // Stopped after the first old file stepped aside, the folder then read-only.
    const Counties c = countiesWithADecidedSave(SwapStep::Moved, 1);
    const std::string staging = stagingFolderIn(c.folder);
    ASSERT_FALSE(staging.empty());
    // Put back the new file it put, so only the old one is aside: every
    // new file waits, yet the old set is not whole.
    std::string moved;
    for (const auto& e : fs::directory_iterator(staging + "/.old")) moved = e.path().filename().string();
    ASSERT_FALSE(moved.empty());
    fs::rename(c.folder + "/" + moved, staging + "/" + moved);
    // The journal's stamp of the new file is kept by the move back.
    kv::test::UnprivilegedAccess access(c.folder);
    if (!access.active()) GTEST_SKIP() << access.skipReason();
    access.ownAsUser(staging);
    access.makeReadOnly(c.folder);
    try {
        openFeatureClass(c.path);
        ADD_FAILURE() << "opened with a file of it aside";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(e.text().find("half way"), std::string::npos) << e.text();
    }
    EXPECT_TRUE(takeNotesForUser().empty());
}

namespace {

// The counties with a decided save whose program is alive: it holds its
// owner file's lock until end().
struct CountiesBeingSaved {
    Counties c = countiesWithADecidedSave();
    std::string staging = stagingFolderIn(c.folder);
    int held = staging.empty() ? -1 : ::open((staging + "/.owner").c_str(), O_RDONLY | O_CLOEXEC);
    bool locked = held >= 0 && ::flock(held, LOCK_EX) == 0;
    void end()
    {
        if (held >= 0) ::close(held);
        held = -1;
    }
    ~CountiesBeingSaved() { end(); }
};

}  // namespace

TEST(AllOrNothingSave, DataBeingSavedByAnotherProgramIsNotReadMidway)
{
    CountiesBeingSaved saving;
    ASSERT_TRUE(saving.locked);
    const Counties& c = saving.c;
    try {
        openFeatureClass(c.path);
        ADD_FAILURE() << "read while another program saves it";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(e.text().find("being saved by another program"), std::string::npos) << e.text();
        EXPECT_NE(e.text().find(c.path), std::string::npos) << e.text();
    }
    saving.end();
    takeNotesForUser();
    EXPECT_EQ(pairsOf(c.path), c.after);
    // The open after the other program's save may say what it settled: that note is this test's.
    takeNotesForUser();
}

TEST(AllOrNothingSave, DataWrittenAnewOrRemovedTakesWhatACutShortSaveOfTheOldDataLeftWithIt)
{
    struct Case {
        const char* name;
        bool remove;
        bool makeAnew;
    } cases[] = {{"written anew over it", false, true}, {"removed", true, false}, {"removed, then made anew", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Counties c = countiesWithADecidedSave();
        ASSERT_FALSE(saveLeftovers(c.folder).empty());
        if (k.remove) dataFormats().byId("shapefile")->remove(c.path, {});
        if (k.makeAnew) writeCounties(c.folder);
        // Nothing of the earlier save is left to be put over what is there now.
        EXPECT_TRUE(saveLeftovers(c.folder).empty());
        takeNotesForUser();
        if (k.makeAnew) {
            EXPECT_EQ(pairsOf(c.path), c.before);
        } else {
            EXPECT_THROW(openFeatureClass(c.path), kv::com::ComError);
            EXPECT_FALSE(fs::exists(c.path));
        }
        EXPECT_TRUE(takeNotesForUser().empty());
    }
    // While another program is saving the data, it is neither removed nor written anew.
    CountiesBeingSaved saving;
    ASSERT_TRUE(saving.locked);
    const Counties& c = saving.c;
    const QByteArray shapes = kv::test::readAll(c.path);
    for (bool remove : {true, false}) {
        try {
            if (remove) dataFormats().byId("shapefile")->remove(c.path, {});
            else
                writeCounties(c.folder);
            ADD_FAILURE() << "written while another program saves it";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find("being saved by another program"), std::string::npos) << e.text();
            EXPECT_NE(e.text().find(c.path), std::string::npos) << e.text();
        }
        EXPECT_EQ(kv::test::readAll(c.path), shapes);
        EXPECT_TRUE(fs::exists(saving.staging));
    }
}

TEST(AllOrNothingSave, ASetWithASymbolicLinkAmongItsFilesIsNotSavedAndSaysWhy)
{
    const Counties c = writeCounties(kv::test::scratchDir());
    // The attribute table lies elsewhere and is linked in.
    const std::string elsewhere = kv::test::scratchDir() + "/shared.dbf";
    fs::rename(c.folder + "/counties.dbf", elsewhere);
    fs::create_symlink(elsewhere, c.folder + "/counties.dbf");
    const QByteArray table = kv::test::readAll(elsewhere);
    auto fc = openFeatureClass(c.path);
    auto op = editCounties(fc.get());
    ASSERT_TRUE(op);
    EXPECT_EQ(op->saveEdits(), S_FALSE);
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find(c.folder + "/counties.dbf is a symbolic link"), std::string::npos) << why->text();
    EXPECT_NE(why->text().find("nothing was changed"), std::string::npos) << why->text();
    // The link stays a link to the same table, and nothing else is left.
    EXPECT_TRUE(fs::is_symlink(c.folder + "/counties.dbf"));
    EXPECT_EQ(kv::test::readAll(elsewhere), table);
    EXPECT_TRUE(saveLeftovers(c.folder).empty());
    EXPECT_EQ(op->pendingEdits(), 1);
    EXPECT_EQ(pairsOf(c.path), c.before);
}

namespace {

// Every file in folder with its bytes.
std::map<std::string, std::string> filesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// A new class of format id over the data at path: points, without a
// coordinate system, a field of their own and a code page of another kind.
void makeAnew(const std::string& id, const std::string& path)
{
    auto fields = kv::com::make<FieldsEdit>();
    fields->add(kv::com::make<FieldDefinition>("LABEL", kFieldTypeText, 12, 0).query<IField>());
    NewClass spec;
    spec.path = path;
    spec.kind = kGeometryPoint;
    spec.fields = fields.get();
    spec.codePage = 1252;
    auto created = dataFormats().byId(id)->create(spec);
    auto edit = created.query<IFeatureClassEdit>();
    auto f = created->newFeature();
    f->setGeometry(kv::com::query<IGeometry>(makePoint(1, 2)).get());
    f->setValue(f->fields()->find("LABEL"), std::string("new"));
    f->store();
    edit->flush();
}

}  // namespace

TEST(AllOrNothingSave, DataWrittenAnewOrGivenOtherFieldsReplacesTheWholeSetOrNone)
{
    struct Change {
        const char* what;
        const char* format;
        std::function<void(const std::string& path)> run;
    } changes[] = {
        {"a new shapefile over an old one", "shapefile", [](const std::string& path) { makeAnew("shapefile", path); }},
        {"a new KVG file over an old one", "kvg", [](const std::string& path) { makeAnew("kvg", path); }},
        {"a field added", "shapefile",
         [](const std::string& path) {
             auto field = kv::com::make<FieldDefinition>("RATIO", kFieldTypeDouble, 12, 3);
             if (FAILED(openFeatureClass(path).query<IFieldsAlter>()->addField(static_cast<IField*>(field.get()))))
                 throw *kv::com::takeErrorInfo();
         }},
        {"a field deleted", "shapefile",
         [](const std::string& path) {
             if (FAILED(openFeatureClass(path).query<IFieldsAlter>()->deleteField(std::string("NAME"))))
                 throw *kv::com::takeErrorInfo();
         }},
    };
    // The disk full as the new files are synced; a rename failing after
    // some of the new files took their places.
    const struct {
        SwapStep step;
        int index;
        int error;
    } faults[] = {{SwapStep::Prepared, 0, ENOSPC}, {SwapStep::Moved, 2, EIO}};
    for (const Change& change : changes) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(change.what) + ", failing at step " + std::to_string(int(fault.step)));
            const std::string folder = kv::test::scratchDir();
            const auto fixture = kv::test::writeFormatFixture(change.format, folder);
            const auto before = filesIn(folder);
            bool failed = false;
            {
                ScopedSwapHook hook([&](SwapStep s, int i) { return s == fault.step && i == fault.index ? fault.error : 0; });
                try {
                    change.run(fixture.path);
                } catch (const kv::com::ComError& e) {
                    failed = true;
                    EXPECT_NE(e.text().find(qt_error_string(fault.error).toStdString()), std::string::npos) << e.text();
                    EXPECT_NE(e.text().find(folder + "/nc."), std::string::npos) << e.text();
                }
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(filesIn(folder), before);
            EXPECT_TRUE(saveLeftovers(folder).empty());
            EXPECT_EQ(openFeatureClass(fixture.path)->featureCount(nullptr), fixture.count);
        }
        // Without a fault the change is made whole.
        SCOPED_TRACE(change.what);
        const std::string folder = kv::test::scratchDir();
        const auto fixture = kv::test::writeFormatFixture(change.format, folder);
        const auto before = filesIn(folder);
        change.run(fixture.path);
        EXPECT_NE(filesIn(folder), before);
        EXPECT_TRUE(saveLeftovers(folder).empty());
    }
}

TEST(AllOrNothingSave, AnExportOverAShapefileReplacesItOnlyWhenItFinishes)
{
    // Features written into a new shapefile over an old one: the export
    // stops after some of them (an error, Cancel), a rename fails as it
    // finishes, or it finishes.
    const struct {
        const char* what;
        bool finishes;
        int renameError;
    } cases[] = {{"stopped after some features", false, 0}, {"a rename failing as it finishes", true, EIO}, {"finished", true, 0}};
    constexpr int kWritten = 20;
    auto source = openFeatureClass(kv::test::samplePath("world.shp"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = kv::test::scratchDir();
        const auto fixture = kv::test::writeFormatFixture("shapefile", folder);
        const auto before = filesIn(folder);
        bool failed = false;
        {
            ScopedSwapHook hook([&](SwapStep s, int i) { return s == SwapStep::Moved && i == 2 ? c.renameError : 0; });
            NewClass spec;
            spec.path = fixture.path;
            spec.kind = source->geometryKind();
            spec.fields = source->fields().get();
            spec.codePage = 65001;
            auto created = dataFormats().byId("shapefile")->create(spec);
            auto edit = created.query<IFeatureClassEdit>();
            auto cursor = source->search(nullptr);
            for (int n = 0; n < kWritten; ++n) edit->insert(cursor->next().get());
            // What is written so far is in no file at the path.
            EXPECT_EQ(filesIn(folder), before);
            if (c.finishes) {
                try {
                    edit->flush();
                } catch (const kv::com::ComError& e) {
                    failed = true;
                    EXPECT_NE(e.text().find(qt_error_string(EIO).toStdString()), std::string::npos) << e.text();
                }
            }
        }
        EXPECT_TRUE(saveLeftovers(folder).empty());
        EXPECT_EQ(failed, c.renameError != 0);
        if (c.finishes && !failed) {
            // Exactly the new set: the old one's coordinate system file went with it.
            const auto after = filesIn(folder);
            EXPECT_EQ(after.count("nc.prj"), 0u);
            for (const char* made : {"nc.shp", "nc.shx", "nc.dbf"}) EXPECT_EQ(after.count(made), 1u) << made;
            auto back = openFeatureClass(fixture.path);
            EXPECT_EQ(back->featureCount(nullptr), kWritten);
            EXPECT_EQ(back->fields()->count(), source->fields()->count());
        } else {
            EXPECT_EQ(filesIn(folder), before);
            EXPECT_EQ(openFeatureClass(fixture.path)->featureCount(nullptr), fixture.count);
        }
    }
}
