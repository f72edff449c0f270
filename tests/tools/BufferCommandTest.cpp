// The map view's Buffer command as the user meets it: offered once the map
// holds a feature layer, its dialog filled and accepted, the refusals told,
// and the written file added to the map on Yes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include "common/strings/LocalizedStrings.h"
#include "common/values/ValueStore.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "engine/data/DataFormats.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;
using kv::framework::UiSeam;

namespace {

int layerCount(CMainFrame* frame)
{
    return kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count();
}

}  // namespace

TEST_F(AppTest, BufferCommandFollowsTheFeatureLayersAndAddsItsOutput)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    kv::framework::CommandRouter* router = frame->router();
    auto enabled = [router](int id) {
        QAction* a = router->action(id);
        router->updateAction(a);
        return a->isEnabled();
    };
    EXPECT_FALSE(enabled(ID_TOOLS_BUFFER)) << "no feature layer in the map";
    addSampleLayer(frame, "world.shp");
    ASSERT_EQ(layerCount(frame), 1);
    EXPECT_TRUE(enabled(ID_TOOLS_BUFFER));

    const QString out = QString::fromStdString(kv::test::scratchDir()) + "/world_buffer.shp";
    struct Case {
        QString path;
        uint32_t refusal;  // 0: written
    } cases[] = {
        {QString::fromStdString(kv::test::samplePath("world.shp")), IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA},
        {QString::fromStdString(kv::test::samplePath("world.shp")).chopped(4) + ".KVG", IDS_DBF_FILE_SHARING_VIOLATION_PLEASE},
        {out, 0},
    };
    for (const Case& c : cases) {
        bool proposed = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1017);
            auto* distance = kv::framework::findControlAs<QLineEdit>(&d, 1013);
            auto* unit = kv::framework::findControlAs<QComboBox>(&d, 1027);
            if (!path || !distance || !unit) return kv::framework::IDCANCEL;
            proposed = path->text().endsWith("_Buffer.kvg");
            path->setText(c.path);
            distance->setText("1");
            return kv::framework::IDOK;
        });
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        router->execute(ID_TOOLS_BUFFER);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_TRUE(proposed) << "the output is proposed beside the layer's data";
        ASSERT_FALSE(UiSeam::messages().empty()) << c.path.toStdString();
        if (c.refusal) {
            EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(c.refusal)) << c.path.toStdString();
            EXPECT_EQ(layerCount(frame), 1);
            continue;
        }
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
        EXPECT_EQ(layerCount(frame), 2) << "Yes adds the written file to the map";
        auto written = kv::engine::openFeatureClass(out.toStdString());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->featureCount(nullptr), 177);
        EXPECT_EQ(written->geometryKind(), kGeometryPolygon);
    }
    app.ExitInstance();
}

// The quality option chosen in the dialog becomes the process's buffer settings
// as OK is pressed, before the output path is checked (a refused path still
// leaves them set for the buffers that follow).
TEST_F(AppTest, BufferQualityOptionSetsTheProcessBufferSettings)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    auto& store = kv::values::ValueStore::instance();
    struct Case {
        int option;
        double angular;
        int64_t quadrant;
    } cases[] = {{0, 0.01745328, 30}, {2, 0.436332, 2}, {1, 0.0872664, 5}};
    for (const Case& c : cases) {
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* option = kv::framework::findControlAs<QComboBox>(&d, 1139);
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1017);
            if (!option || !path) return kv::framework::IDCANCEL;
            EXPECT_EQ(option->currentIndex(), 1) << "Default is proposed";
            option->setCurrentIndex(c.option);
            path->setText(QString::fromStdString(kv::test::samplePath("world.shp")));
            return kv::framework::IDOK;
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDOK; });
        UiSeam::clearLog();
        frame->router()->execute(ID_TOOLS_BUFFER);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        ASSERT_FALSE(UiSeam::messages().empty());
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA));
        EXPECT_DOUBLE_EQ(store.real(kv::values::kBufferAngularTolerance, -1), c.angular) << c.option;
        EXPECT_DOUBLE_EQ(store.real(kv::values::kBufferDistanceTolerance, -1), 0.0) << c.option;
        EXPECT_EQ(store.integer(kv::values::kBufferQuadrant, -1), c.quadrant) << c.option;
    }
    app.ExitInstance();
}
