#pragma once
// Shared set-ups of the document tests: a document with its (hidden) map view,
// and a shown view of 600 x 400 with its document.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <array>
#include <initializer_list>
#include <memory>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

// A new document bound to a map view that is never shown.
struct DocumentSession {
    DocumentSession()
    {
        ::RegisterDocumentClasses();
        view = new CKestrava3View;
        doc = std::make_unique<CKestrava3Doc>();
        doc->setMapView(view);
        doc->OnNewDocument();
    }
    ~DocumentSession()
    {
        doc.reset();
        delete view;
    }
    CKestrava3View* view;
    std::unique_ptr<CKestrava3Doc> doc;
};

// A shown view of 600 x 400 with its new document and default view settings.
struct ShownViewFixture : ::testing::Test {
    CKestrava3View* view = nullptr;
    std::unique_ptr<CKestrava3Doc> doc;

    void SetUp() override
    {
        mapViewSettings() = MapViewSettings{};
        view = new CKestrava3View;
        view->resize(600, 400);
        doc = std::make_unique<CKestrava3Doc>();
        doc->setMapView(view);
        view->SetDocument(doc.get());
        doc->OnNewDocument();
        view->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        doc.reset();
        delete view;
    }
};

// A layer of the GeoJSON text, written to the scratch folder under the name.
inline kv::com::ComPtr<IFeatureLayer> geojsonLayer(const char* name, const QString& json)
{
    const QString path = QString::fromStdString(scratchDir()) + QLatin1Char('/') + QLatin1String(name) +
                         QStringLiteral(".geojson");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json.toUtf8());
    f.close();
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(kv::engine::openFeatureClass(path.toStdString()).get());
    layer.query<IMapLayer>()->setTitle(name);
    return layer;
}

// A layer of squares, each given as (x0, y0, size), written as GeoJSON to the
// scratch folder; ids and the field "n" follow the order from 1.
inline kv::com::ComPtr<IFeatureLayer> squaresLayer(const char* name, std::initializer_list<std::array<double, 3>> boxes)
{
    QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[)");
    int id = 1;
    for (const auto& b : boxes) {
        if (id > 1) json += QLatin1Char(',');
        const double x0 = b[0], y0 = b[1], x1 = b[0] + b[2], y1 = b[1] + b[2];
        json += QStringLiteral(R"({"type":"Feature","id":%1,"properties":{"n":%1},"geometry":{"type":"Polygon","coordinates":[[[%2,%3],[%4,%3],[%4,%5],[%2,%5],[%2,%3]]]}})")
                    .arg(id++)
                    .arg(x0, 0, 'f', 3)
                    .arg(y0, 0, 'f', 3)
                    .arg(x1, 0, 'f', 3)
                    .arg(y1, 0, 'f', 3);
    }
    json += QStringLiteral("]}");
    return geojsonLayer(name, json);
}

inline QString sample(const char* name) { return QString::fromStdString(samplePath(name)); }

}  // namespace kv::test
