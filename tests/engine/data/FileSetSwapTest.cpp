// A replacement is durable before it is decided: every new file and the
// folders that name them are on disk before the journal commits the swap,
// and a sync that fails fails the replacement, leaving the old set as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "engine/saving/FileSetSwap.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
namespace fs = std::filesystem;

namespace {

void writeSetFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readSetFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A data set of two files, "old" in each, in a folder of its own.
struct TwoFileSet {
    fs::path folder = kv::test::scratchDir();
    fs::path data = folder / "set.dat";
    fs::path index = folder / "set.idx";
    TwoFileSet()
    {
        writeSetFile(data, "old data");
        writeSetFile(index, "old index");
    }
    // Stages both files and writes "new" into the copies.
    void stageNew(FileSetSwap& swap) const
    {
        for (const fs::path& p : {data, index}) {
            swap.stage(p.string());
            writeSetFile(swap.staged(p.filename().string()), "new " + p.extension().string().substr(1));
        }
    }
    bool isOld() const { return readSetFile(data) == "old data" && readSetFile(index) == "old index"; }
    bool isNew() const { return readSetFile(data) == "new dat" && readSetFile(index) == "new idx"; }
    // Nothing but the two files: no journal, no staging folder.
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }
};

}  // namespace

TEST(FileSetSwapSync, EveryNewFileAndItsFoldersAreOnDiskBeforeTheJournalDecidesTheSwap)
{
    const TwoFileSet set;
    std::vector<fs::path> synced;
    std::set<std::string> syncedBeforeCommit;
    fs::path staging;
    {
        const ScopedSyncHook syncs([&](const fs::path& path) {
            synced.push_back(path);
            return 0;
        });
        const ScopedSwapHook steps([&](SwapStep step, int) {
            if (step == SwapStep::Committed)
                for (const fs::path& p : synced) syncedBeforeCommit.insert(p.lexically_normal().string());
            return 0;
        });
        FileSetSwap swap(set.data.string());
        staging = fs::path(swap.staged("-")).parent_path();
        set.stageNew(swap);
        swap.replace();
    }
    EXPECT_TRUE(set.isNew());
    EXPECT_EQ(set.entries(), 2u);
    for (const fs::path& p : {staging / "set.dat", staging / "set.idx", staging, set.folder})
        EXPECT_TRUE(syncedBeforeCommit.count(p.lexically_normal().string())) << p << " was not synced before the journal";
    // The moves are on disk too before the save reports done.
    EXPECT_GE(std::count(synced.begin(), synced.end(), set.folder), 2);
}

TEST(FileSetSwapSync, ASyncThatFailsFailsTheSwapWithItsReasonAndLeavesTheOldSet)
{
    struct Case {
        const char* what;
        std::function<bool(const fs::path& path, const fs::path& folder, int folderSyncs)> fails;
    };
    const Case cases[] = {
        {"a new file", [](const fs::path& p, const fs::path&, int) { return p.filename() == "set.idx"; }},
        {"the staging folder",
         [](const fs::path& p, const fs::path&, int) { return p.filename().string().rfind(".kvsave-", 0) == 0; }},
        {"the data's folder before the journal", [](const fs::path& p, const fs::path& f, int n) { return p == f && n == 1; }},
        {"the data's folder after the moves", [](const fs::path& p, const fs::path& f, int n) { return p == f && n == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TwoFileSet set;
        int folderSyncs = 0;
        bool failed = false;
        const ScopedSyncHook syncs([&](const fs::path& path) {
            if (path == set.folder) ++folderSyncs;
            if (failed || !c.fails(path, set.folder, folderSyncs)) return 0;
            failed = true;
            return EIO;
        });
        try {
            FileSetSwap swap(set.data.string());
            set.stageNew(swap);
            swap.replace();
            ADD_FAILURE() << "the swap went on past a failed sync";
        } catch (const kv::com::ComError& e) {
            const std::string text = kv::com::errorText(e);
            EXPECT_NE(text.find(std::strerror(EIO)), std::string::npos) << text;
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(set.isOld());
        EXPECT_EQ(set.entries(), 2u) << "a journal or staging folder was left";
    }
}
