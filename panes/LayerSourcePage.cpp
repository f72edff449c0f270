/*
 * Shows where a layer's data lies and what it holds, and lets the user point the layer at another
 * file. Describe turns the layer into label and text pairs, and fill rebuilds the row widgets from
 * them whenever something changes. A chosen file waits in pending_, shown but not yet used, until
 * Apply gives it to the layer; allowing network access takes effect without Apply. SetObjects must
 * accept a layer before Activate is called.
 */
#include "panes/LayerSourcePage.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QLocale>
#include <optional>

#include "common/data/GeometryKindText.h"
#include "document/DocumentNetworkAccess.h"
#include "document/SourceOpenedOnWorker.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FilterRestriction.h"
#include "engine/data/IFeature.h"
#include "engine/data/IRaster.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "engine/formats/OpenedAhead.h"
#include "engine/geometry/IGeometry.h"
#include "engine/geometry/ISpatialReference.h"
#include "panes/MapPropFrame.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

namespace {
// The formats that identify the path come first, and the first of them names the format. Only when
// there are none does the ending decide, and "Unknown" is left when that fails too.
QString formatText(const std::string& path)
{
    const auto& formats = kv::engine::dataFormats();
    std::vector<const kv::engine::DataFormat*> found = formats.identify(path);
    if (!found.empty()) return QString::fromStdString(found.front()->displayName());
    if (const kv::engine::DataFormat* f = formats.forEnding(path)) return QString::fromStdString(f->displayName());
    return QStringLiteral("Unknown");
}
// A layer whose data lies on the network and was kept offline.
bool keptOffline(IMapLayer* layer)
{
    // A layer that is valid does not count, even if its data lies on the network.
    auto status = kv::com::query<ILayerStatus>(layer);
    return status && !status->valid() && kv::engine::waitsForNetworkLeave(status->dataSource());
}
}  // namespace

// The first map layer decides, and later objects are not looked at. A layer that gives no
// ILayerStatus is refused like a group layer, and layer_ is then left as it was.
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

// Works from the layer alone, without the page's state, so it knows nothing of a file still
// waiting in pending_. The labels "Data Source:" and "Status:" are also compared in fill, so a
// change of either text must be made in both places.
std::vector<std::pair<QString, QString>> LayerSourcePage::Describe(IMapLayer* layer)
{
    std::vector<std::pair<QString, QString>> rows;
    const QLocale locale;
    auto status = kv::com::query<ILayerStatus>(layer);
    const std::string path = status ? status->dataSource() : std::string();
    rows.emplace_back(QStringLiteral("Data Source:"), path.empty() ? QStringLiteral("None") : QString::fromStdString(path));
    rows.emplace_back(QStringLiteral("Format:"), path.empty() ? QStringLiteral("None") : formatText(path));
    // A layer without valid data ends here with three rows, since the rows below would ask that
    // data for its contents. Valid layers get no Status row.
    if (status && !status->valid()) {
        rows.emplace_back(QStringLiteral("Status:"), QString::fromStdString(status->errorText()));
        return rows;
    }
    // A feature layer without a feature class adds no rows of its own here but still gets the
    // extent and coordinate system below.
    if (auto features = kv::com::query<IFeatureLayer>(layer)) {
        if (ComPtr<IFeatureClass> fc = features->featureClass()) {
            rows.emplace_back(QStringLiteral("Geometry Type:"), GeometryKindText(fc.get()));
            const int32_t all = fc->featureCount(nullptr);
            QString count = locale.toString(all);
            // The layer shows only what its definition query passes.
            if (const std::string where = features->definitionQuery(); !where.empty()) {
                // Counting with the query can fail, for example on a query the data cannot
                // evaluate. If 1200 of 5000 features pass, the row reads "1,200 of 5,000
                // (definition query)" in an English locale; on failure it reads "5,000".
                try {
                    const int32_t shown = fc->featureCount(kv::engine::restrictFilter(nullptr, where).get());
                    count = QStringLiteral("%1 of %2 (definition query)").arg(locale.toString(shown), count);
                } catch (const kv::com::ComError&) {
                    // The layer itself tells why it draws nothing; the count stays whole.
                }
            }
            rows.emplace_back(QStringLiteral("Features:"), count);
        }
    } else if (auto raster = kv::com::query<IRasterLayer>(layer)) {
        rows.emplace_back(QStringLiteral("Geometry Type:"), QStringLiteral("Raster"));
        rows.emplace_back(QStringLiteral("Bands:"), locale.toString(raster->bandCount()));
        // A raster that offers no IRasterDataset shows its type and bands only.
        if (auto data = kv::com::query<IRasterDataset>(raster->raster().get())) {
            rows.emplace_back(QStringLiteral("Columns and Rows:"),
                              QStringLiteral("%1, %2").arg(locale.toString(data->columns()), locale.toString(data->rows())));
            // Eight significant digits keep small cells readable: 30 shows as 30 and a third as
            // 0.33333333, with the decimal sign of the locale.
            rows.emplace_back(QStringLiteral("Cell Size:"), QStringLiteral("%1, %2").arg(locale.toString(data->cellWidth(), 'g', 8),
                                                                                         locale.toString(data->cellHeight(), 'g', 8)));
        }
    }
    auto dataset = kv::com::query<IVovDataset>(layer);
    ComPtr<IEnvelope> extent = dataset ? dataset->extent(nullptr) : ComPtr<IEnvelope>();
    // A null extent and an empty one read the same, so that an empty layer shows no meaningless
    // coordinates.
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
    parent_ = parent;
    auto* layout = new QVBoxLayout(parent);
    // The rows have a widget of their own, so that fill can throw them away without touching the
    // buttons below.
    rows_ = new QWidget(parent);
    layout->addWidget(rows_);
    fill();
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* allow = new QPushButton(QStringLiteral("Allow Network Access..."), parent);
    allow->setObjectName(QStringLiteral("allowNetworkAccess"));
    // The button is made in any case and only hidden, so that allowNetworkAccess can set its
    // visibility again later.
    allow->setVisible(keptOffline(layer_.get()));
    allowNetwork_ = allow;
    buttons->addWidget(allow);
    QObject::connect(allow, &QPushButton::clicked, parent, [this] { allowNetworkAccess(); });
    auto* set = new QPushButton(QStringLiteral("Set Data Source..."), parent);
    set->setObjectName(QStringLiteral("setDataSource"));
    // This also guards Apply, which calls setDataSource on the same interface without a test: with
    // the button disabled, pending_ stays empty and Apply returns before that call.
    set->setEnabled(layer_.query<ILayerSourceRepair>() != nullptr);
    buttons->addWidget(set);
    layout->addLayout(buttons);
    QObject::connect(set, &QPushButton::clicked, parent, [this] { chooseDataSource(); });
}

