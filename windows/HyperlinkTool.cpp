/*
 * Turns a click on the map into an opened hyperlink. mouseDown hands the device point to
 * FeatureLinksAt, which searches the layers with a small box and returns the links of the first
 * feature that has some; FollowFeatureLinks then chooses between a status text, opening the link
 * directly and the dialog. The links have two sources that stay apart all the way: the value of
 * the layer's hyperlink field and the links the layer stores per feature id.
 */
#include "windows/HyperlinkTool.h"

#include <algorithm>

#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/data/FilterRestriction.h"
#include "engine/data/IFeature.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "windows/CDlgViewLink.h"
#include "windows/HyperlinkOpening.h"

using kv::com::ComPtr;

namespace kv::windows {

namespace {

// The field gives at most one link, its whole trimmed text; a negative index means there is no
// field to read. The stored links go into kept, which is cleared first, so nothing is left in it
// from an earlier feature.
QStringList linksOf(IFeature* feature, int32_t field, ILayerHyperlinks* stored, QStringList& kept)
{
    QStringList fromField;
    if (field >= 0) {
        const QString text = QString::fromStdString(kv::engine::toText(feature->value(field))).trimmed();
        if (!text.isEmpty()) fromField << text;
    }
    kept.clear();
    if (stored)
        for (int32_t i = 0, n = stored->count(feature->oid()); i < n; ++i)
            kept << QString::fromStdString(stored->link(feature->oid(), i));
    return fromField;
}

}  // namespace

FeatureLinks FeatureLinksAt(CKestrava3View* view, int x, int y)
{
    FeatureLinks found;
    auto t = view ? view->displayTransformation() : ComPtr<IDisplayTransformation>();
    auto map = view ? view->GetActiveMap() : ComPtr<IMap>();
    if (!t || !map) return found;
    // A setting of 3 and a click at (200, 150) give the device corners (197, 147) and (203, 153).
    const int tolerance = std::clamp(mapViewSettings().selectiontolerance, 1, 100);
    const WKSPoint a = t->deviceToMap(x - tolerance, y - tolerance);
    const WKSPoint b = t->deviceToMap(x + tolerance, y + tolerance);
    // Device y usually grows downward while map y grows upward, so the corners are put in order
    // before they form an envelope.
    auto box = kv::engine::makeEnvelope(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                        std::max(a.y, b.y), t->spatialReference().get());

    LayerArray layers;
    CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, false);
    for (auto& layer : layers) {
        auto featureLayer = layer.query<IFeatureLayer>();
        auto featureClass = featureLayer ? featureLayer->featureClass() : ComPtr<IFeatureClass>();
        if (!featureClass) continue;
        auto stored = layer.query<ILayerHyperlinks>();
        auto fieldSetting = layer.query<IHyperlinkField>();
        const std::string fieldName = fieldSetting ? fieldSetting->hyperlinkField() : std::string();
        int32_t field = -1;
        if (!fieldName.empty())
            if (auto fields = featureClass->fields()) field = fields->find(fieldName);
        // A layer with neither a usable field nor stored links is passed over before its features
        // are searched.
        if (field < 0 && (!stored || stored->isEmpty())) continue;

        // The box in the layer's own system.
        ComPtr<IGeometry> shape(box.get());
        auto dataset = featureClass.query<IVovDataset>();
        if (auto sr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>(); sr && box->spatialReference())
            shape = box->project(sr.get());
        auto filter = kv::com::make<kv::engine::GeometryFilter>();
        filter->setGeometry(shape.get());
        // The layer's definition query narrows the search, so a feature that it filters out cannot
        // supply a link.
        auto cursor = featureClass->search(
            kv::engine::restrictFilter(static_cast<IFeatureFilter*>(filter.get()), featureLayer->definitionQuery()).get());
        while (auto feature = cursor ? cursor->next() : ComPtr<IFeature>()) {
            QStringList kept;
            QStringList fromField = linksOf(feature.get(), field, stored.get(), kept);
            // A feature without links does not end the search; another one under the click may
            // still have some.
            if (fromField.isEmpty() && kept.isEmpty()) continue;
            found.layer = layer;
            found.fid = feature->oid();
            found.fieldLinks = std::move(fromField);
            found.storedLinks = std::move(kept);
            return found;
        }
    }
    return found;
}

void FollowFeatureLinks(CKestrava3View* view, const FeatureLinks& links)
{
    if (links.size() == 0) {
        documentFrame().setStatusText(LoadLocalizedString(kv::ids::IDS_HYPERLINK_NONE_HERE));
        return;
    }
    if (links.size() == 1) {
        // With a total of one, exactly one of the two lists has an entry, so front() is valid on
        // the list chosen.
        const QString& only = links.fieldLinks.isEmpty() ? links.storedLinks.front() : links.fieldLinks.front();
        OpenHyperlink(only, view, LinkBaseFolder(view));
        return;
    }
    CDlgViewLink dialog(links.layer.get(), links.fid, view, links.fieldLinks);
    dialog.DoModal();
}

HyperlinkTool::HyperlinkTool(CKestrava3View* view)
    : NavigationCommand("Hyperlink", "Triggers hyperlinks from features"), view_(view)
{
}

void HyperlinkTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    // view_ is a QPointer and turns null when the view is destroyed, so a tool that outlives its
    // view ignores clicks.
    if (button != kButtonLeft || !view_) return;
    FollowFeatureLinks(view_, FeatureLinksAt(view_, x, y));
}

}  // namespace kv::windows
