#include "layout/LayoutServices.h"

#include <QFileInfo>
#include <QPointer>

#include "common/geometry/VovRect.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/DocumentServices.h"
#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/DocumentFileJobs.h"
#include "app/PrinterDefaults.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CLayoutView.h"
#include "layout/LayoutPageSetup.h"
#include "layout/OffscreenDocument.h"
#include "platform/com/ComError.h"

namespace {

QPointer<CLayoutView>& installed()
{
    static QPointer<CLayoutView> view;
    return view;
}

// The page-layout view takes the frame's place of the page.
[[maybe_unused]] const bool layoutViewRegistered = [] {
    kv::app::layoutViewFactory() = [](QWidget* parent) -> kv::framework::View* { return new CLayoutView(parent); };
    return true;
}();

}  // namespace

void InstallLayoutServices(CLayoutView* view)
{
    installed() = view;
    QPointer<CLayoutView> v(view);
    // The map view's Print Setup edits the page too.
    LayoutPrintSetupHandler() = [v] { return v ? v->DoPrintSetup() : 0; };
    // A document file prints off-screen, lent the open document's map window.
    DocumentFilePrinter() = [v](const QString& path, QPrinter& printer, QString* error) {
        auto* doc = v ? qobject_cast<CKestrava3Doc*>(v->GetDocument()) : nullptr;
        CKestrava3View* mapView = doc ? doc->mapView() : nullptr;
        if (!mapView) {
            if (error) *error = QStringLiteral("\"%1\": there is no map window to print it with.").arg(path);
            return false;
        }
        return kv::layout::PrintDocumentFile(*mapView, path, printer, error);
    };
    DocumentFileExporter() = [v](const QString& path, const DocumentFileExport& what, QString* error) {
        auto* doc = v ? qobject_cast<CKestrava3Doc*>(v->GetDocument()) : nullptr;
        CKestrava3View* mapView = doc ? doc->mapView() : nullptr;
        if (!mapView) {
            if (error) *error = QStringLiteral("\"%1\": there is no map window to export it with.").arg(path);
            return false;
        }
        return kv::layout::ExportDocumentFile(*mapView, path, what.layout, what.outputPath, what.dpi, what.grayscale,
                                              what.mapId, error,
                                              what.storedWindowSize ? kv::layout::MapWindowSize::Stored
                                                                    : kv::layout::MapWindowSize::Shown);
    };
    DocumentServices& s = documentServices();
    s.serializeLayout = [v](XmlNode element, bool loading) {
        if (!v) return;
        if (!loading) {
            v->SerializeLayoutXml(element, false);
            return;
        }
        // The file is named by the path the reader put on the root.
        const QString file =
            QFileInfo(QString::fromStdString(GetXmlAttributeText(element.parent().parent(), "CurrentPath"))).fileName();
        try {
            const kv::engine::KeepReadableElements keep;
            v->SerializeLayoutXml(element, true);
            // Elements that could not be read were left out alone; the user hears which.
            auto* doc = qobject_cast<CKestrava3Doc*>(v->GetDocument());
            if (auto report = kv::com::query<IElementLoadReport>(v->graphicsLayer().get()); report && doc)
                for (const std::string& problem : report->takeLoadProblems())
                    doc->noteLoadProblem(QStringLiteral("The page layout of \"%1\": %2")
                                             .arg(file, QString::fromStdString(problem)));
        } catch (const std::exception& e) {
            // The rest of the document still opens; the page starts afresh.
            v->ResetLayout();
            if (auto* doc = qobject_cast<CKestrava3Doc*>(v->GetDocument()))
                doc->noteLoadProblem(QStringLiteral("The page layout of \"%1\" cannot be read and starts afresh: %2")
                                         .arg(file, QString::fromStdString(kv::com::errorText(e))));
        }
    };
    s.resetLayout = [v] {
        if (v) v->ResetLayout();
    };
    s.setLayoutActiveMap = [v](IMap* map) {
        if (v) v->SetActiveMap(map);
    };
    s.addMapFrameElement = [v](IMap* map) {
        if (v) v->AddMapFrameElement(map);
    };
    s.removeMapFrameElement = [v](IMap* map) {
        if (!v) return;
        v->RemoveMapFrameElement(map, true);
        v->RemoveEmptyGroupElements();
        v->update();
    };
    s.addTableToLayout = [v](IUnknown* source, IFeatureFilter* filter, int32_t columns, const std::vector<int32_t>& widths) {
        return v && v->AddTableToLayout(source, filter, columns, widths);
    };
    s.pageToLayoutDevice = [v](double minx, double miny, double maxx, double maxy) {
        if (!v) return QRectF();
        const QRect r = v->PageToDeviceRect(CKvVovRect{minx, maxy, maxx, miny, 0}).normalized();
        return QRectF(QPointF(r.left(), r.top()), QPointF(r.right(), r.bottom()));
    };
    s.updateLayoutMapFrame = [v](IMap* map) {
        if (!v) return;
        v->SetActiveMap(map);
        auto* doc = qobject_cast<CKestrava3Doc*>(v->GetDocument());
        CKestrava3View* mapView = doc ? doc->mapView() : nullptr;
        const int index = mapView ? mapView->FindMapFrameIndex(map) : -1;
        CMapFrameData* frame = index >= 0 ? mapView->GetMapFrame(index) : nullptr;
        if (frame && frame->DisplayTransformation) v->UpdateMapFrame(frame->DisplayTransformation->visibleBounds());
        v->refreshPage();
    };
}

void RemoveLayoutServices(CLayoutView* view)
{
    if (installed() != view) return;
    installed() = nullptr;
    DocumentServices& s = documentServices();
    s.serializeLayout = nullptr;
    s.resetLayout = nullptr;
    s.setLayoutActiveMap = nullptr;
    s.addMapFrameElement = nullptr;
    s.removeMapFrameElement = nullptr;
    s.updateLayoutMapFrame = nullptr;
    s.pageToLayoutDevice = nullptr;
    s.addTableToLayout = nullptr;
    LayoutPrintSetupHandler() = nullptr;
    DocumentFilePrinter() = nullptr;
    DocumentFileExporter() = nullptr;
}
