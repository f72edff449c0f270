#include "panes/LayerSourcePage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/data/IRaster.h"
#include "engine/geometry/IGeometry.h"
#include "engine/geometry/ISpatialReference.h"

using kv::com::ComPtr;

namespace {
QString geometryText(IFeatureClass* fc)
{
    QString text;
    switch (fc->geometryKind()) {
    case kGeometryPoint: text = fc->isMultiPoint() ? QStringLiteral("Multipoint") : QStringLiteral("Point"); break;
    case kGeometryLine: text = QStringLiteral("Polyline"); break;
    case kGeometryPolygon: text = QStringLiteral("Polygon"); break;
    default: return QStringLiteral("None (table)");
    }
    return fc->hasZ() ? text + QStringLiteral(" with Z values") : text;
}

QString formatText(const std::string& path)
{
    const auto& formats = kv::engine::dataFormats();
    std::vector<const kv::engine::DataFormat*> found = formats.identify(path);
    if (!found.empty()) return QString::fromStdString(found.front()->displayName());
    if (const kv::engine::DataFormat* f = formats.forEnding(path)) return QString::fromStdString(f->displayName());
    return QStringLiteral("Unknown");
}
}  // namespace

bool LayerSourcePage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (auto l = o.query<IMapLayer>()) {
            if (!o.query<ILayerStatus>() || o.query<IGroupLayer>()) return false;
            layer_ = l;
            return true;
        }
    return false;
}

std::vector<std::pair<QString, QString>> LayerSourcePage::Describe(IMapLayer* layer)
{
    std::vector<std::pair<QString, QString>> rows;
    const QLocale locale;
    auto status = kv::com::query<ILayerStatus>(layer);
    const std::string path = status ? status->dataSource() : std::string();
    rows.emplace_back(QStringLiteral("Data Source:"), path.empty() ? QStringLiteral("None") : QString::fromStdString(path));
    rows.emplace_back(QStringLiteral("Format:"), path.empty() ? QStringLiteral("None") : formatText(path));
    if (status && !status->valid()) {
        rows.emplace_back(QStringLiteral("Status:"), QString::fromStdString(status->errorText()));
        return rows;
    }
    if (auto features = kv::com::query<IFeatureLayer>(layer)) {
        if (ComPtr<IFeatureClass> fc = features->featureClass()) {
            rows.emplace_back(QStringLiteral("Geometry Type:"), geometryText(fc.get()));
            rows.emplace_back(QStringLiteral("Features:"), locale.toString(fc->featureCount(nullptr)));
        }
    } else if (auto raster = kv::com::query<IRasterLayer>(layer)) {
        rows.emplace_back(QStringLiteral("Geometry Type:"), QStringLiteral("Raster"));
        rows.emplace_back(QStringLiteral("Bands:"), locale.toString(raster->bandCount()));
        if (auto data = kv::com::query<IRasterDataset>(raster->raster().get())) {
            rows.emplace_back(QStringLiteral("Columns and Rows:"),
                              QStringLiteral("%1, %2").arg(locale.toString(data->columns()), locale.toString(data->rows())));
            rows.emplace_back(QStringLiteral("Cell Size:"), QStringLiteral("%1, %2").arg(locale.toString(data->cellWidth(), 'g', 8),
                                                                                         locale.toString(data->cellHeight(), 'g', 8)));
        }
    }
    auto dataset = kv::com::query<IVovDataset>(layer);
    ComPtr<IEnvelope> extent = dataset ? dataset->extent(nullptr) : ComPtr<IEnvelope>();
    if (extent && !extent->isEmpty()) {
        auto n = [&](double v) { return locale.toString(v, 'f', 6); };
        rows.emplace_back(QStringLiteral("Extent:"), QStringLiteral("Top %1, Left %2, Right %3, Bottom %4")
                                                         .arg(n(extent->yMax()), n(extent->xMin()), n(extent->xMax()),
                                                              n(extent->yMin())));
    } else {
        rows.emplace_back(QStringLiteral("Extent:"), QStringLiteral("None"));
    }
    ComPtr<ISpatialReference> sr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>();
    rows.emplace_back(QStringLiteral("Coordinate System:"),
                      sr && !sr->name().empty() ? QString::fromStdString(sr->name()) : QStringLiteral("Unknown"));
    return rows;
}

void LayerSourcePage::Activate(QWidget* parent, const QRect&, bool)
{
    auto* form = new QFormLayout(parent);
    for (const auto& [label, text] : Describe(layer_.get())) {
        auto* value = new QLabel(text, parent);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setObjectName(QStringLiteral("source:") + label);
        form->addRow(label, value);
    }
}
