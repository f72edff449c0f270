// The type a save dialog shows first is the type of the name it opens with:
// Browse then Save, as proposed, keeps the proposed file's format (the type
// chosen decides the output's ending). Driven
// through the real file dialog, as a user answers it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/data/FeatureAccess.h"
#include "common/files/OutputPaths.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/ControlId.h"
#include "tests/support/RealFileDialog.h"
#include "tests/support/TestSupport.h"
#include "tools/CDlgExportTable.h"

using kv::framework::UiSeam;

TEST(OutputTypeDialog, SaveKeepsTheTypeOfTheNameProposedOrTyped)
{
    const QDir dir(QString::fromStdString(kv::test::scratchDir()));
    const auto& formats = kv::engine::dataFormats();
    const struct {
        const char* proposed;
        const char* typed;  // null: Save as proposed
        bool withDatabase;
        const char* expected;
        const char* shownFormat;  // the id of the type shown as the dialog opens
    } cases[] = {
        {"out.shp", nullptr, false, "out.shp", "shapefile"},
        {"out.kvg", nullptr, false, "out.kvg", "kvg"},
        {"out.gpkg", nullptr, true, "out.gpkg", "gpkg"},
        {"out.csv", nullptr, true, "out.csv", "csv"},
        // The type shown decides the ending, whatever is typed.
        {"out.shp", "renamed.kvg", false, "renamed.shp", "shapefile"},
        {"out.shp", "plain", false, "plain.shp", "shapefile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.proposed) + " " + (c.typed ? c.typed : "as proposed"));
        QString shown;
        kv::test::RealFileDialog answer([&](QFileDialog& f) {
            shown = f.selectedNameFilter();
            return c.typed ? QString::fromLatin1(c.typed) : QString();
        });
        const QString chosen = kv::files::askOutputFeatureFile(dir.filePath(c.proposed), c.withDatabase);
        EXPECT_EQ(answer.answered(), 1);
        EXPECT_EQ(chosen, dir.filePath(c.expected));
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(formats.byId(c.shownFormat)->displayName())))
            << shown.toStdString();
    }
}

// Export Data's own dialog: records.txt stays a text file through Browse and Save.
TEST(OutputTypeDialog, ExportDataBrowseKeepsATextFile)
{
    kv::engine::ensureGdal();
    const QDir dir(QString::fromStdString(kv::test::scratchDir()));
    const QString dbf = dir.filePath("records_source.dbf");
    {
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        std::unique_ptr<GDALDataset> ds(driver->Create(dbf.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("records_source", nullptr, wkbNone, nullptr);
        OGRFieldDefn name("NAME", OFTString);
        layer->CreateField(&name);
        OGRFeature f(layer->GetLayerDefn());
        f.SetField("NAME", "a");
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    kv::com::ComPtr<ITableSource> table = OpenTableFile(dbf);
    ASSERT_TRUE(table);
    for (const char* name : {"records.txt", "records.dbf"}) {
        SCOPED_TRACE(name);
        const QString proposed = dir.filePath(name);
        QString after;
        int answered = 0;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* edit = kv::framework::findControlAs<QLineEdit>(&d, 1015);
            edit->setText(proposed);
            kv::test::RealFileDialog answer([](QFileDialog&) { return QString(); });
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (kv::framework::controlId(b) == 1074) b->click();
            answered = answer.answered();
            after = edit->text();
            return kv::framework::IDCANCEL;
        });
        CDlgExportTable dialog(table.get(), {});
        dialog.DoModal();
        UiSeam::setDialogResponder({});
        EXPECT_EQ(answered, 1);
        EXPECT_EQ(after, proposed);
    }
}