void LayerSourcePage::fill()
{
    // The old layout has to go first, as a widget takes only one. Deleting it does not delete the
    // labels it arranged, so these are deleted one by one as direct children of rows_. On the
    // first call there is neither.
    delete rows_->layout();
    for (QWidget* w : rows_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
    auto* form = new QFormLayout(rows_);
    form->setContentsMargins(0, 0, 0, 0);
    for (auto [label, text] : Describe(layer_.get())) {
        // Only the source and status texts are replaced; the other rows go on describing the data
        // the layer has now.
        if (!pending_.isEmpty()) {
            // The chosen data shows in place of the old until it is applied.
            if (label == QStringLiteral("Data Source:")) text = pending_;
            else if (label == QStringLiteral("Status:"))
                text = QStringLiteral("Set to the chosen data when applied.");
        }
        auto* value = new QLabel(text, rows_);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Gives each value a name that follows from its row, such as "source:Format:".
        value->setObjectName(QStringLiteral("source:") + label);
        form->addRow(label, value);
    }
}

void LayerSourcePage::chooseDataSource()
{
    kv::framework::FileDialogRequest request;
    request.open = true;
    request.title = QStringLiteral("Set Data Source");
    request.filter = QString::fromStdString(kv::engine::dataFormats().openFilter());
    auto status = layer_.query<ILayerStatus>();
    const QString current = status ? QString::fromStdString(status->dataSource()) : QString();
    // The dialog opens at the present file; without one, the folder and name are left unset.
    if (!current.isEmpty()) {
        request.directory = QFileInfo(current).absolutePath();
        request.fileName = QFileInfo(current).fileName();
    }
    const kv::framework::FileDialogResult chosen = kv::framework::UiSeam::fileDialog(request, parent_);
    // Cancelling keeps an earlier choice that still waits.
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    // Only the first file counts, and the layer itself is untouched until Apply.
    pending_ = chosen.files.front();
    fill();
    MarkDirty();
}

// Does nothing without a map view or when AllowOfflineNetworkData returns false. Otherwise the
// button and the rows are worked out anew from the layer. MarkDirty is not called, since nothing
// waits for Apply.
void LayerSourcePage::allowNetworkAccess()
{
    CKestrava3View* view = MainMapView();
    if (!view || !AllowOfflineNetworkData(*view, parent_)) return;
    if (allowNetwork_) allowNetwork_->setVisible(keptOffline(layer_.get()));
    if (rows_) fill();
}

bool LayerSourcePage::Apply()
{
    // No file was chosen, or the last one has already been applied.
    if (pending_.isEmpty()) return true;
    // A large file that GDAL reads whole is read on a worker, as Add Data
    // reads it, and the layer takes that reading. (A file of several classes
    // opens the layer's own class, which this page does not know.)
    std::shared_ptr<kv::engine::OpenedAhead> ahead;
    const auto formats = kv::engine::dataFormats().identify(pending_.toStdString());
    if (OpensOnWorker(pending_) && (formats.empty() || !formats.front()->holdsManyClasses())) {
        ahead = ReadSourceAheadOnWorker(pending_, QStringLiteral("Set Data Source"), parent_);
        // Cancelled: the layer stays as it was and the choice waits for another OK.
        if (!ahead) return false;
    }
    try {
        // The scope has to be alive while setDataSource runs, so that the layer can take the
        // reading made ahead. It ends with the try block, on an error too, and so before the
        // message box opens. Without a reading made ahead the optional stays empty and the source
        // is opened directly.
        std::optional<kv::engine::OpenedAheadScope> takesReading;
        if (ahead) takesReading.emplace(ahead);
        layer_.query<ILayerSourceRepair>()->setDataSource(pending_.toStdString());
    } catch (const kv::com::ComError& e) {
        // The layer stays as it was; another file may be chosen.
        pending_.clear();
        if (rows_) fill();
        kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), QStringLiteral("Set Data Source"),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent_);
        return false;
    }
    // Again before fill, so that the rows come from the layer's new data. A second Apply then
    // finds nothing to do and does not open the file again.
    pending_.clear();
    if (rows_) fill();
    return true;
}
