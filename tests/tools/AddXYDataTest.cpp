// Add XY Data through the Tools command: a delimited-text table read through
// the dialog's add-table button becomes a point layer whose coordinates come
// from the chosen fields (text read the same under a decimal-comma locale),
// with Z when a Z field is chosen, long texts cut to the output's width, the
// chosen coordinate system, and the layer offered to the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <optional>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/data/DataFormats.h"
#include "engine/data/IOutputClasses.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestLocales.h"
#include "tools/AddXYData.h"
#include "tools/CDlgAddXY.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

TEST(AddXYData, CoordinatesOfValues)
{
    const std::pair<kv::engine::FieldValue, double> cases[] = {
        {int64_t(7), 7.0},          {2.5, 2.5},           {std::string("12.25"), 12.25},
        {std::string("-3e2"), -300.0}, {std::string("12,25"), 0.0}, {std::string("12.5m"), 0.0},
        {std::string(" 4"), 0.0},   {std::string(""), 0.0}, {std::string("+4"), 0.0},
        {std::string("inf"), 0.0},  {kv::engine::FieldValue{}, 0.0}};
    for (const auto& [value, expected] : cases)
        EXPECT_DOUBLE_EQ(kv::tools::CoordinateOfValue(value), expected) << kv::engine::toText(value);
}

namespace {

struct XYPoint {
    double x, y, z;
    std::string name, note;
};

std::vector<XYPoint> pointsOf(const QString& path, int32_t* code)
{
    std::vector<XYPoint> out;
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(path.toStdString());
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return out;
    if (auto shp = fc.query<IShapefileFeatureClass>()) *code = shp->shapeCode();
    if (auto kvg = fc.query<IKvgFeatureClass>()) *code = kvg->shapeCode();
    for (auto c = fc->search(nullptr); auto f = c->next();) {
        ComPtr<IGeometry> g = f->geometry();
        auto p = g.query<IPoint>();
        auto pz = g.query<IPointZ>();
        out.push_back({p ? p->x() : NAN, p ? p->y() : NAN, pz && g->hasZ() ? pz->z() : NAN,
                       kv::engine::toText(f->valueByName("name")), kv::engine::toText(f->valueByName("note"))});
    }
    return out;
}

}  // namespace

TEST_F(AppTest, AddXYDataWritesOnePointPerRowAndOffersTheLayer)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));

    // 301 bytes, mostly two-byte characters: cut at a character boundary within 254 bytes.
    const std::string longNote(300, 'x'), wide = [] {
        // One byte ahead of two-byte characters: byte 254 would split one.
        std::string s = "a";
        for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
        return s;
    }();
    const std::string exact(254, 'e');
    const QString csv = scratch.filePath("sites.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,x,y,z,note\r\n");
        f.write("a,1.5,2.25,10,plain\r\n");
        f.write(("b,abc,-3,," + longNote + "\r\n").c_str());
        f.write(("c,,1e3,7.5," + wide + "\r\n").c_str());
        f.write(("d,12.5,1,2," + exact + "\r\n").c_str());
    }

    struct Case {
        const char* output;
        bool withZ;
        bool decimalComma;
        int32_t code;
    } cases[] = {
        {"xy.kvg", false, false, 1},
        {"xyz.shp", true, false, 11},
        {"xyz_comma.kvg", true, true, 11},
    };
    for (const Case& c : cases) {
        // The whole locale switched while the program runs: a decimal comma and a dotless i.
        std::optional<kv::test::TurkishLocale> comma;
        if (c.decimalComma) comma.emplace();
        const QString out = scratch.filePath(c.output);
        QString shownSystem;
        bool okBeforeTable = true;
        QStringList xItems;
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            if (auto* picker = dynamic_cast<kv::engine::SpatialReferenceDialog*>(&d))
                return picker->choose("EPSG:3035") ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
            if (!dynamic_cast<CDlgAddXY*>(&d)) return kv::framework::IDCANCEL;
            okBeforeTable = findControlAs<QPushButton>(&d, 1)->isEnabled();
            UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& r) {
                if (r.open) return kv::framework::FileDialogResult{true, {csv}, 1};
                return kv::framework::FileDialogResult{true, {out}, out.endsWith(".shp") ? 2 : 1};
            });
            findControlAs<QPushButton>(&d, 1074)->click();
            auto* x = findControlAs<QComboBox>(&d, 1161);
            for (int i = 0; i < x->count(); ++i) xItems << x->itemText(i);
            x->setCurrentText("x");
            findControlAs<QComboBox>(&d, 1162)->setCurrentText("y");
            auto* z = findControlAs<QComboBox>(&d, 1163);
            EXPECT_EQ(z->currentIndex(), 0) << "no Z at first";
            if (c.withZ) z->setCurrentText("z");
            findControlAs<QPushButton>(&d, 4807)->click();
            shownSystem = findControlAs<QLabel>(&d, 4806)->text();
            return kv::framework::IDOK;
        });
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        auto group = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap());
        const int before = group->count();
        QAction* command = frame->router()->action(ID_TOOLS_ADD_XY_DATA);
        frame->router()->updateAction(command);
        ASSERT_TRUE(command->isEnabled()) << "offered with an active map";
        frame->router()->execute(ID_TOOLS_ADD_XY_DATA);
        UiSeam::setDialogResponder({});
        UiSeam::setFileResponder({});
        UiSeam::setMessageResponder({});

        EXPECT_FALSE(okBeforeTable) << "no OK before a table is chosen";
        EXPECT_EQ(xItems, QStringList({"name", "x", "y", "z", "note"})) << "delimited text keeps no types";
        EXPECT_TRUE(shownSystem.contains("LAEA")) << shownSystem.toStdString();
        ASSERT_FALSE(UiSeam::messages().empty()) << c.output;
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP))
            << UiSeam::messages().front().text.toStdString();
        EXPECT_EQ(group->count(), before + 1) << "Yes adds the points to the map";

        int32_t code = 0;
        const std::vector<XYPoint> points = pointsOf(out, &code);
        EXPECT_EQ(code, c.code) << c.output;
        ASSERT_EQ(points.size(), 4u) << c.output;
        const double z = c.withZ ? 0 : NAN;
        const XYPoint expected[] = {{1.5, 2.25, c.withZ ? 10 : z, "a", "plain"},
                                    {0, -3, z, "b", ""},
                                    {0, 1000, c.withZ ? 7.5 : z, "c", ""},
                                    {12.5, 1, c.withZ ? 2 : z, "d", exact}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(points[i].x, expected[i].x) << c.output << " row " << i;
            EXPECT_DOUBLE_EQ(points[i].y, expected[i].y) << c.output << " row " << i;
            if (c.withZ) EXPECT_DOUBLE_EQ(points[i].z, expected[i].z) << c.output << " row " << i;
            else
                EXPECT_TRUE(std::isnan(points[i].z)) << "2-D points";
            EXPECT_EQ(points[i].name, expected[i].name);
        }
        EXPECT_EQ(points[0].note, "plain");
        EXPECT_EQ(points[1].note, std::string(254, 'x')) << "cut to the text width, not dropped";
        EXPECT_EQ(points[2].note, wide.substr(0, 253)) << "126 whole two-byte characters after the first";
        EXPECT_EQ(points[3].note, exact) << "254 bytes fit";
        ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(out.toStdString());
        ComPtr<ISpatialReference> sr = fc ? fc.query<IVovDataset>()->spatialReference() : nullptr;
        ASSERT_TRUE(sr) << "the chosen system";
        EXPECT_EQ(sr->name(), "ETRS89-extended / LAEA Europe");
    }
    app.ExitInstance();
}
