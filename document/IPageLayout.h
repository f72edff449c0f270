#pragma once
// The page layout as the document, the map view, the attribute tables and
// automation reach it from below: it keeps a map frame on the page for each
// map frame of the view, follows the active map, reads and writes the page
// with the document, takes a table of records onto the page, and tells where
// a rectangle of the page shows on the screen. The page-layout module
// implements it and installs it when the program starts; while its view is
// not there each call does nothing (and answers false or an empty rectangle).
// A program (or a test program) without the page layout installs
// WithoutPageLayout in its place.
#include <QRectF>
#include <cstdint>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "engine/carto/IMap.h"
#include "platform/framework/InstalledInterface.h"

struct IFeatureFilter;

class IPageLayout {
public:
    virtual ~IPageLayout() = default;

    // Writes the page (its sheet and elements) into the document's Layout
    // element, or reads it back; what cannot be read is told to the document
    // as a load problem, and a page that cannot be read at all starts afresh,
    // so the rest of the document still opens.
    virtual void serializeLayout(XmlNode element, bool loading) = 0;
    // A new document: the page starts afresh.
    virtual void resetLayout() = 0;
    // A map frame was added to the view: the page gets a frame showing its map.
    virtual void addMapFrameElement(IMap* map) = 0;
    // A map frame left the view: its frame leaves the page (and the groups it
    // leaves empty), and the page redraws.
    virtual void removeMapFrameElement(IMap* map) = 0;
    // The map view's active map changed: it becomes the page's focus map.
    virtual void setLayoutActiveMap(IMap* map) = 0;
    // While the page is shown, after Pan To or Zoom To moved the map: the map
    // becomes the page's focus map, its frame takes the new extent of the
    // map's frame in the view and the page redraws.
    virtual void updateLayoutMapFrame(IMap* map) = 0;
    // Add to Layout of the attribute tables: the source's records that the
    // filter passes (none: all) as a table on the page, of the given columns
    // and widths; false when no table went onto the page.
    virtual bool addTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns,
                                  const std::vector<int32_t>& widths) = 0;
    // The device pixels of the page-layout view that a rectangle of the page
    // (page units) covers, so a graphic copied off the page lands on the
    // same pixels of the map; empty without a page.
    virtual QRectF pageToLayoutDevice(double minx, double miny, double maxx, double maxy) = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<IPageLayout>& pageLayoutSlot();
IPageLayout& pageLayout();
