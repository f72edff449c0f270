// The Export Data dialog's run as a user meets it, through its own OK and
// Cancel buttons: the records are written in a job while the dialog answers,
// Cancel under way leaves no file and keeps the dialog for another try, a
// failure is told naming the file, an OK while the run goes on is refused,
// and a layer's selection and definition query hold for the copy the job
// reads.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/data/FeatureAccess.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/sources/DataClasses.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/Job.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/TestSupport.h"
#include "tools/CDlgExportTable.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;

namespace {

// A shapefile of points (or a lone dBase table with shape false) whose
// records carry their number in N and a name "Town <N>".
void writeTowns(const std::string& path, int count, bool shape)
{
    kv::engine::ensureGdal();
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->CreateLayer("towns", nullptr, shape ? wkbPoint : wkbNone, nullptr);
    OGRFieldDefn n("N", OFTInteger);
    n.SetWidth(9);
    OGRFieldDefn name("NAME", OFTString);
    name.SetWidth(24);
    layer->CreateField(&n);
    layer->CreateField(&name);
    ASSERT_EQ(layer->StartTransaction(), OGRERR_NONE);
    for (int i = 0; i < count; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField(0, i);
        f.SetField(1, ("Town " + std::to_string(i)).c_str());
        if (shape) {
            OGRPoint p(i % 100, i / 100);
            f.SetGeometry(&p);
        }
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    ASSERT_EQ(layer->CommitTransaction(), OGRERR_NONE);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Serves this thread's events until the dialog's run has ended (at most a
// minute), asleep between them: the run's end comes to this thread as an
// event, and a loop that only polls would take a processor from the run.
bool waitForRunEnd(QDialog& dialog)
{
    QElapsedTimer clock;
    clock.start();
    QTimer bound;  // wakes the wait now and then to look at the clock
    bound.start(50);
    while (dialog.property("kvWorking").toBool() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !dialog.property("kvWorking").toBool();
}

QPushButton* button(QDialog& dialog, int id) { return findControlAs<QPushButton>(&dialog, id); }

}  // namespace

TEST(ExportDataRun, TheRecordsAreWrittenInAJobWhileTheDialogAnswersCancelLeavesNothingAndFailuresAreTold)
{
    kv::framework::ScopedResponders responders;
    // The dBase output is made by its class, as the program registers it.
    kv::engine::registerDataClasses();
    const QDir dir(QString::fromStdString(kv::test::scratchDir()));
    // Enough records for a run that lasts while the dialog is watched and cancelled.
    constexpr int kRecords = 100000;
    const QString table = dir.filePath("towns.dbf");
    writeTowns(table.toStdString(), kRecords, false);
    ComPtr<ITableSource> source = OpenTableFile(table);
    ASSERT_TRUE(source);

    const struct {
        const char* output;
        bool cancel;    // Cancel once the bar has moved
        bool okAgain;   // OK once more while the run goes on
        bool fails;     // the output's folder is missing
    } cases[] = {
        {"towns_all.csv", false, true, false},
        {"towns_all.dbf", false, false, false},
        {"towns_cancelled.csv", true, false, false},
        {"towns_cancelled.dbf", true, false, false},
        {"missing/towns.csv", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const QString out = dir.filePath(c.output);
        const QStringList before = dir.entryList(QDir::Files);
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDOK; });
        CDlgExportTable dialog(source.get(), {});
        ASSERT_TRUE(dialog.Create());
        auto* edit = findControlAs<QLineEdit>(&dialog, 1015);
        auto* bar = findControlAs<QProgressBar>(&dialog, 1278);
        QPushButton* ok = button(dialog, 1);
        QPushButton* cancel = button(dialog, 2);
        ASSERT_TRUE(edit && bar && ok && cancel);
        edit->setText(out);

        int servedWhileRunning = 0, atCancel = -1, jobsAfterOkAgain = -1;
        // A timer of the interface thread: it fires only while the thread serves events.
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
            if (bar->value() <= 0 || bar->value() >= 100) return;
            ++servedWhileRunning;
            if (c.cancel && atCancel < 0) {
                atCancel = bar->value();
                cancel->click();
            }
            if (c.okAgain && jobsAfterOkAgain < 0) {
                // What the default button or a modal run answering OK does,
                // and Enter where the run put the focus (on Cancel).
                dialog.accept();
                QTest::keyClick(cancel, Qt::Key_Return);
                jobsAfterOkAgain = kv::engine::Job::runningCount();
            }
        });
        watch.start();
        ok->click();
        EXPECT_TRUE(dialog.property("kvWorking").toBool()) << "OK returns at once, the run going on in a job";
        ASSERT_TRUE(waitForRunEnd(dialog)) << "the run ended";
        watch.stop();

        if (c.fails) {
            ASSERT_EQ(UiSeam::messages().size(), 1u);
            EXPECT_TRUE(UiSeam::messages().front().text.contains(out)) << UiSeam::messages().front().text.toStdString();
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for another try";
            EXPECT_TRUE(ok->isEnabled());
            EXPECT_TRUE(dialog.outputPath().isEmpty());
            continue;
        }
        EXPECT_GT(servedWhileRunning, 0) << "the dialog answered while the records were written";
        EXPECT_TRUE(UiSeam::messages().empty())
            << (UiSeam::messages().empty() ? std::string() : UiSeam::messages().front().text.toStdString());
        if (c.cancel) {
            EXPECT_GT(atCancel, 0);
            EXPECT_FALSE(QFile::exists(out)) << "a cancelled run leaves no file";
            EXPECT_EQ(dir.entryList(QDir::Files), before) << "nor any other";
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for another try";
            EXPECT_TRUE(ok->isEnabled() && edit->isEnabled());
            EXPECT_EQ(bar->value(), 0);
            EXPECT_TRUE(dialog.outputPath().isEmpty());
            continue;
        }
        if (c.okAgain) EXPECT_EQ(jobsAfterOkAgain, 1) << "a second OK under way starts no second run";
        EXPECT_FALSE(dialog.isVisible()) << "a written export closes the dialog";
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.outputPath(), out);
        // The content: every record in order.
        ComPtr<ITableSource> written = OpenTableFile(out);
        if (out.endsWith(".csv")) {
            const QList<QByteArray> lines = fileBytes(out).split('\n');
            ASSERT_EQ(lines.size(), kRecords + 2);  // the names, the records, nothing after the last break
            EXPECT_EQ(lines[0], "N,NAME\r");
            EXPECT_EQ(lines[1], "0,\"Town 0\"\r");
            EXPECT_EQ(lines[kRecords], QByteArray::number(kRecords - 1) + ",\"Town " +
                                           QByteArray::number(kRecords - 1) + "\"\r");
            continue;
        }
        GDALDatasetUniquePtr ds(GDALDataset::Open(out.toUtf8().constData(), GDAL_OF_VECTOR));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        ASSERT_EQ(layer->GetFeatureCount(), kRecords);
        OGRFeatureUniquePtr last(layer->GetFeature(kRecords - 1));
        ASSERT_TRUE(last);
        EXPECT_EQ(last->GetFieldAsInteger("N"), kRecords - 1);
        EXPECT_STREQ(last->GetFieldAsString("NAME"), ("Town " + std::to_string(kRecords - 1)).c_str());
    }
}

