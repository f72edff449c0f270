// A raster's attribute table is saved into its .aux.xml through the journaled
// swap on its own (the raster's file stays as it is), under a record named
// after that file. A save of it stopped like a killed program at any step
// leaves the old table or the new one, and once the record is written the
// next open of the raster follows it: the saved table, and no record left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/raster/RasterDataset.h"
#include "engine/saving/FileSetSwap.h"
#include "platform/com/ErrorInfo.h"
#include "tests/support/ClassTableRaster.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kRasterClasses = {"Water", "Grass", "Rock"};
const std::vector<std::string> kRasterClassesSaved = {"Marsh", "Grass", "Rock"};

// The raster with its table, alone in a folder of its own.
std::string rasterWithClassTable()
{
    const std::string path = kv::test::scratchDir() + "/classes.tif";
    return kv::test::writeClassTableRaster(path) ? path : std::string();
}

// Each row's class as the program reads the raster when it opens it.
std::vector<std::string> rasterClassesOf(const std::string& path)
{
    auto table = kv::com::query<ITable>(openRasterDataset(path));
    std::vector<std::string> out;
    if (!table) return out;
    const int32_t column = table->tableFields()->find("Class");
    for (int32_t r = 0; r < table->rowCount(); ++r) out.push_back(toText(table->row(r)->value(column)));
    return out;
}

// Renames the first class and saves; the hook may stop the save on the way.
HRESULT renameFirstRasterClassAndSave(const std::string& path)
{
    auto raster = openRasterDataset(path);
    auto edit = kv::com::query<IEditOperation>(raster);
    bool started = false;
    if (!edit || edit->startEditing(started) != S_OK || !started) return E_FAIL;
    auto table = kv::com::query<ITable>(raster);
    auto row = table->row(0);
    row->setValue(table->tableFields()->find("Class"), std::string(kRasterClassesSaved.front()));
    row->store();
    return edit->saveEdits();
}

}  // namespace

TEST(RasterTableKill, AKilledSaveOfTheTableIsFinishedOrRolledBackWholeByTheNextOpen)
{
    // Every step of one whole save, in order.
    std::vector<std::pair<SwapStep, int>> steps;
    {
        const std::string path = rasterWithClassTable();
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(rasterClassesOf(path), kRasterClasses);
        ScopedSwapHook hook([&](SwapStep step, int index) {
            steps.emplace_back(step, index);
            return 0;
        });
        ASSERT_EQ(renameFirstRasterClassAndSave(path), S_OK);
        EXPECT_EQ(rasterClassesOf(path), kRasterClassesSaved);
    }
    ASSERT_FALSE(steps.empty());
    for (const auto& [step, index] : steps) {
        SCOPED_TRACE("stopped at step " + std::to_string(int(step)) + " " + std::to_string(index));
        const std::string path = rasterWithClassTable();
        ASSERT_FALSE(path.empty());
        {
            ScopedSwapHook hook([&, step = step, index = index](SwapStep s, int i) {
                return s == step && i == index ? ScopedSwapHook::kStopLikeAKill : 0;
            });
            EXPECT_EQ(renameFirstRasterClassAndSave(path), S_FALSE);
        }
        // Decided once the record is written: the next open finishes it,
        // and the record goes with it.
        const bool decided = step >= SwapStep::Committed;
        EXPECT_EQ(rasterClassesOf(path), decided ? kRasterClassesSaved : kRasterClasses);
        EXPECT_FALSE(fs::exists(fs::path(path).parent_path() / ".classes.tif.aux.kvsave"));
    }
}

// On a disk with no room left the save of the table fails with the reason:
// the user's .aux.xml named (not the save's hidden copy), the disk said to
// be full; the raster keeps its old table, and the session its edit, which
// saves once there is room again.
TEST(RasterTableKill, ASaveOfTheTableOnAFullDiskSaysTheDiskIsFullAndKeepsTheOldTable)
{
    kv::test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const std::string path = disk.path() + "/classes.tif";
    ASSERT_TRUE(kv::test::writeClassTableRaster(path));
    ASSERT_EQ(rasterClassesOf(path), kRasterClasses);
    auto raster = openRasterDataset(path);
    auto edit = kv::com::query<IEditOperation>(raster);
    bool started = false;
    ASSERT_TRUE(edit && edit->startEditing(started) == S_OK && started);
    auto table = kv::com::query<ITable>(raster);
    auto row = table->row(0);
    row->setValue(table->tableFields()->find("Class"), std::string(kRasterClassesSaved.front()));
    row->store();
    // Room for the save's own record of whose it is, not for the table.
    ASSERT_TRUE(disk.fill());
    fs::resize_file(disk.path() + "/filler", fs::file_size(disk.path() + "/filler") - 4096);
    EXPECT_EQ(edit->saveEdits(), S_FALSE);
    const auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find(path + ".aux.xml"), std::string::npos) << why->text();
    EXPECT_EQ(why->text().find(".kvsave"), std::string::npos) << why->text();
    EXPECT_NE(why->text().find("the disk is full"), std::string::npos) << why->text();
    EXPECT_EQ(rasterClassesOf(path), kRasterClasses);
    fs::remove(disk.path() + "/filler");
    EXPECT_EQ(edit->saveEdits(), S_OK);
    EXPECT_EQ(rasterClassesOf(path), kRasterClassesSaved);
}
