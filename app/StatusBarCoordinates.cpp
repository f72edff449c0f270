// The status bar's cursor pane: the screen position with the map position in
// the map's display unit, or with the paper position while the page layout is
// shown.
#include <QLabel>
#include <cmath>

#include "document/CustomSettings.h"
#include "app/CMainFrame.h"
#include "common/values/CoordinateText.h"
#include "common/values/Units.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/display/IDisplay.h"
#include "engine/geometry/SpatialReferences.h"

namespace {
// The code of geographic WGS 84 in degrees, the system of the degree readouts.
constexpr int kGeographicWgs84 = 124;
}  // namespace

bool CMainFrame::ToGeographic(IDisplay* display, double& x, double& y)
{
    kv::com::ComPtr<IDisplay> shown(display);
    if (!shown) {
        CKestrava3View* view = mapViewWnd();
        if (view) shown = view->GetDisplay();
    }
    auto t = shown ? shown->transformation() : kv::com::ComPtr<IDisplayTransformation>();
    if (!t) return false;
    auto source = t->spatialReference();
    // A map without a coordinate system: its units are taken as degrees.
    if (!source) return true;
    if (!geographicConverter_) {
        geographicConverter_ = kv::engine::makeCoordinateTransformer();
        geographicConverter_->setTarget(kv::engine::spatialReferenceFromCode(kGeographicWgs84).get());
    }
    if (!kv::com::sameObject(geographicConverter_->source().get(), source.get()))
        geographicConverter_->setSource(source.get());
    double xy[2] = {x, y};
    // A point that does not convert is shown as it is.
    if (geographicConverter_->transform(1, xy) == 0) {
        x = xy[0];
        y = xy[1];
    }
    return true;
}

void CMainFrame::ShowCursorCoordinates(IDisplay* display, int screenX, int screenY, double x, double y)
{
    if (layoutShown()) {
        SetPaneText(2, FormatPaperCursorText(screenX, screenY, x, y, layoutView_ ? layoutView_->pageUnit() : 2));
        return;
    }
    CKestrava3View* view = mapViewWnd();
    auto* doc = view ? qobject_cast<CKestrava3Doc*>(view->GetDocument()) : nullptr;
    const int unit = doc ? doc->GetActiveDisplayUnit() : kUnitUnknown;
    const int decimals = parts_.settings.scaledecimalplace;
    if (std::isfinite(x) && std::isfinite(y)) {
        if (unit == kUnitDecimalDegrees || unit == kUnitDegreesDecimalMinutes || unit == kUnitDegreesMinutesSeconds) {
            // Without a display to say the map's system the text is left as it was.
            if (!ToGeographic(display, x, y)) return;
        } else {
            const double perUnit = doc ? doc->KnownMetersPerMapUnit() : 0.0;
            ConvertLengthUnits(perUnit, unit, x);
            ConvertLengthUnits(perUnit, unit, y);
        }
    }
    SetPaneText(2, FormatMapCursorText(screenX, screenY, unit, x, y, decimals));
}
