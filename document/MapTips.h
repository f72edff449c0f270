#pragma once
// The map view's map tips: after the pointer rests over the map, the display
// field's value of the first feature under it, from the first feature layer
// whose map tips are on; raster layers with tips on before it show their
// pixel there, which a feature's value replaces.
#include <QPoint>
#include <QString>
#include <memory>

class CKestrava3View;
class CToolTipEx;

class MapTips {
public:
    explicit MapTips(CKestrava3View& view);
    ~MapTips();
    MapTips(const MapTips&) = delete;
    MapTips& operator=(const MapTips&) = delete;

    // The tip text for a device point of the map window, empty when there is
    // nothing to show.
    QString textAt(int x, int y);
    // Shows the tip beside a point of the map window unless the point lies on
    // the window's edge or there is nothing to show (false).
    bool showAt(QPoint client);
    // The tip follows only a pointer that rests: every move hides it and
    // starts the wait again; when the wait ends the view calls pointerRested.
    void pointerMoved();
    void pointerRested();
    void hideTip();
    // The tip window once a tip was shown.
    const CToolTipEx* tip() const { return tip_.get(); }

private:
    CKestrava3View& view_;
    std::unique_ptr<CToolTipEx> tip_;
};
