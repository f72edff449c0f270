/*
 * Finds the layers of a view's map frames whose data could not be opened and words a report about
 * them. BrokenLayersOf gathers the layers frame by frame; DescribeBrokenLayers turns each into one
 * line of the message and one entry of the details, and returns an empty report when there are
 * none.
 */
#include "document/BrokenLayers.h"

#include <QStringList>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/DocumentNetworkAccess.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"

namespace {

// A layer whose data is not open (a layer whose data opened but that failed
// otherwise draws and is not listed here).
bool lacksData(IMapLayer* layer)
{
    if (auto f = kv::com::query<IFeatureLayer>(layer)) return !f->featureClass();
    if (auto r = kv::com::query<IRasterLayer>(layer)) return r->bandCount() == 0;
    // Layers of other kinds have no data test here, so they are never listed.
    return false;
}

}  // namespace

LayerArray BrokenLayersOf(const CKestrava3View& view)
{
    LayerArray out;
    for (int i = 0; i < view.frameCount(); ++i) {
        const CMapFrameData* frame = view.GetMapFrame(i);
        auto group = frame ? kv::com::query<ILayerGroup>(frame->Map.get()) : kv::com::ComPtr<ILayerGroup>();
        // A missing frame and a map that is no layer group are both passed over.
        if (!group) continue;
        LayerArray layers;
        CollectLayers(group.get(), layers, true, false, true);
        for (const auto& layer : layers) {
            auto status = layer.query<ILayerStatus>();
            if (status && !status->valid() && lacksData(layer.get())) out.push_back(layer);
        }
    }
    return out;
}

BrokenLayerReport DescribeBrokenLayers(const CKestrava3View& view, const QString& documentName)
{
    QStringList lines, details;
    for (const auto& layer : BrokenLayersOf(view)) {
        // Not null here: BrokenLayersOf lists only layers that offer ILayerStatus.
        auto status = layer.query<ILayerStatus>();
        const QString title = QString::fromStdString(layer->title());
        // One arg call fills both places, so a "%2" inside a title stays text.
        lines << QStringLiteral("%1 \u2014 %2").arg(title, QString::fromStdString(status->errorText()));
        QString d = QStringLiteral("%1: %2").arg(title, QString::fromStdString(status->dataSource()));
        if (!status->errorDetails().empty()) d += QStringLiteral("\n    ") + QString::fromStdString(status->errorDetails());
        details << d;
    }
    // Returning here means the network hint below appears only beside at least one broken layer.
    if (lines.isEmpty()) return {};
    QString text = QStringLiteral("Some data of \"%1\" cannot be read. These layers stay in the document and draw "
                                  "nothing until their data can be read:\n\n%2")
                       .arg(documentName, lines.join(QLatin1Char('\n')));
    if (!OfflineNetworkPlaces(view).empty())
        text += QStringLiteral("\n\nTo read the data kept offline, choose Allow Network Access on the Source page "
                               "of such a layer's properties.");
    return {text, details.join(QLatin1Char('\n'))};
}
