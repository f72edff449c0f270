#pragma once
// A map control showing a map of 400 x 400 pixels over map units 0..400 in
// both directions, with a geometry editor and the tools made by their class
// identifiers; mouse events go through the control's widget in device pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>

#include <ogrsf_frmts.h>

#include <map>
#include <string>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/control/MapCtrl.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/editing/EditToolClassIds.h"
#include "engine/editing/EditToolRegistry.h"
#include "engine/editing/GeometryEditTool.h"
#include "engine/editing/IEditTools.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

// Writes a layer of WKT shapes (fids 1, 2, ...) with a NAME field into a new
// data source of the driver ("ESRI Shapefile" or "GPKG").
inline bool writeLayer(const std::string& driver, const std::string& path, const char* name, OGRwkbGeometryType type,
                       const std::vector<std::string>& wkts)
{
    kv::engine::ensureGdal();
    auto ds = kv::engine::createVectorDataset(driver.c_str(), path, kv::engine::dataFormats());
    if (!ds) return false;
    OGRLayer* layer = ds->CreateLayer(name, nullptr, type, nullptr);
    OGRFieldDefn field("NAME", OFTString);
    layer->CreateField(&field);
    int n = 0;
    for (const std::string& wkt : wkts) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* g = nullptr;
        if (OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g) != OGRERR_NONE) return false;
        f.SetGeometryDirectly(g);
        f.SetField("NAME", ("f" + std::to_string(++n)).c_str());
        if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
    }
    return true;
}

class EditToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool once = [] {
            kv::engine::registerCartoClasses();
            kv::engine::registerGeometryEditTool();
            kv::engine::registerEditTools();
            return true;
        }();
        (void)once;
        ctrl = kv::engine::MapCtrl::create();
        ctrl->widget()->resize(400, 400);
        map = kv::com::make<kv::engine::Map>();
        ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
        ctrl->setExtent({0, 0, 400, 400});
        editor = kv::com::createInstance<IGeometryEditTool>(kv::engine::clsid::GeometryEditTool);
    }
    void TearDown() override
    {
        ctrl->setCurrentTool(nullptr);
        kv::framework::UiSeam::setDialogResponder(nullptr);
    }

    // Adds a layer of shapes to the map (drawn beneath earlier ones).
    kv::com::ComPtr<kv::engine::FeatureLayer> addLayer(const std::string& driver, const std::string& file,
                                                       OGRwkbGeometryType type, const std::vector<std::string>& wkts)
    {
        const std::string path = scratchDir() + "/" + file;
        paths[file] = path;
        EXPECT_TRUE(writeLayer(driver, path, "shapes", type, wkts)) << path;
        auto layer = kv::com::make<kv::engine::FeatureLayer>();
        layer->openData(path);
        map->add(static_cast<IMapLayer*>(layer.get()));
        return layer;
    }

    // A tool by its class identifier, bound to the editor and made current.
    kv::com::ComPtr<IEditTool> useTool(const CLSID& id)
    {
        auto tool = kv::com::createInstance<IEditTool>(id);
        EXPECT_TRUE(tool);
        if (!tool) return tool;
        tool->bind(editor.get(), nullptr);
        ctrl->setCurrentTool(tool.get());
        return tool;
    }

    QPoint device(double mx, double my)
    {
        return ctrl->display()->transformation()->mapToDevice(mx, my).toPoint();
    }
    WKSPoint mapAt(QPoint d) { return ctrl->display()->transformation()->deviceToMap(d.x(), d.y()); }

    void send(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(p), ctrl->widget()->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(ctrl->widget(), &e);
    }
    void press(QPoint p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void release(QPoint p) { send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void move(QPoint p, bool held = false)
    {
        send(QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
    }
    // A click at a device point (the cursor moves there first, as a real one does).
    void click(QPoint p)
    {
        move(p);
        press(p);
        release(p);
    }
    void clickMap(double mx, double my) { click(device(mx, my)); }

    // The vertices of a part of the sketch.
    std::vector<WKSPoint> vertices(int32_t part = 0)
    {
        std::vector<WKSPoint> out;
        if (part >= editor->partCount()) return out;
        for (int32_t i = 0; i < editor->vertexCount(part); ++i) {
            const SketchVertex v = editor->vertex(part, i);
            out.push_back({v.x, v.y});
        }
        return out;
    }
    // Map units of one device pixel.
    double pixel() { return ctrl->display()->transformation()->mapUnitsPerPixel(); }

    kv::com::ComPtr<IMapCtrl> ctrl;
    kv::com::ComPtr<kv::engine::Map> map;
    kv::com::ComPtr<IGeometryEditTool> editor;
    std::map<std::string, std::string> paths;  // of the files addLayer wrote
};

// Answers the tools' value dialogs with the given texts, one list per dialog.
inline void answerDialogs(std::vector<std::vector<QString>> answers, int* asked = nullptr)
{
    kv::framework::UiSeam::setDialogResponder([answers, asked, next = size_t(0)](QDialog& d) mutable {
        if (asked) ++*asked;
        if (next >= answers.size()) return int(kv::framework::IDCANCEL);
        const std::vector<QString>& values = answers[next++];
        for (size_t i = 0; i < values.size(); ++i) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("value%1").arg(i));
            if (!edit) return int(kv::framework::IDCANCEL);
            edit->setText(values[i]);
        }
        return int(kv::framework::IDOK);
    });
}

}  // namespace kv::test
