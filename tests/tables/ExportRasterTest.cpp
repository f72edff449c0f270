// Export > Raster in the map contents' menu of a raster layer: the Export
// Raster dialog proposes an output beside the source, and writes the cells
// inside the extent the user gives at the size the user gives; the new file
// is then added to the map on request.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include "engine/carto/IRasterLayer.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"
#include "tests/panes/TestRasters.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

class ExportRasterTest : public MapContentsTest {
protected:
    // Types a text as the user does: the edit's edited signal follows.
    static void type(QDialog& d, int id, const QString& text)
    {
        auto* edit = findControlAs<QLineEdit>(&d, id);
        ASSERT_TRUE(edit) << id;
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }
    static QString textOf(QDialog& d, int id)
    {
        auto* edit = findControlAs<QLineEdit>(&d, id);
        return edit ? edit->text() : QString();
    }
};

}  // namespace

TEST_F(ExportRasterTest, ExportRasterWritesTheCellsOfTheGivenExtentAtTheGivenSize)
{
    // 4 x 4 cells of 2 m from (1000, 5000): the value of a cell is column + 10 x row.
    kv::test::TestRaster r;
    r.name = "exportsource.tif";
    r.columns = r.rows = 4;
    r.value = [](int, int column, int row) { return double(column + 10 * row); };
    const std::string source = kv::test::writeTestRaster(r);
    ASSERT_FALSE(source.empty());
    const QString folder = QFileInfo(QString::fromStdString(source)).absolutePath();
    const QString output = folder + QStringLiteral("/quadrant.tif");
    QFile::remove(output);
    QFile::remove(folder + QStringLiteral("/exportsource_Export.kvr"));
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(source), false, &reason))
        << reason.toStdString();
    settle();
    ComPtr<IMapLayer> layer;
    for (int i = 0; i < layers->count(); ++i)
        if (layers->layer(i).query<IRasterLayer>()) layer = layers->layer(i);
    ASSERT_TRUE(layer);
    const int before = layers->count();

    struct Seen {
        QString proposed, columns, rows, cellWidth;
    } seen;
    UiSeam::setDialogResponder([&](QDialog& d) {
        seen = {textOf(d, 1288), textOf(d, 1015), textOf(d, 1016), textOf(d, 1287)};
        // The upper right quarter, each source cell as 2 x 2 cells.
        findControlAs<QRadioButton>(&d, 6105)->click();
        type(d, 1018, QStringLiteral("1004"));
        type(d, 1022, QStringLiteral("4996"));
        findControlAs<QRadioButton>(&d, 6111)->click();
        type(d, 1015, QStringLiteral("4"));
        type(d, 1016, QStringLiteral("4"));
        type(d, 1288, output);
        return int(kv::framework::IDOK);
    });
    std::vector<QString> asked;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        asked.push_back(m.text);
        return int(kv::framework::IDYES);
    });

    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(layer.get()));
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_EXPORT_RASTER));
    pane->RunCommand(ID_LAYER_EXPORT_RASTER);

    EXPECT_EQ(seen.proposed, folder + QStringLiteral("/exportsource_Export.kvr"));
    EXPECT_EQ(seen.columns, QStringLiteral("4"));
    EXPECT_EQ(seen.rows, QStringLiteral("4"));
    EXPECT_EQ(seen.cellWidth, QStringLiteral("2"));

    GDALDatasetUniquePtr written(GDALDataset::Open(output.toUtf8().constData(), GDAL_OF_RASTER));
    ASSERT_TRUE(written) << "nothing written";
    ASSERT_EQ(written->GetRasterXSize(), 4);
    ASSERT_EQ(written->GetRasterYSize(), 4);
    double gt[6] = {};
    ASSERT_EQ(written->GetGeoTransform(gt), CE_None);
    EXPECT_DOUBLE_EQ(gt[0], 1004);
    EXPECT_DOUBLE_EQ(gt[1], 1);
    EXPECT_DOUBLE_EQ(gt[3], 5000);
    EXPECT_DOUBLE_EQ(gt[5], -1);
    std::vector<double> cells(16);
    ASSERT_EQ(written->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 4, 4, cells.data(), 4, 4, GDT_Float64, 0, 0, nullptr),
              CE_None);
    const std::vector<double> expected = {2, 2, 3, 3, 2, 2, 3, 3, 12, 12, 13, 13, 12, 12, 13, 13};
    EXPECT_EQ(cells, expected);

    // Asked once, and on Yes the new file is a layer of the map.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Do you want to add this layer to the map?"));
    ASSERT_EQ(layers->count(), before + 1);
    bool added = false;
    for (int i = 0; i < layers->count(); ++i)
        if (auto raster = layers->layer(i).query<IRasterLayer>(); raster && raster->path() == output.toStdString()) added = true;
    EXPECT_TRUE(added);
}
