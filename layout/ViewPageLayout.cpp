/*
 * Forwards the page calls of the document and the map view to the page-layout view, if there is
 * one. Loading takes the most care: problems with single elements become notes on the document,
 * and a layout that fails as a whole is replaced by a fresh page, so the rest of the document can
 * go on loading.
 */
#include "layout/ViewPageLayout.h"

#include <QFileInfo>

#include "common/geometry/VovRect.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CLayoutView.h"
#include "platform/com/ComError.h"

void ViewPageLayout::serializeLayout(XmlNode element, bool loading)
{
    CLayoutView* v = view_;
    if (!v) return;
    if (!loading) {
        // Saving stays outside the try block below, so a failed save reaches the caller instead of
        // resetting the page.
        v->SerializeLayoutXml(element, false);
        return;
    }
    // The file is named by the path the reader put on the root.
    const QString file =
        QFileInfo(QString::fromStdString(GetXmlAttributeText(element.parent().parent(), "CurrentPath"))).fileName();
    try {
        // Nothing uses keep by name, but it must be made before the read and live until the read
        // is over.
        const kv::engine::KeepReadableElements keep;
        v->SerializeLayoutXml(element, true);
        // Elements that could not be read were left out alone; the user hears which.
        auto* doc = qobject_cast<CKestrava3Doc*>(v->GetDocument());
        // The problems are taken from the layer only when there is a document to note them on.
        if (auto report = kv::com::query<IElementLoadReport>(v->graphicsLayer().get()); report && doc)
            for (const std::string& problem : report->takeLoadProblems())
                doc->noteLoadProblem(
                    QStringLiteral("The page layout of \"%1\": %2").arg(file, QString::fromStdString(problem)));
    } catch (const std::exception& e) {
        // The rest of the document still opens; the page starts afresh.
        v->ResetLayout();
        if (auto* doc = qobject_cast<CKestrava3Doc*>(v->GetDocument()))
            doc->noteLoadProblem(QStringLiteral("The page layout of \"%1\" cannot be read and starts afresh: %2")
                                     .arg(file, QString::fromStdString(kv::com::errorText(e))));
    }
}

void ViewPageLayout::resetLayout()
{
    if (view_) view_->ResetLayout();
}

void ViewPageLayout::addMapFrameElement(IMap* map)
{
    if (view_) view_->AddMapFrameElement(map);
}

void ViewPageLayout::removeMapFrameElement(IMap* map)
{
    if (!view_) return;
    view_->RemoveMapFrameElement(map, true);
    // Groups are cleared after the frame is gone, since its removal may be what empties them.
    view_->RemoveEmptyGroupElements();
    view_->update();
}

void ViewPageLayout::setLayoutActiveMap(IMap* map)
{
    if (view_) view_->SetActiveMap(map);
}

void ViewPageLayout::updateLayoutMapFrame(IMap* map)
{
    CLayoutView* v = view_;
    if (!v) return;
    v->SetActiveMap(map);
    auto* doc = qobject_cast<CKestrava3Doc*>(v->GetDocument());
    CKestrava3View* mapView = doc ? doc->mapView() : nullptr;
    // An index of 0 or more also proves that mapView is not null, which the next line relies on.
    const int index = mapView ? mapView->FindMapFrameIndex(map) : -1;
    CMapFrameData* frame = index >= 0 ? mapView->GetMapFrame(index) : nullptr;
    // Without a frame or its transformation the extent stays as it is, but the page is still
    // refreshed below.
    if (frame && frame->DisplayTransformation) v->UpdateMapFrame(frame->DisplayTransformation->visibleBounds());
    v->refreshPage();
}

bool ViewPageLayout::addTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns,
                                      const std::vector<int32_t>& widths)
{
    return view_ && view_->AddTableToLayout(source, filter, columns, widths);
}

QRectF ViewPageLayout::pageToLayoutDevice(double minx, double miny, double maxx, double maxy)
{
    if (!view_) return QRectF();
    // Page values grow upwards, so maxy is passed as the top edge.
    const QRect r = view_->PageToDeviceRect(CKvVovRect{minx, maxy, maxx, miny, 0}).normalized();
    // QRect::right() is left + width - 1, so a rectangle at 10 with width 20 comes out as 10 to
    // 29.
    return QRectF(QPointF(r.left(), r.top()), QPointF(r.right(), r.bottom()));
}
