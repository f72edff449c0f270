// Printing and exporting a document from the command line, with nobody to
// ask whether its data may be read over the network.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <cpl_conv.h>

#include "app/CKestrava3App.h"
#include "document/NetworkConsentStore.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestHttpServer.h"

using kv::test::LayoutProgram;
using kv::test::TestHttpServer;

TEST_F(LayoutProgram, ACommandLineExportKeepsNetworkDataOfflineUnlessAllowedAndNeverHangs)
{
    // The map of squares and a layer whose data a server holds that never answers.
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    auto group = program.view->GetActiveMap().query<ILayerGroup>();
    group->add(kv::test::squaresLayer("Remote", {{40, 40, 5}}).query<IMapLayer>().get());
    const QString path = kv::test::savedPath("network-export.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    QString text = QString::fromUtf8(kv::test::readAll(path));
    const QRegularExpression stored(QStringLiteral("path=\"[^\"]*Remote\\.geojson\""));
    ASSERT_TRUE(text.contains(stored));
    text.replace(stored, QStringLiteral("path=\"/vsicurl/%1\"").arg(QString::fromStdString(silent.url("r.geojson"))));
    kv::test::writeAll(path, text.toUtf8());
    program.app->ExitInstance();
    program.app.reset();
    // The read timeout the program sets, made short as a user could make it.
    const char* before = CPLGetConfigOption("GDAL_HTTP_LOW_SPEED_TIME", nullptr);
    const std::string kept = before ? before : "";
    CPLSetConfigOption("GDAL_HTTP_LOW_SPEED_TIME", "1");

    const QString png = kv::test::savedPath("network-export.png");
    auto exportMap = [&] {
        QFile::remove(png);
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/xm"), path, png});
        EXPECT_FALSE(app.InitInstance()) << "the program ends after exporting";
        app.ExitInstance();
    };
    testing::internal::CaptureStderr();
    exportMap();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(silent.connections(), 0);
    EXPECT_NE(said.find(silent.place()), std::string::npos) << said;
    EXPECT_NE(said.find("offline"), std::string::npos) << said;
    EXPECT_FALSE(QImage(png).isNull()) << "the rest of the map is exported";

    // Allowed for this document before, the export reaches the server and
    // ends within the timeout.
    RememberNetworkPlaces(path, {silent.place()});
    QElapsedTimer clock;
    clock.start();
    exportMap();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_GE(silent.connections(), 1);
    EXPECT_FALSE(QImage(png).isNull());
    CPLSetConfigOption("GDAL_HTTP_LOW_SPEED_TIME", before ? kept.c_str() : nullptr);
}
