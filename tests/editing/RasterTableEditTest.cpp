// The attribute table of a raster joins the map's edit session: its window
// opens for editing with the feature layers, a value changed there can be
// taken back and made again, and Save Edits writes it into the raster's
// .aux.xml all or nothing, read back as GDAL reads it.
#include "tests/editing/EditSessionFixture.h"

#include <QApplication>
#include <QFile>
#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>

#include "engine/saving/FileSetSwap.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "tables/CDlgDBTable.h"
#include "tests/support/ClassTableRaster.h"

using namespace kv::ids;

namespace {

class RasterTableEditTest : public EditSessionTest {
protected:
    // A new raster of three classes with its table (ClassTableRaster.h).
    std::string classRaster()
    {
        const std::string path = kv::test::scratchDir() + "/classes" + std::to_string(++copies) + ".tif";
        return kv::test::writeClassTableRaster(path) ? path : std::string();
    }
    // The table as a fresh open of the file reads it: each row's Class.
    static std::vector<std::string> storedClasses(const std::string& path)
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        GDALRasterAttributeTable* rat = ds ? ds->GetRasterBand(1)->GetDefaultRAT() : nullptr;
        std::vector<std::string> out;
        for (int r = 0; rat && r < rat->GetRowCount(); ++r) out.emplace_back(rat->GetValueAsString(r, 1));
        return out;
    }
    Layer addRaster(const std::string& path)
    {
        auto group = map.query<ILayerGroup>();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        Layer layer = group->count() > 0 ? group->layer(0) : Layer();
        for (int i = 0; i < group->count(); ++i)
            if (std::none_of(added.begin(), added.end(), [&](const Layer& l) { return l.get() == group->layer(i).get(); }))
                layer = group->layer(i);
        if (layer) {
            layer->setName("classes");
            layer->setTitle("classes");
            added.push_back(layer);
        }
        return layer;
    }
    static int columnOf(CKvgrid* grid, const QString& name)
    {
        for (int c = 1; c < grid->GetColumnCount(); ++c)
            if (grid->GetCellText(0, c) == name) return c;
        return -1;
    }
};

}  // namespace

TEST_F(RasterTableEditTest, AValueChangedInTheWindowIsUndoneAndSavedIntoTheRastersAuxFile)
{
    const std::string path = classRaster();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path + ".aux.xml")));
    ASSERT_EQ(storedClasses(path), (std::vector<std::string>{"Water", "Grass", "Rock"}));
    Layer raster = addRaster(path);
    ASSERT_TRUE(raster);

    // The only table of the map: Start Editing is offered and opens its window for editing.
    ASSERT_TRUE(enabled(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(frame()->IsEditing);
    CWorkSpaceTableBar* tables = kv::panes::TableContentsPane();
    ASSERT_TRUE(tables);
    auto* window = qobject_cast<CDlgDBTable*>(tables->WindowOfDataset(raster.get()));
    ASSERT_TRUE(window) << "the raster's table window opened with the session";
    EXPECT_TRUE(window->IsEditable());
    QApplication::processEvents();
    window->grab();
    CKvgrid* grid = window->grid();
    const int classColumn = columnOf(grid, QStringLiteral("Class"));
    const int areaColumn = columnOf(grid, QStringLiteral("Area"));
    ASSERT_GT(classColumn, 0);
    ASSERT_GT(areaColumn, 0);
    ASSERT_EQ(grid->GetCellText(2, classColumn), QStringLiteral("Grass"));

    // Changed in the window; a number that is none is refused.
    grid->SetCellText(2, classColumn, QStringLiteral("Forest"));
    EXPECT_EQ(grid->GetCellText(2, classColumn), QStringLiteral("Forest"));
    messages.clear();
    grid->SetCellText(2, areaColumn, QStringLiteral("plenty"));
    EXPECT_EQ(messages.size(), 1u) << "a text is no area";
    // Taken back and made again in the window; nothing reaches the file yet.
    window->UndoEdit(false);
    window->grab();
    EXPECT_EQ(grid->GetCellText(2, classColumn), QStringLiteral("Grass"));
    window->UndoEdit(true);
    window->grab();
    EXPECT_EQ(grid->GetCellText(2, classColumn), QStringLiteral("Forest"));
    EXPECT_EQ(storedClasses(path), (std::vector<std::string>{"Water", "Grass", "Rock"}));

    // A save that fails before the new file takes the old one's place
    // changes nothing on disk and keeps the edit.
    {
        kv::engine::ScopedSwapHook hook([](kv::engine::SwapStep step, int) {
            return step == kv::engine::SwapStep::Prepared ? ENOSPC : 0;
        });
        messages.clear();
        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
        ASSERT_EQ(messages.size(), 1u) << "the failed save is told";
    }
    EXPECT_EQ(storedClasses(path), (std::vector<std::string>{"Water", "Grass", "Rock"}));
    EXPECT_EQ(grid->GetCellText(2, classColumn), QStringLiteral("Forest"));

    // Save Edits writes it; a fresh open of the raster reads it.
    messages.clear();
    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(storedClasses(path), (std::vector<std::string>{"Water", "Forest", "Rock"}));

    // After the save the session goes on; Stop Editing without edits asks and drops nothing.
    grid->SetCellText(3, classColumn, QStringLiteral("Scree"));
    answers["classes"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_FALSE(frame()->IsEditing);
    EXPECT_FALSE(window->IsEditable());
    EXPECT_EQ(storedClasses(path), (std::vector<std::string>{"Water", "Forest", "Rock"})) << "No drops the edit";
    window->grab();
    EXPECT_EQ(grid->GetCellText(3, classColumn), QStringLiteral("Rock"));
}

TEST_F(RasterTableEditTest, StopEditingAsksAboutTheTableOnlyWhenItHoldsEdits)
{
    const std::string path = classRaster();
    ASSERT_FALSE(path.empty());
    Layer raster = addRaster(path);
    ASSERT_TRUE(raster);
    // Were the question asked, Cancel would keep the session going.
    answers["classes"] = kv::framework::IDCANCEL;

    // Unchanged, saved or not: nothing to ask, the session ends.
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(frame()->IsEditing);
    messages.clear();
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(frame()->IsEditing);

    // Changed: the question is a real choice and Cancel keeps the edit.
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CWorkSpaceTableBar* tables = kv::panes::TableContentsPane();
    auto* window = qobject_cast<CDlgDBTable*>(tables->WindowOfDataset(raster.get()));
    ASSERT_TRUE(window);
    window->grab();
    CKvgrid* grid = window->grid();
    const int classColumn = columnOf(grid, QStringLiteral("Class"));
    ASSERT_GT(classColumn, 0);
    grid->SetCellText(1, classColumn, QStringLiteral("Lake"));
    messages.clear();
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_EQ(messages, (std::vector<std::string>{"Save changes to 'classes'?"}));
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_EQ(grid->GetCellText(1, classColumn), QStringLiteral("Lake"));
    EXPECT_EQ(storedClasses(path), (std::vector<std::string>{"Water", "Grass", "Rock"}));

    // Saved, then unchanged since: ends without a question again.
    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    EXPECT_EQ(storedClasses(path), (std::vector<std::string>{"Lake", "Grass", "Rock"}));
    messages.clear();
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(frame()->IsEditing);
}
