#pragma once
// One map (data frame) of the document with everything kept beside it:
// display settings, units, bookmarks, mask, extent history, snap types and
// the sinks through which it follows its map and layers.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "document/CBookmark.h"
#include "document/CZoomExtents.h"
#include "document/EventSink.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IEditEvents.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplay.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/editing/ISnapEnvironment.h"
#include "engine/elements/IGraphicsLayer.h"

class CKestrava3Doc;
class CKestrava3View;
// The undo and redo record of a frame's edits; editing makes and knows it.
class CEditUndoRedo;

struct MaskPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MaskPoint&) const = default;
};

class CMapFrameData {
public:
    explicit CMapFrameData(IMap* map);
    virtual ~CMapFrameData();
    CMapFrameData(const CMapFrameData&) = delete;
    CMapFrameData& operator=(const CMapFrameData&) = delete;

    // Never given to another frame of the program's run, also when this
    // frame's memory is: a client's object of a removed frame stays gone.
    const uint64_t Serial;
    kv::com::ComPtr<IMap> Map;
    uint32_t BkColor = 0xFFFFFF;
    kv::com::ComPtr<IDisplayTransformation> DisplayTransformation;
    kv::com::ComPtr<ILabelPlacer> LabelPlacer;
    int32_t ROP2 = 0;
    int32_t Index = 0;
    // Names the frame's map inside one saved file (frames and layout
    // elements share it); given anew by every save.
    int32_t MapID = 0;
    CKestrava3View* OwnerView = nullptr;
    // 0: the map zooms freely; -1: it keeps the extent FixedEnvelope holds;
    // a finite number above 0: it keeps that scale. Nothing else is taken.
    double FixedScale = 0.0;
    static bool IsFixedScaleValue(double value) { return value == 0 || value == -1 || (value > 0 && std::isfinite(value)); }
    kv::com::ComPtr<IEnvelope> FixedEnvelope;
    std::vector<double> FixedScales;
    std::vector<MaskPoint> MaskPoints;
    std::vector<int32_t> MaskPointCounts;
    bool Mask = false;
    kv::com::ComPtr<IEnvelope> UserDefinedFullExtent;
    int32_t MapUnit = 0;
    int32_t DisplayUnit = 0;
    double ReferenceScale = 0.0;
    std::vector<std::unique_ptr<CBookmark>> Bookmarks;
    bool IsEditing = false;
    kv::com::ComPtr<IFeatureLayer> EditTargetLayer;
    int32_t EditTargetKind = 0;
    // None until the first edit session on the frame; later sessions reuse it.
    std::shared_ptr<CEditUndoRedo> UndoRedo;
    CZoomExtents ZoomExtents;
    std::vector<int32_t> SnapTypes;
    // Beside SnapTypes, the tolerance of each layer; NaN where the document
    // kept none (older documents), which means the program-wide tolerance.
    std::vector<double> SnapTolerances;
    // The frame's snapping (which layers the sketch snaps to and how): made
    // with the frame, so that it can be set before the frame is first edited;
    // null only when the snapping class is missing.
    kv::com::ComPtr<ISnapEnvironment> LayerSnap;
    kv::com::ComPtr<IDisplay> FrameDisplay;
    int32_t AddedLayerCount = 0;

    // Mode 0 after loading a frame (also drops the bookmarks), 1 when a frame
    // is created or reset, 2 before the document's view settings are read.
    void ConnectEvents(int mode);
    void ConnectAllEvents();
    void DisconnectMapEvents();
    void DisconnectLayerSinks();
    void OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested);
    void OnLayerRemoved(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested);
    void AddGroupLayerSinks(IMapLayer* layer);
    void RemoveGroupLayerSinks(IMapLayer* layer);
    int32_t GetMapUnit();
    // scale -99 or below: the map's scale now. A scale that is not finite,
    // or negative above -99, raises a ComError in words and changes nothing
    // (a document holding it would not read back the same).
    void SetReferenceScale(double scale);
    kv::com::ComPtr<IDisplay> GetDisplay();
    int32_t CountSelectedFeatures(std::vector<kv::com::ComPtr<IMapLayer>>* layers = nullptr);
    void DeleteBookmarks();

    // Writes the frame into the element or reads it back; 0 for a null
    // element, or when reading finds no "Map". A stored object that cannot be
    // read raises ComError naming its element.
    int SerializeXml(XmlNode element, bool loading);

    bool generalMapSinkConnected() const { return generalSink_ && generalSink_->connected(); }
    size_t groupLayerSinkCount() const { return groupSinks_.size(); }
    size_t featureLayerSinkCount() const { return featureSinks_.size(); }

private:
    struct LayerSink {
        kv::com::ComPtr<IUnknown> identity;
        kv::com::ComPtr<IMapLayer> layer;
        kv::com::ComPtr<EventSink<_IGroupLayerEvents>> groupSink;
        kv::com::ComPtr<EventSink<_IFeatureSelectionEvents>> selectionSink;
        // Each operation of the layer, for the undo record.
        kv::com::ComPtr<EventSink<_IFeatureEditTaskEvents>> editSink;
    };
    void onGeneralMapEvent(DISPID id, DISPPARAMS* params);
    // A graphic drawn on the map with a one-shape drawing tool: Select
    // Graphics is current again, as on the page.
    void onGraphicsEdited(DISPID id);
    void adviseGraphics();
    void addFeatureLayerSink(IMapLayer* layer);
    void removeFeatureLayerSink(IMapLayer* layer);

    kv::com::ComPtr<EventSink<_IGeneralMapEvents>> generalSink_;
    kv::com::ComPtr<EventSink<_IGraphicsLayerEditTaskEvents>> graphicsSink_;
    std::vector<LayerSink> groupSinks_;
    std::vector<LayerSink> featureSinks_;
};

// Every layer of a group, depth first, nested groups and hidden layers
// included; only feature layers when featureOnly.
void CollectMapLayers(ILayerGroup* group, std::vector<kv::com::ComPtr<IMapLayer>>& out, bool featureOnly);

// The mask and fixed-display children of "MapDisplayProp", shared by the
// frame element and the document's own element of the active frame.
void WriteMaskXml(XmlNode prop, bool mask, const std::vector<MaskPoint>& points, const std::vector<int32_t>& counts,
                  double fixedScale, IEnvelope* fixedEnvelope, IEnvelope* definedFull);
void ReadMaskXml(XmlNode prop, CMapFrameData& frame);
// The envelope of an object element, or null. Elements of older files hold
// only the attributes "xmin", "ymin", "xmax", "ymax" without a class; they
// read as envelopes too (bounds that are not numbers give null, and reason
// says why). A stored object that cannot be read raises ComError.
kv::com::ComPtr<IEnvelope> LoadEnvelopeElement(XmlNode element, QString* reason = nullptr);
// The same; an envelope left out is one of the document's load problems,
// naming `what` ("The extent of the bookmark "North"") and why.
kv::com::ComPtr<IEnvelope> LoadEnvelopeElement(XmlNode element, CKestrava3Doc* doc, const QString& what);
// A <Bookmark> element: its <Name> and <Extent>, read as above.
std::unique_ptr<CBookmark> LoadBookmarkElement(XmlNode element, CKestrava3Doc* doc);
