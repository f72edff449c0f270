#pragma once
// The map view lent to a map viewer: while the viewer is in use it lends the
// view its command target, display and map, so that the current tool works in
// the viewer; the view's own target is kept to be handed back when the loan
// ends. Any of the three may be missing.
#include <QPointer>

#include "engine/carto/IMap.h"
#include "engine/control/ICommands.h"
#include "engine/display/IDisplay.h"

class QObject;

class MapViewerLoan {
public:
    MapViewerLoan() = default;
    MapViewerLoan(const MapViewerLoan&) = delete;
    MapViewerLoan& operator=(const MapViewerLoan&) = delete;

    // Whether lending map changes nothing: the viewer of the active map is lent already.
    bool lentAlready(IMap* map, IMap* active) const;
    // Takes the viewer's parts; viewTarget, the view's command target, becomes
    // the viewer's target (the view's own is kept once, over several loans).
    void lend(kv::com::ComPtr<ICommandTarget>& viewTarget, ICommandTarget* target, IDisplay* display, IMap* map,
              IMap* active, QObject* viewer);
    // Ends the loan: viewTarget is the view's own target again.
    void end(kv::com::ComPtr<ICommandTarget>& viewTarget);

    // The viewer's display while lent (none otherwise).
    const kv::com::ComPtr<IDisplay>& display() const { return display_; }
    // The viewer's map while one is lent (none otherwise).
    kv::com::ComPtr<IMap> map() const { return savedMap_ ? viewerMap_ : kv::com::ComPtr<IMap>(); }
    QObject* viewer() const { return viewer_.data(); }

private:
    // The view's active map when the viewer's map was lent, and that map.
    kv::com::ComPtr<IMap> savedMap_, viewerMap_;
    kv::com::ComPtr<IDisplay> display_;
    kv::com::ComPtr<ICommandTarget> savedTarget_;
    QPointer<QObject> viewer_;
};
