/*
 * Swaps the viewer's command target into the view's own variable and remembers what was there, so
 * that ending the loan can put it back.
 */
#include "document/MapViewerLoan.h"

#include "platform/com/ComPtr.h"

bool MapViewerLoan::lentAlready(IMap* map, IMap* active) const
{
    return savedMap_ && map && kv::com::sameObject(kv::com::ComPtr<IMap>(map), kv::com::ComPtr<IMap>(active));
}

void MapViewerLoan::lend(kv::com::ComPtr<ICommandTarget>& viewTarget, ICommandTarget* target, IDisplay* display,
                         IMap* map, IMap* active, QObject* viewer)
{
    if (map) {
        savedMap_ = active;
        viewerMap_ = map;
    }
    // The map control keeps its own display: only the tools work on the lent one.
    if (display) display_ = display;
    if (target) {
        // On a second loan viewTarget already holds a viewer's target, which must not replace the
        // saved one.
        if (!savedTarget_) savedTarget_ = viewTarget;
        viewTarget = target;
    }
    viewer_ = viewer;
}

void MapViewerLoan::end(kv::com::ComPtr<ICommandTarget>& viewTarget)
{
    // If no target was lent, viewTarget was never changed and stays as it is.
    if (savedTarget_) viewTarget = savedTarget_;
    savedMap_ = nullptr;
    viewerMap_ = nullptr;
    display_ = nullptr;
    savedTarget_ = nullptr;
    viewer_ = nullptr;
}
