/*
 * Passes the frame's requests on to the page-layout view or to the off-screen jobs. For a document
 * file the way leads from the held view to its document and on to that document's map view, which
 * the job borrows; a break in this chain ends in a false return. The view is held by a QPointer,
 * so one already destroyed reads as null.
 */
#include "layout/ViewLayoutProvider.h"

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "layout/CLayoutView.h"
#include "layout/CRulerView.h"
#include "layout/OffscreenDocument.h"

namespace {

// A document file is printed or exported off-screen, lent the open
// document's map window.
CKestrava3View* lendingMapView(CLayoutView* view)
{
    auto* doc = view ? qobject_cast<CKestrava3Doc*>(view->GetDocument()) : nullptr;
    return doc ? doc->mapView() : nullptr;
}

}  // namespace

kv::framework::View* ViewLayoutProvider::makeLayoutView(QWidget* parent) { return new CLayoutView(parent); }

kv::framework::View* ViewLayoutProvider::makeRulerView(QWidget* parent) { return new CRulerView(parent); }

bool ViewLayoutProvider::printSetup()
{
    // False means that no page view took the request; true says only that DoPrintSetup returned,
    // not what the user chose.
    if (!view_) return false;
    view_->DoPrintSetup();
    return true;
}

bool ViewLayoutProvider::printDocumentFile(const QString& path, QPrinter& printer, QString* error)
{
    CKestrava3View* mapView = lendingMapView(view_);
    if (!mapView) {
        // The caller may pass no error string and then learns of the failure from the return value
        // alone.
        if (error) *error = QStringLiteral("\"%1\": there is no map window to print it with.").arg(path);
        return false;
    }
    return kv::layout::PrintDocumentFile(*mapView, path, printer, error);
}

bool ViewLayoutProvider::exportDocumentFile(const QString& path, const DocumentFileExport& what, QString* error)
{
    CKestrava3View* mapView = lendingMapView(view_);
    if (!mapView) {
        if (error) *error = QStringLiteral("\"%1\": there is no map window to export it with.").arg(path);
        return false;
    }
    return kv::layout::ExportDocumentFile(*mapView, path, what.layout, what.outputPath, what.dpi, what.grayscale,
                                          what.mapId, error,
                                          what.storedWindowSize ? kv::layout::MapWindowSize::Stored
                                                                : kv::layout::MapWindowSize::Shown);
}
