#include "automation/CKvDLabelPlacer.h"

#include <QImage>
#include <QPainter>

#include "automation/ClientObjects.h"
#include "automation/RunningFrame.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString CKvDLabelPlacer::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("LabelPlacer"); }

void CKvDLabelPlacer::initial2(IDisplay* display)
{
    display_ = display;
    clearLabels();
    addable_ = true;
}

void CKvDLabelPlacer::clearLabels()
{
    labels_.clear();
    region_ = QRegion();
}

void CKvDLabelPlacer::transferLabels(int32_t dx, int32_t dy, double angle)
{
    for (Label& label : labels_) {
        label.outline.translate(dx, dy);
        label.angle += angle;
    }
    // The outlines' union moves with them; it is not turned.
    region_.translate(dx, dy);
}

bool CKvDLabelPlacer::addLabel(const Label& label)
{
    if (!addable_) return false;
    // A label without an outline is still taken; the union stays as it was.
    if (!label.outline.isEmpty()) region_ += label.outline.toAlignedRect();
    labels_.push_back(label);
    return true;
}

int CKvDLabelPlacer::drawLabels()
{
    if (addable_ || !display_) return 0;
    auto drawAll = [this](QPainter& painter) {
        int drawn = 0;
        for (const Label& label : labels_) {
            if (label.text.empty()) continue;
            painter.save();
            const QPointF centre = label.outline.center();
            painter.translate(centre);
            painter.rotate(-label.angle);
            painter.drawText(label.outline.translated(-centre), Qt::AlignCenter, QString::fromStdString(label.text));
            painter.restore();
            ++drawn;
        }
        return drawn;
    };
    if (QPainter* painter = display_->painter()) return drawAll(*painter);
    // Outside a drawing the labels go onto the picture the display shows, so
    // that they are seen until its next drawing; a display without one
    // cannot take them.
    auto screen = display_.query<IScreenDisplay>();
    int drawn = 0;
    bool onPicture = false;
    if (screen)
        screen->editPicture([&](QImage& picture) {
            onPicture = true;
            QPainter painter(&picture);
            drawn = drawAll(painter);
        });
    if (!onPicture)
        throw ComError(E_FAIL, IKvDLabelPlacer::iid,
                       "The labels were not drawn: the display is not being drawn and shows no picture to draw them on.");
    return drawn;
}

namespace {
// The display a client names (a bus client's by the display's face), or
// the map view's when it names none; another kind of object is refused.
ComPtr<IDisplay> displayOf(const Variant& value)
{
    if (ComPtr<IUnknown> object = engineObjectOf(value)) {
        if (ComPtr<IDisplay> display = object.query<IDisplay>()) return display;
        throw ComError(E_INVALIDARG, IKvDLabelPlacer::iid, "The object given to Initial2 is no display.");
    }
    CKestrava3View* view = runningMapView();
    return view ? view->GetDisplay() : ComPtr<IDisplay>();
}
}  // namespace

const kv::com::DispatchTable<CKvDLabelPlacer>& CKvDLabelPlacer::dispatchTable()
{
    using Self = CKvDLabelPlacer;
    static const kv::com::DispatchTable<CKvDLabelPlacer> table{
        {"Initial2", 1, DISPATCH_METHOD, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) { s.initial2(displayOf(a[0]).get()); return Variant(); }, VT_EMPTY},
        {"ClearLabels", 2, DISPATCH_METHOD, {}, [](Self& s, DispatchArgs&) { s.clearLabels(); return Variant(); },
         VT_EMPTY},
        {"TransferLabels", 3, DISPATCH_METHOD, {VT_I4, VT_I4, VT_R8},
         [](Self& s, DispatchArgs& a) {
             s.transferLabels(a[0].toInt32(), a[1].toInt32(), a[2].toDouble());
             return Variant();
         },
         VT_EMPTY},
        {"IsAddable", 4, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.addable()); }, VT_BOOL},
        {"IsAddable", 4, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) { s.setAddable(flagArgument(a, 0)); return Variant(); }, VT_EMPTY},
        // The placer's own members for clients: a text label at a device
        // rectangle, drawing, the count and the union's bounds.
        {"AddLabel", 5, DISPATCH_METHOD, {VT_R8, VT_R8, VT_R8, VT_R8, VT_BSTR},
         [](Self& s, DispatchArgs& a) {
             const double w = a[2].toDouble(), h = a[3].toDouble();
             if (!(w >= 0) || !(h >= 0)) throw ComError(E_INVALIDARG, IKvDLabelPlacer::iid, "A label's size cannot be negative.");
             return Variant(s.addLabel({QRectF(a[0].toDouble(), a[1].toDouble(), w, h), 0, a[4].stringValue()}));
         },
         VT_BOOL},
        {"DrawLabels", 6, DISPATCH_METHOD, {}, [](Self& s, DispatchArgs&) { return Variant(s.drawLabels()); }, VT_I4},
        {"LabelCount", 7, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.labels().size())); }, VT_I4},
        {"RegionBounds", 8, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             const QRect r = s.region().boundingRect();
             return Variant(kv::com::SafeArray::ofVariants({Variant(r.x()), Variant(r.y()), Variant(r.width()), Variant(r.height())}));
         },
         VT_VARIANT},
    };
    return table;
}

}  // namespace kv::automation
