// A layer of a document opens its data by the path it keeps. A save of that
// data cut short between its renames has the data's own file aside: the
// layer's open finishes the save before it looks for the file, reads the new
// data, and the user is told.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/carto/FeatureLayer.h"
#include "engine/carto/RasterLayer.h"
#include "engine/data/NotesForUser.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/saving/SaveJournal.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
namespace fs = std::filesystem;

namespace layer_open_after_kill {

// Stops a save of fresh's file over the one at path once it is decided and
// the data's own file was moved aside: the moment between a put's renames.
void leaveHalfReplaced(const std::string& path, const std::string& fresh)
{
    const std::string name = fs::path(path).filename().string();
    {
        ScopedSwapHook hook([](SwapStep s, int) { return s == SwapStep::Committed ? ScopedSwapHook::kStopLikeAKill : 0; });
        try {
            FileSetSwap swap(path);
            fs::copy_file(fresh, swap.staged(name));
            swap.add(name);
            swap.replace();
        } catch (const kv::com::ComError&) {
            // The stop.
        }
    }
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (savejournal::isStagingName(e.path().filename().string())) {
            fs::create_directories(e.path() / ".old");
            fs::rename(path, e.path() / ".old" / name);
        }
    ASSERT_FALSE(fs::exists(path));
}

void writeRaster(const std::string& path, int columns)
{
    ensureGdal();
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), columns, 3, 1, GDT_Byte, nullptr));
    ASSERT_TRUE(ds);
    double gt[6] = {0, 1, 0, 3, 0, -1};
    ds->SetGeoTransform(gt);
    ds->GetRasterBand(1)->Fill(7);
}

void writeCsv(const std::string& path, int rows)
{
    std::string text = "N,NAME\n";
    for (int i = 1; i <= rows; ++i) text += std::to_string(i) + ",row\n";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

TEST(LayerOpenAfterKill, ARasterLayerAndAFeatureLayerOpenTheNewDataOfASaveCutShortBetweenItsRenames)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    takeNotesForUser();
    {
        const std::string path = folder + "/ras.tif", fresh = folder + "/fresh.tif";
        writeRaster(path, 4);
        writeRaster(fresh, 9);
        leaveHalfReplaced(path, fresh);
        auto layer = kv::com::make<RasterLayer>();
        try {
            layer->open(path);
        } catch (const kv::com::ComError& e) {
            ADD_FAILURE() << e.text();
        }
        auto raster = kv::com::query<IRasterDataset>(layer->raster());
        ASSERT_TRUE(raster);
        EXPECT_EQ(raster->columns(), 9);
        const auto notes = takeNotesForUser();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes.front().find(path + ": a save that was cut short has been finished"), std::string::npos) << notes.front();
    }
    {
        const std::string path = folder + "/table.csv", fresh = folder + "/fresh.csv";
        writeCsv(path, 3);
        writeCsv(fresh, 5);
        leaveHalfReplaced(path, fresh);
        auto layer = kv::com::make<FeatureLayer>();
        try {
            layer->openData(path);
        } catch (const kv::com::ComError& e) {
            ADD_FAILURE() << e.text();
        }
        ASSERT_TRUE(layer->featureClass());
        EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 5);
        const auto notes = takeNotesForUser();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes.front().find(path + ": a save that was cut short has been finished"), std::string::npos) << notes.front();
    }
}

}  // namespace layer_open_after_kill