// A layer's export reads a copy of its data in the job: only the selected
// features that its definition query keeps, as the layer shows them.
TEST(ExportDataRun, ALayersSelectionAndDefinitionQueryHoldInTheJob)
{
    kv::framework::ScopedResponders responders;
    const QDir dir(QString::fromStdString(kv::test::scratchDir()));
    const QString shp = dir.filePath("towns.shp");
    writeTowns(shp.toStdString(), 100, true);
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(shp.toStdString());
    layer->setDefinitionQuery("N < 50");
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : {10, 20, 60, 70}) filter.query<IQueryFilter>()->addId(id);
    layer.query<IFeatureSelection>()->select(filter.query<IFeatureFilter>().get(), kSelectReplace);

    for (const bool selectedOnly : {true, false}) {
        SCOPED_TRACE(selectedOnly ? "selected" : "all");
        const QString out = dir.filePath(selectedOnly ? "selected.csv" : "all.csv");
        CDlgExportTable dialog(layer.query<IUnknown>().get(), {});
        ASSERT_TRUE(dialog.Create());
        auto* choice = findControlAs<QComboBox>(&dialog, 1130);
        ASSERT_TRUE(choice && choice->count() == 2);
        EXPECT_EQ(choice->currentIndex(), 1) << "the selection is offered first";
        choice->setCurrentIndex(selectedOnly ? 1 : 0);
        findControlAs<QLineEdit>(&dialog, 1015)->setText(out);
        button(dialog, 1)->click();
        ASSERT_TRUE(waitForRunEnd(dialog));
        EXPECT_EQ(dialog.outputPath(), out);
        const QList<QByteArray> lines = fileBytes(out).split('\n');
        if (selectedOnly) {
            ASSERT_EQ(lines.size(), 4);
            EXPECT_TRUE(lines[1].contains("\"Town 10\"")) << lines[1].toStdString();
            EXPECT_TRUE(lines[2].contains("\"Town 20\"")) << lines[2].toStdString();
        } else {
            EXPECT_EQ(lines.size(), 52) << "the 50 the definition query keeps";
        }
    }
}
