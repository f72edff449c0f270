// The identify pane's hyperlink commands: a link added to the selected
// feature, and the Hyperlinks dialog over the feature's links. The layer
// keeps the links per feature id; following them goes through the same
// allow-list as the Hyperlink tool.
#include <QTreeWidget>

#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "platform/framework/UiSeam.h"
#include "tables/CDlgAddLink.h"
#include "tables/HyperlinkText.h"
#include "windows/CDlgIdentify.h"
#include "windows/CDlgViewLink.h"

using kv::com::ComPtr;

ComPtr<IMapLayer> CDlgIdentify::hyperlinkLayer(int32_t& fid) const
{
    fid = -1;
    QTreeWidgetItem* node = tree_->currentItem();
    CIdentityItem* item = resultOf(node);
    if (!item || item->kind != IdentityKind::Feature || !item->featureClass || item->fid < 0) return {};
    // A related feature stands under its relate, not under a layer: its
    // links would belong to no layer the user sees here.
    auto layer = kv::com::query<IMapLayer>(identityOf(node));
    if (!layer || !layer.query<IFeatureLayer>() || !layer.query<ILayerHyperlinks>()) return {};
    // The layer must still be in the map and show this class.
    auto shown = FindLayerOfDataset(item->featureClass.get());
    if (!shown || !shown.query<IFeatureLayer>()) return {};
    fid = item->fid;
    return layer;
}

void CDlgIdentify::AddToHyperlink()
{
    int32_t fid = -1;
    ComPtr<IMapLayer> layer = hyperlinkLayer(fid);
    if (!layer) return;
    CDlgAddLink dialog(this);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    const QString text = kv::tables::HyperlinkText(dialog.m_kind, dialog.m_url, dialog.m_file);
    if (text.isEmpty()) return;
    layer.query<ILayerHyperlinks>()->add(fid, text.toStdString());
    if (view_) view_->SetDocumentModified();
}

void CDlgIdentify::ManageHyperlinks()
{
    int32_t fid = -1;
    ComPtr<IMapLayer> layer = hyperlinkLayer(fid);
    if (!layer) return;
    CDlgViewLink dialog(layer.get(), fid, view_);
    dialog.DoModal();
}
