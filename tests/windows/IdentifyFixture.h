#pragma once
// The shown program with its identify pane docked and shown, and layers of
// small squares (fields ID and NAME) at known map places, the map showing
// 0..100 in both directions.
#include <QDockWidget>
#include <QTest>

#include "engine/carto/CartoClassIds.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/control/IMapCtrl.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/panes/MapContentsFixture.h"
#include "windows/CDlgIdentify.h"
#include "windows/IdentifyPane.h"

class IdentifyTest : public MapContentsTest {
protected:
    struct Square {
        double x, y, size;
        int id;
        const char* name;
    };

    void SetUp() override
    {
        MapContentsTest::SetUp();
        identify = IdentifyPane();
        ASSERT_TRUE(identify);
        dock = program.frame->dockPane(kv::ids::ID_PANE_IDENTIFY);
        ASSERT_TRUE(dock);
        dock->show();
        QCoreApplication::processEvents();
        program.view->mapControl()->setExtent({0, 0, 100, 100});
        QCoreApplication::processEvents();
    }

    // A layer of squares written as GeoJSON to the scratch folder, put on top of the map.
    kv::com::ComPtr<IMapLayer> addSquares(const char* title, std::initializer_list<Square> squares)
    {
        QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[)");
        bool first = true;
        for (const Square& s : squares) {
            if (!first) json += QLatin1Char(',');
            first = false;
            json += QStringLiteral(R"({"type":"Feature","properties":{"ID":%1,"NAME":"%2"},"geometry":{"type":"Polygon","coordinates":[[[%3,%4],[%5,%4],[%5,%6],[%3,%6],[%3,%4]]]}})")
                        .arg(s.id)
                        .arg(QLatin1String(s.name))
                        .arg(s.x, 0, 'f', 6)
                        .arg(s.y, 0, 'f', 6)
                        .arg(s.x + s.size, 0, 'f', 6)
                        .arg(s.y + s.size, 0, 'f', 6);
        }
        json += QStringLiteral("]}");
        // Each call writes a file of its own; the layer keeps the title asked for.
        const QString file = QStringLiteral("identify-%1-%2").arg(QLatin1String(title)).arg(++serial);
        auto layer = kv::test::geojsonLayer(file.toUtf8().constData(), json);
        auto mapLayer = layer.query<IMapLayer>();
        mapLayer->setTitle(title);
        layer.query<IFieldInfos>()->setDisplayField("NAME");
        layers->add(mapLayer.get());
        identify->RefreshLayerList(nullptr);
        // The first layer of a map brings the map to its extent: the test's places stay where they were.
        QCoreApplication::processEvents();
        program.view->mapControl()->setExtent({0, 0, 100, 100});
        QCoreApplication::processEvents();
        return mapLayer;
    }

    QPoint pixelOf(double x, double y) const
    {
        return program.view->displayTransformation()->mapToDevice(x, y).toPoint();
    }
    // Map units of one pixel.
    double pixelSize() const
    {
        auto t = program.view->displayTransformation();
        return t->deviceToMap(1, 0).x - t->deviceToMap(0, 0).x;
    }
    // A click of the Identify tool at a map place (flags 1: Shift).
    void clickAt(double x, double y, int flags = 0)
    {
        const QPoint p = pixelOf(x, y);
        program.view->IdentifyWithTool(flags, QRect(p, p));
    }
    // The titles of the layer nodes and the texts of their results.
    std::vector<std::pair<QString, std::vector<QString>>> tree() const
    {
        std::vector<std::pair<QString, std::vector<QString>>> out;
        QTreeWidget* t = identify->resultTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            std::vector<QString> texts;
            for (int c = 0; c < t->topLevelItem(i)->childCount(); ++c) texts.push_back(t->topLevelItem(i)->child(c)->text(0));
            out.emplace_back(t->topLevelItem(i)->text(0), texts);
        }
        return out;
    }
    std::vector<QString> layerTitles() const
    {
        std::vector<QString> out;
        for (const auto& [title, results] : tree()) out.push_back(title);
        return out;
    }
    // The field list as "caption=value" lines.
    std::vector<QString> rows() const
    {
        std::vector<QString> out;
        QTableWidget* l = identify->fieldList();
        for (int r = 0; r < l->rowCount(); ++r) out.push_back(l->item(r, 0)->text() + QLatin1Char('=') + l->item(r, 1)->text());
        return out;
    }
    void chooseLayerEntry(int entry) { identify->layerCombo()->setCurrentIndex(entry); }

    CDlgIdentify* identify = nullptr;
    QDockWidget* dock = nullptr;
    static inline int serial = 0;
};
