#include "document/ViewEventControl.h"

#include "document/CKestrava3View.h"

kv::com::ComPtr<IMapCtrl> ViewEventControl(const CKestrava3View& view)
{
    // Lent: the view's tools work on another display, and its command target
    // is that display's control.
    if (!kv::com::sameObject(view.GetDisplay(), view.controlDisplay()))
        if (auto lent = view.GetCommandTarget().query<IMapCtrl>()) return lent;
    return view.mapControl();
}
