/*
 * Keeps a document's map frames in frames_ and shows one of them at a time in a single hosted map
 * control. The control's display has one transformation, label placer and background, so switching
 * frames saves these into the outgoing frame and loads them from the incoming one. activeIndex_
 * and activeFrame_ name the same frame once a change is complete, and code that reorders or erases
 * frames has to restore both. Saving and loading treat the active frame apart from the others, by
 * its position. Layer and selection changes mostly start short timers, and OnTimer then does the
 * recounting and the broadcasts.
 */
#include "document/CKestrava3View.h"

#include <QGuiApplication>
#include <QScreen>
#include <QCursor>
#include <algorithm>

#include "common/graphics/GraphicElements.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/IAutomationEvents.h"
#include "document/IDocumentFrame.h"
#include "document/IDocumentHost.h"
#include "document/IFrameEditing.h"
#include "document/IMapContents.h"
#include "document/IMapViewEditTools.h"
#include "document/IPageLayout.h"
#include "document/MapViewPrinting.h"
#include "document/MapTips.h"
#include "document/MapViewFollowers.h"
#include "document/MapViewEventSink.h"
#include "document/MapEditState.h"
#include "document/MapMiddlePan.h"
#include "document/MapTemporaryTools.h"
#include "document/MapViewerLoan.h"
#include "document/MapWindowTools.h"
#include "document/MapFullExtent.h"
#include "document/MapResizeFit.h"
#include "document/MapScrollBars.h"
#include "document/MapWheelZoom.h"
#include "document/SampleDocument.h"
#include "engine/control/MapCtrl.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/IRaster.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {
// Callers index frames_ straight after this call, so it has to throw and not return.
void invalidIndex() { throw kv::com::ComError(E_INVALIDARG, IUnknown::iid, "The active map frame index is not valid."); }
}  // namespace

// The order matters: the control exists before its display is queried, and the first map is set on
// the control before AddMapFrame copies the display's state into the frame.
CKestrava3View::CKestrava3View(QWidget* parent)
    : View(parent), timers_(this, [this](int id) { OnTimer(id); }), wheel_(std::make_unique<MapWheelZoom>()),
      mapTips_(std::make_unique<MapTips>(*this)),
      printing_(std::make_unique<MapViewPrinting>(*this)),
      followers_(std::make_unique<MapViewFollowers>()), scrollBars_(std::make_unique<MapScrollBars>()),
      resizeFit_(std::make_unique<MapResizeFit>()), fullExtent_(std::make_unique<MapFullExtent>()),
      viewerLoan_(std::make_unique<MapViewerLoan>()), windowTools_(std::make_unique<MapWindowTools>()),
      temporaryTools_(std::make_unique<MapTemporaryTools>()), middlePan_(std::make_unique<MapMiddlePan>()),
      editState_(std::make_unique<MapEditState>())
{
    RegisterDocumentClasses();
    // The hosted map control fills the view; the view zooms with the wheel itself.
    mapCtrl_ = kv::engine::MapCtrl::create(this);
    mapCtrl_->setWheelZoom(0, false);
    mapCtrl_->setBackColor(0xFFFFFF);
    mapCtrl_->setEnabled(true);
    mapCtrl_->setAntialiasing(mapViewSettings().antialiasing != 0);
    cmdTarget_ = mapCtrl_.query<ICommandTarget>();
    controlDisplay_ = mapCtrl_->display().query<IDisplay>();
    // An empty device frame gets a provisional 800 by 600 so the transformation has a size to work
    // with before the first frame is made.
    if (auto t = controlDisplay_->transformation(); t && t->deviceFrame().isEmpty()) t->setDeviceFrame(QRect(0, 0, 800, 600));
    auto map = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    if (auto props = map.query<IMapProperties>()) props->setName(LoadLocalizedString(IDS_LAYERS).toStdString());
    setControlMap(map.get());
    // Passing false makes the first frame share the control's own transformation and label placer,
    // and no contents node, event or modified flag results.
    AddMapFrame(map.get(), false);
    CompleteViewSetup();
    registerViewCommands();
    // The filter lets the view see events meant for the control's widget. The destructor takes it
    // off again.
    if (QWidget* w = mapCtrl_->widget()) w->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    scrollBars_->create(*this, [this](bool vertical, int code, int trackPos) { OnScroll(vertical, code, trackPos); });
    layoutChildren();
}

CKestrava3View::~CKestrava3View()
{
    // Pending timers are stopped first, so that OnTimer does not run on a view that is being taken
    // apart.
    timers_.KillTimer(kLayerChangeTimer);
    timers_.KillTimer(kSelectionCountTimer);
    timers_.KillTimer(kWheelTimer);
    timers_.KillTimer(kMapTipTimer);
    // The sink lets go of the view before it is disconnected from the control. A zero cookie means
    // there is no connection to undo.
    if (sink_) {
        sink_->detach();
        if (auto container = mapCtrl_.query<IConnectionPointContainer>()) {
            kv::com::ComPtr<IConnectionPoint> point;
            if (SUCCEEDED(container->FindConnectionPoint(_IMapCtrlEvents::iid, point.put())) && point && sinkCookie_)
                point->Unadvise(sinkCookie_);
        }
    }
    if (mapCtrl_) {
        if (QWidget* w = mapCtrl_->widget()) w->removeEventFilter(this);
        mapCtrl_->setCurrentTool(nullptr);
    }
    for (auto* tool : {&zoomInTool_, &zoomOutTool_, &panTool_, &selectTool_})
        if (auto item = tool->query<IToolbarItem>()) item->detach();
    // An index of -1 keeps no frame, so the graphics of the remaining maps are removed and the
    // document's bookmark pointer is cleared.
    ResetMapFrames(-1);
}

CKestrava3Doc* CKestrava3View::document() const { return qobject_cast<CKestrava3Doc*>(GetDocument()); }

void CKestrava3View::SetDocumentModified() const
{
    if (auto* d = document()) d->SetModifiedFlag(true);
}

// Keeps three things in step: controlMap_, the control's current map and the display the map is
// bound to. Setting only one of them would leave the map drawing through the wrong display or not
// at all.
void CKestrava3View::setControlMap(IMap* map)
{
    controlMap_ = map;
    if (mapCtrl_) mapCtrl_->setCurrentMap(map);
    bindControlMap();
}

// A display on loan from a viewer takes precedence over the control's own. Code that must reach
// the control whatever is on loan uses mapControlTransformation.
ComPtr<IDisplay> CKestrava3View::GetDisplay() const
{
    return viewerLoan_->display() ? viewerLoan_->display() : controlDisplay_;
}

ComPtr<IDisplayTransformation> CKestrava3View::displayTransformation() const
{
    ComPtr<IDisplay> d = GetDisplay();
    return d ? d->transformation() : ComPtr<IDisplayTransformation>();
}

ComPtr<IDisplayTransformation> CKestrava3View::mapControlTransformation() const
{
    return controlDisplay_ ? controlDisplay_->transformation() : ComPtr<IDisplayTransformation>();
}

void CKestrava3View::bindControlMap()
{
    if (controlMap_ && controlDisplay_) controlMap_->bindDisplay(controlDisplay_.get());
}

// Throws when the index is out of range, unlike GetActiveMap, which falls back to another map.
CMapFrameData* CKestrava3View::activeEntry() const
{
    if (activeIndex_ < 0 || activeIndex_ >= frameCount()) invalidIndex();
    return frames_[activeIndex_].get();
}

// Also repairs state, which is why it is not const: an index out of range becomes 0 when there are
// frames, and activeFrame_ is set to match. With no frames it returns the control's map and
// changes nothing.
ComPtr<IMap> CKestrava3View::GetActiveMap()
{
    if (activeIndex_ >= 0 && activeIndex_ < frameCount()) {
        activeFrame_ = frames_[activeIndex_].get();
        return activeFrame_->Map;
    }
    if (!frames_.empty()) {
        activeIndex_ = 0;
        activeFrame_ = frames_[0].get();
        return activeFrame_->Map;
    }
    return controlMap_;
}

ComPtr<IMap> CKestrava3View::GetMapFrameMap(int index) const
{
    if (index < 0 || index >= frameCount()) return {};
    return frames_[index]->Map;
}

// The index -99 stands for the active frame and throws if there is none. Other indexes out of
// range give null.
CMapFrameData* CKestrava3View::GetMapFrame(int index) const
{
    if (index == -99) return activeEntry();
    if (index < 0 || index >= frameCount()) return nullptr;
    return frames_[index].get();
}

// Two interface pointers to one COM object can differ, so when the plain comparison fails both are
// reduced to IUnknown and compared by identity. A null map gives -1, even if a frame without a map
// exists.
int CKestrava3View::FindMapFrameIndex(IMap* map) const
{
    if (!map) return -1;
    for (int i = 0; i < frameCount(); ++i) {
        IMap* m = frames_[i]->Map.get();
        if (m == map || (m && kv::com::sameObject(kv::com::query<IUnknown>(m).get(), kv::com::query<IUnknown>(map).get())))
            return i;
    }
    return -1;
}

// An id of 0 or one that no frame has falls back to the active frame, so a non-null result does
// not prove that the id was found. The fallback throws when the active index is invalid.
CMapFrameData* CKestrava3View::FindMapFrameById(CKestrava3View* view, int32_t id)
{
    if (!view) return nullptr;
    if (id != 0)
        for (auto& f : view->frames_)
            if (f->MapID == id) return f.get();
    return view->activeEntry();
}

bool CKestrava3View::IsActiveMap(IMap* map) const
{
    const int i = FindMapFrameIndex(map);
    return i >= 0 && i == activeIndex_;
}

// Adding a map that already has a frame returns that frame's index and changes nothing. With
// newFrame true the frame gets its own copies of the display state and the rest of the program is
// told. With false it is set up quietly. The active index stays as it was in both cases.
int CKestrava3View::AddMapFrame(IMap* map, bool newFrame)
{
    const int existing = FindMapFrameIndex(map);
    if (existing >= 0) return existing;
    auto frame = std::make_unique<CMapFrameData>(map);
    frame->OwnerView = this;
    frame->MapID = nextMapId_++;
    if (controlDisplay_) {
        auto t = controlDisplay_->transformation();
        // A new frame needs its own copy. Sharing the control's object would make panning or
        // zooming one map move the other.
        if (newFrame && t) t = kv::com::query<IDisplayTransformation>(CloneObject(t).get());
        frame->DisplayTransformation = t;
        auto placer = controlDisplay_->labelPlacer();
        if (newFrame && placer) placer = kv::com::query<ILabelPlacer>(CloneObject(placer).get());
        frame->LabelPlacer = placer;
        if (frame->DisplayTransformation && newFrame) {
            // The copy still carries the active map's coordinate system and reference scale, which
            // do not belong to the new map.
            frame->DisplayTransformation->setSpatialReference(nullptr);
            if (auto rs = frame->DisplayTransformation.query<IReferenceScale>()) rs->setReferenceScale(0.0);
        }
        frame->BkColor = controlDisplay_->backgroundColor();
        frame->ROP2 = controlDisplay_->rop2();
    }
    if (newFrame && map) {
        if (auto props = kv::com::query<IMapProperties>(map)) {
            // The new map starts with the look of the active map's background, but as a clone, so
            // that later edits to one do not show in the other.
            if (auto active = GetActiveMap().query<IMapProperties>())
                if (auto bg = active->background())
                    props->setBackground(kv::com::query<IFillSymbol>(CloneObject(bg).get()).get());
        }
    }
    frame->ConnectEvents(1);
    if (!activeFrame_) activeFrame_ = frame.get();
    // The applier keeps this raw pointer. It stays valid when the vector grows or is reordered,
    // because only the unique_ptr moves and the frame itself stays where it is on the heap.
    CMapFrameData* raw = frame.get();
    frames_.push_back(std::move(frame));
    raw->ZoomExtents.setApplier([this, raw](const CZoomExtents::Entry& e) { applyHistoryEntry(raw, e); });
    if (newFrame) {
        mapContents().insertMapFrameNode(map);
        pageLayout().addMapFrameElement(map);
        automationEvents().fireEvent("MapFrameAdd", map, nullptr);
        SetDocumentModified();
    }
    if (frameCount() == 1) pointExtentCommands(raw);
    return frameCount() - 1;
}

// Mode 0 points the document at the active frame's bookmarks. Other modes go the opposite way and
// copy the control display's current state into the frame. Returns 0 when no frame is active.
int CKestrava3View::SyncActiveFrame(int mode)
{
    if (activeIndex_ < 0 || activeIndex_ >= frameCount()) return 0;
    CMapFrameData* f = frames_[activeIndex_].get();
    if (mode == 0) {
        if (auto* d = document()) d->activeBookmarks = &f->Bookmarks;
    } else if (controlDisplay_) {
        f->DisplayTransformation = controlDisplay_->transformation();
        f->BkColor = controlDisplay_->backgroundColor();
        f->LabelPlacer = controlDisplay_->labelPlacer();
    }
    return 1;
}

// Returns the new index, or -1 if the map has no frame. With notify set, a frame that is already
// active also gives -1. Without notify the same frame is activated again in full, and no events,
// broadcasts or modified flag follow.
int CKestrava3View::ActivateMapFrame(IMap* map, bool notify)
{
    const int index = FindMapFrameIndex(map);
    if (index < 0) return -1;
    if (notify && index == activeIndex_) return -1;
    // The outgoing frame's state is saved while activeIndex_ still names it and before the display
    // is given other objects. Any later, the new frame's settings would be written into the old
    // one.
    SyncActiveFrame(1);
    if (notify) {
        BroadcastToWindows(WM_KV_ACTIVE_MAP_CHANGING);
        automationEvents().fireEvent("BeforeMapFrameActiveChanged", map, nullptr);
    }
    CMapFrameData* old = activeFrame_;
    if (old && old->IsEditing) documentFrame().setStatusText(QString());
    // A drawing of the old map in progress stops; the new map draws afresh.
    if (mapCtrl_)
        if (auto tracker = mapCtrl_->drawCancelTracker()) tracker->cancel();
    // A wheel zoom still waiting for its timer belongs to the old map, so it is committed before
    // the index changes.
    if (wheel_->pending()) CommitWheelZoom();
    activeIndex_ = index;
    CMapFrameData* f = frames_[index].get();
    // The display takes the new frame's transformation before the control
    // takes its map: the control fits and labels the transformation it finds,
    // which must not be the old frame's.
    if (controlDisplay_) {
        if (f->DisplayTransformation) {
            // The window may have been resized while this frame was inactive, so its
            // transformation takes the current device size before the display uses it.
            if (auto cur = controlDisplay_->transformation())
                if (cur->deviceFrame() != f->DisplayTransformation->deviceFrame())
                    f->DisplayTransformation->setDeviceFrame(cur->deviceFrame());
            controlDisplay_->setTransformation(f->DisplayTransformation.get());
        }
        controlDisplay_->setBackgroundColor(f->BkColor);
        controlDisplay_->setLabelPlacer(f->LabelPlacer.get());
    }
    setControlMap(f->Map.get());
    mapContents().setContentsMap(cmdTarget_.get());
    if (f->DisplayTransformation) documentFrame().showCoordinateSystemName();
    SyncActiveFrame(0);
    // Until this line activeFrame_ may still be the old frame while activeIndex_ is already the
    // new one. Code called in between should not assume that they agree.
    activeFrame_ = f;
    if (old != f)
        mapViewEditTools().activeFrameChanged(old, f);
    pageLayout().setLayoutActiveMap(f->Map.get());
    pointExtentCommands(f);
    // A map shown for the first time: what it shows is its history's first
    // entry (its first drawing may still fit it to the window).
    if (f->ZoomExtents.back().empty()) {
        f->ZoomExtents.Restart();
        if (auto t = mapControlTransformation()) {
            const WKSPoint c = t->centre();
            f->ZoomExtents.AddExtent(c.x, c.y, t->scaleRatio());
        }
    }
    // The remembered full extent and the resize state were worked out for the previous map.
    ForgetFullExtent();
    resizeFit_->forget();
    if (notify) {
        RefreshActiveView(0);
        UpdateScrollBars();
        BroadcastToWindows(WM_KV_ACTIVE_MAP_CHANGED);
        automationEvents().fireEvent("MapFrameActiveChanged", map, nullptr);
        // A tool that the new frame does not allow (a zoom tool under a fixed
        // scale, say) is put down.
        const int tool = mapViewSettings().currentToolId;
        auto current = mapCtrl_ ? mapCtrl_->currentTool() : ComPtr<ITool>();
        auto command = current.query<IKvCommand>();
        if ((tool != 0 && !IsNavigationEnabled(tool)) || (command && !command->enabled())) {
            temporaryTools_->dropKeptTool();
            mapViewSettings().currentToolId = 0;
            SetCurrentMapTool(nullptr);
        }
        SetDocumentModified();
    }
    return index;
}

// Returns the index the frame had, or a negative code: -2 for the last remaining frame, -1 for a
// map without a frame, -3 when the prompt about pending edits does not let the removal go on.
int CKestrava3View::RemoveMapFrame(IMap* map)
{
    if (frameCount() <= 1) return -2;
    const int index = FindMapFrameIndex(map);
    if (index < 0) return -1;
    // The layers of a frame in an edit session go with it: their pending
    // edits are saved or dropped as the user answers first, and Cancel keeps
    // the frame.
    if (frames_[index]->IsEditing && !SaveEditsPrompt(map, nullptr, 1, 1, 0)) return -3;
    // The active frame cannot be erased while the display uses it, so another is activated first:
    // frame 1 when frame 0 goes, otherwise frame 0.
    if (index == activeIndex_) ActivateMapFrame(frames_[index == 0 ? 1 : 0]->Map.get(), true);
    mapContents().deleteMapFrameNode(map);
    // The frame may hold the last reference to the map, and the layout and the clients still need
    // it after the erase.
    ComPtr<IMap> keep(map);
    frames_.erase(frames_.begin() + index);
    // Frames behind the erased one move down by one. Removing active frame 0 first activates frame
    // 1, which then becomes index 0. Removing frame 1 while frame 2 is active leaves 1 as the
    // active index.
    if (activeIndex_ > index) --activeIndex_;
    activeFrame_ = frames_[activeIndex_].get();
    pageLayout().removeMapFrameElement(keep.get());
    automationEvents().fireEvent("MapFrameRemove", keep.get(), nullptr);
    SetDocumentModified();
    return index;
}

// Puts the frame directly after the target's frame, or first when the target is null. Returns 0,
// with the order unchanged, if either map has no frame or both are the same map.
int CKestrava3View::MoveMapFrame(IMap* map, IMap* target)
{
    const int from = FindMapFrameIndex(map);
    if (from < 0) return 0;
    if (target && (map == target || kv::com::sameObject(kv::com::query<IUnknown>(map).get(),
                                                        kv::com::query<IUnknown>(target).get())))
        return 0;
    int pos = 0;
    if (target) {
        const int t = FindMapFrameIndex(target);
        if (t < 0) return 0;
        pos = t + 1;
    }
    // The move shifts indexes, so the active frame is remembered by its map and looked up again
    // afterwards.
    ComPtr<IMap> activeMap = activeEntry()->Map;
    auto moved = std::move(frames_[from]);
    frames_.erase(frames_.begin() + from);
    // Erasing a frame in front of the target shifts the insertion point. With A, B, C, D, moving A
    // after C gives pos 3, which becomes 2 after the erase, and the result is B, C, A, D. Moving D
    // after A needs no correction and gives A, D, B, C.
    if (from < pos) --pos;
    frames_.insert(frames_.begin() + pos, std::move(moved));
    activeIndex_ = FindMapFrameIndex(activeMap.get());
    activeFrame_ = frames_[activeIndex_].get();
    SetDocumentModified();
    return 1;
}

// Drops the frames except the one at index keep. An index out of range, such as -1, drops them
// all. activeIndex_ is left as it was, so callers that go on using the view set it themselves.
void CKestrava3View::ResetMapFrames(int keep)
{
    activeFrame_ = nullptr;
    // The extent commands must not step the history of a frame about to go.
    pointExtentCommands(nullptr);
    std::unique_ptr<CMapFrameData> kept;
    // Moving the kept frame out leaves a null slot behind, which the loop below has to skip.
    if (keep >= 0 && keep < frameCount()) kept = std::move(frames_[keep]);
    for (auto& f : frames_) {
        if (!f) continue;
        // The graphics of a map that leaves the document go with it (map-frame
        // elements among them hold on to other maps).
        if (f->Map && (!kept || !kv::com::sameObject(f->Map, kept->Map)))
            if (auto elements = f->Map.query<IMapElements>())
                for (int32_t i = 0; i < elements->layerCount(); ++i)
                    if (auto graphics = elements->layerAt(i).query<IGraphicsLayer>()) graphics->removeAll();
    }
    frames_.clear();
    if (kept) {
        kept->ConnectEvents(1);
        activeFrame_ = kept.get();
        frames_.push_back(std::move(kept));
        pointExtentCommands(activeFrame_);
    }
    // The document holds a plain pointer into a frame's bookmarks. It has to be repointed or
    // cleared here, or it would refer to a destroyed frame.
    if (auto* d = document(); d && !frames_.empty()) d->activeBookmarks = &frames_.front()->Bookmarks;
    else if (d)
        d->activeBookmarks = nullptr;
}

// Frames share one window, so they take the control's device size. A frame without a
// transformation gets a copy of the control's, not the control's own object.
void CKestrava3View::SyncFrameDeviceFrames()
{
    if (!controlDisplay_ || !controlDisplay_->transformation()) return;
    auto control = controlDisplay_->transformation();
    const QRect device = control->deviceFrame();
    for (auto& f : frames_) {
        if (f->DisplayTransformation) {
            if (f->DisplayTransformation->deviceFrame() != device) f->DisplayTransformation->setDeviceFrame(device);
        } else {
            f->DisplayTransformation = kv::com::query<IDisplayTransformation>(CloneObject(control).get());
        }
    }
}

// Numbers the frames from 1 in list order and gives frames without a map 0, the id
// FindMapFrameById takes to mean the active frame. A list with a map, no map and a map gets 1, 0,
// 2, and the next new frame gets 3.
void CKestrava3View::AssignMapIds()
{
    int32_t id = 1;
    for (auto& f : frames_) f->MapID = f->Map ? id++ : 0;
    nextMapId_ = id;
    pageLayout().setLayoutActiveMap(GetActiveMap().get());
}

// The active frame's content is not written here, only its position. With three frames and the
// second active, Active is 1 and the elements written have Index 0 and 2. A null node writes
// nothing, and on loading it leaves just the active frame, at index 0.
void CKestrava3View::SerializeMapFramesXml(XmlNode maps, bool loading)
{
    if (!loading) {
        if (!maps) return;
        SetXmlAttribute(maps, "Active", IntToText(activeIndex_));
        for (int i = 0; i < frameCount(); ++i) {
            if (i == activeIndex_) continue;
            XmlNode e = AppendChildElement(maps, "MapFrame");
            SetXmlAttribute(e, "Index", IntToText(i));
            frames_[i]->SerializeXml(e, false);
        }
        return;
    }
    TakeMapFrames(maps ? TextToInt(GetXmlAttributeText(maps, "Active"), 0) : 0, ReadMapFrames(maps));
}

// Fills a list of its own and leaves frames_ alone, so an exception from unreadable content leaves
// the current frames in place.
std::vector<std::unique_ptr<CMapFrameData>> CKestrava3View::ReadMapFrames(XmlNode maps)
{
    std::vector<std::unique_ptr<CMapFrameData>> read;
    if (!maps) return read;
    for (XmlNode e = maps.child("MapFrame"); e; e = e.next_sibling("MapFrame")) {
        auto f = std::make_unique<CMapFrameData>(nullptr);
        f->OwnerView = this;
        f->Index = TextToInt(GetXmlAttributeText(e, "Index"), 0);
        // A frame without a map is left out; one whose content cannot be read raises.
        if (f->SerializeXml(e, true) == 1) read.push_back(std::move(f));
    }
    return read;
}

// Replaces all frames but the active one with those read, then puts the active one at its saved
// position. It throws if no active frame could be kept, and by then the others are already gone.
void CKestrava3View::TakeMapFrames(int active, std::vector<std::unique_ptr<CMapFrameData>> read)
{
    ResetMapFrames(activeIndex_);
    activeIndex_ = 0;
    if (frames_.empty()) invalidIndex();
    std::vector<std::unique_ptr<CMapFrameData>> all;
    all.push_back(std::move(frames_[0]));
    frames_.clear();
    // The kept frame gets the saved index so that the sort can place it: with active 1 and read
    // frames 0 and 2 it ends in the middle. It stands first in the list, so on a tie it comes
    // before the frame read with the same index.
    all[0]->Index = active;
    for (auto& f : read) {
        CMapFrameData* raw = f.get();
        raw->OwnerView = this;
        // Frames read from XML did not pass through AddMapFrame, so their history is connected
        // here.
        raw->ZoomExtents.setApplier([this, raw](const CZoomExtents::Entry& en) { applyHistoryEntry(raw, en); });
        all.push_back(std::move(f));
    }
    // Stable, so frames with equal indexes keep their file order.
    ComPtr<IMap> keptMap = all[0]->Map;
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->Index < b->Index; });
    frames_ = std::move(all);
    activeIndex_ = FindMapFrameIndex(keptMap.get());
    if (activeIndex_ < 0) invalidIndex();
    activeFrame_ = frames_[activeIndex_].get();
    SyncFrameDeviceFrames();
    // New ids must lie above those read from the file. If the highest is 7, the next frame gets 8.
    for (auto& f : frames_)
        if (f->Map && f->MapID >= nextMapId_) nextMapId_ = f->MapID + 1;
    // Map-frame elements among the graphics find their maps through the view.
    for (auto& f : frames_) {
        // Linking waits until frames_ is complete and sorted, since an element may refer to the
        // map of a later frame.
        auto elements = f->Map.query<IMapElements>();
        auto graphics = elements ? FindGraphicsLayer(elements.get()) : ComPtr<IGraphicsLayer>();
        if (!graphics) continue;
        for (int32_t i = 0; i < graphics->count(); ++i) LinkMapFrameElements(graphics->element(i).get(), cmdTarget_.get());
    }
    pointExtentCommands(activeFrame_);
}

// Null disconnects the commands, which is needed before the frame that owns the history is
// destroyed.
void CKestrava3View::pointExtentCommands(CMapFrameData* frame)
{
    documentFrame().pointExtentHistory(frame ? &frame->ZoomExtents : nullptr);
}

// Brings the view back to a single frame around the control's existing map. Work that still refers
// to the old frames, such as a pending wheel zoom or the current tool, is finished or dropped
// before the frames go.
void CKestrava3View::ResetForNewDocument()
{
    timers_.KillTimer(kLayerChangeTimer);
    timers_.KillTimer(kSelectionCountTimer);
    // The last document's selection is no count of the next one's.
    selectedCount_ = -1;
    documentFrame().clearStatusText(selectionStatus_);
    selectionStatus_.clear();
    if (wheel_->pending()) CommitWheelZoom();
    ForgetFullExtent();
    temporaryTools_->forget();
    mapViewSettings().currentToolId = 0;
    SetCurrentMapTool(nullptr);
    resizeFit_->forget();
    editState_->emptySketch();
    queuedLayers_.clear();
    // A new document starts with empty contents; its map comes with the initial update.
    mapContents().setContentsMap(nullptr);
    ResetMapFrames(-1);
    activeIndex_ = 0;
    if (auto t = displayTransformation()) {
        t->setRotation(0);
        t->setVisibleBounds({-100, -100, 100, 100});
    }
    // The list is empty and controlMap_ still holds its map, so this makes a fresh frame at index
    // 0. It also sets activeFrame_, which the reset had cleared.
    AddMapFrame(controlMap_.get(), false);
    SyncActiveFrame(0);
}

// Followers registered for layer or active map changes hear first, then the visible tool panes
// refresh, then the general followers get the message. Other messages go to the general followers
// only.
void CKestrava3View::BroadcastToWindows(unsigned message)
{
    if (message == WM_KV_LAYERS_CHANGED) followers_->send(MapViewFollowers::Layers, message);
    if (message == WM_KV_ACTIVE_MAP_CHANGED) followers_->send(MapViewFollowers::ActiveMap, message);
    if (message == WM_KV_LAYERS_CHANGED || message == WM_KV_ACTIVE_MAP_CHANGED) documentFrame().refreshVisibleToolPanes();
    followers_->send(MapViewFollowers::Everything, message);
}

namespace {
// The first interface found decides, even if its path is empty: the layer's own data source, then
// that of its feature class, then the raster. An empty result means that no recent layer is
// recorded.
std::string layerPath(IMapLayer* layer)
{
    if (auto src = kv::com::query<ILayerDataSource>(layer)) return src->path();
    if (auto fl = kv::com::query<IFeatureLayer>(layer))
        if (auto src = kv::com::query<ILayerDataSource>(fl->featureClass().get())) return src->path();
    if (auto raster = kv::com::query<IRasterLayer>(layer)) return raster->path();
    return {};
}

// Clients hear of a layer added to or removed from a map: the active map's
// event (event, then LayersChanged) only when it is the active map, the
// event of any map (anyMapEvent, then LayersChanged2) always.
void fireLayerEvents(bool activeMap, const char* event, const char* anyMapEvent, IMap* map, IMapLayer* layer)
{
    IAutomationEvents& events = automationEvents();
    if (activeMap) {
        events.fireEvent(event, map, layer);
        events.fireEvent("LayersChanged", map, nullptr);
    }
    events.fireEvent(anyMapEvent, map, layer);
    events.fireEvent("LayersChanged2", map, nullptr);
}
}  // namespace

// While layers are being moved, the recent list, the pyramids and the client events are skipped,
// because the layer is not new. The contents and the modified flag are still updated. A nested
// layer can still enter the recent list and get pyramids, but raises no events and no contents
// node.
void CKestrava3View::OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested)
{
    // Also layers added inside group layers, which the map itself does not report.
    ForgetFullExtent();
    if (!movingLayers_) {
        const QString path = QString::fromStdString(layerPath(layer));
        if (!path.isEmpty() && !path.right(4).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            if (auto* d = document()) d->AddRecentLayer(path);
        // Raster pyramids for rasters at least as large as the screen.
        auto rasterLayer = kv::com::query<IRasterLayer>(layer);
        if (!kv::com::query<IFeatureLayer>(layer) && rasterLayer) {
            // The raster's dataset is asked, not the layer.
            ComPtr<IUnknown> raster = rasterLayer->raster();
            auto pyramids = raster.query<IRasterPyramids>();
            auto dataset = raster.query<IRasterDataset>();
            if (pyramids && dataset) {
                const QSize screen = documentHost().screenSize();
                // Both dimensions must reach the screen's. On a 1920 by 1080 screen a raster of
                // 4000 by 1000 is passed over, while one of exactly 1920 by 1080 qualifies.
                if (dataset->columns() >= screen.width() && dataset->rows() >= screen.height() &&
                    !pyramids->hasPyramids()) {
                    if (documentHost().buildPyramids(layer)) {
                        // The layer is added either way; a failed build is told, not thrown.
                        IDocumentFrame& status = documentFrame();
                        status.statusProgress(0);
                        try {
                            pyramids->buildPyramids([&status](double done) {
                                // The fraction is clamped and then cut to a whole percentage, so
                                // 0.427 shows as 42 and values outside 0 to 1 cannot leave the
                                // range 0 to 100.
                                status.statusProgress(static_cast<int>(std::clamp(done, 0.0, 1.0) * 100));
                                return true;
                            });
                            status.statusProgress(-1);
                        } catch (const kv::com::ComError& e) {
                            // The progress is ended on this path too, before the message box
                            // opens, so that it does not stay at the last percentage.
                            status.statusProgress(-1);
                            UiSeam::messageBox(QStringLiteral("Pyramids for \"%1\" could not be built: %2")
                                                   .arg(QString::fromStdString(layer->name()),
                                                        QString::fromStdString(e.text())),
                                               QString(), MB_OK | MB_ICONWARNING, this);
                        }
                    }
                }
            }
        }
        if (!nested)
            fireLayerEvents(activeFrame_ && activeFrame_->Map && kv::com::sameObject(activeFrame_->Map, ComPtr<IMap>(map)),
                            "LayerAdd", "LayerAdd2", map, layer);
    }
    if (!nested) {
        // The broadcast is left to the timer, so adding many layers at once does not make the
        // windows refresh for each one.
        timers_.SetTimer(kLayerChangeTimer, kTimerDelayMs);
        mapContents().contentsLayerAdded(map, group, layer);
        SetDocumentModified();
    }
}

// A nested layer only invalidates the remembered full extent. For others the contents drop their
// node before clients hear of the removal, so a client that reacts finds the contents up to date.
void CKestrava3View::OnLayerRemoved(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested)
{
    ForgetFullExtent();
    if (!nested) mapContents().contentsLayerDeleted(map, group, layer);
    if (!movingLayers_ && !nested) {
        fireLayerEvents(activeFrame_ && activeFrame_->Map && kv::com::sameObject(activeFrame_->Map, ComPtr<IMap>(map)),
                        "LayerRemove", "LayerRemove2", map, layer);
        // Selected features of the removed layer no longer count, so the selection is counted
        // again.
        timers_.SetTimer(kSelectionCountTimer, kTimerDelayMs);
    }
    if (!nested) {
        timers_.SetTimer(kLayerChangeTimer, kTimerDelayMs);
        SetDocumentModified();
    }
}

void CKestrava3View::OnLayerSelectionChanged(IMapLayer*)
{
    // -1 marks the count as unknown until the timer has counted again.
    selectedCount_ = -1;
    // Stopping and starting the timer begins the delay anew, so a run of quick changes leads to
    // one count after the last of them.
    timers_.KillTimer(kSelectionCountTimer);
    timers_.SetTimer(kSelectionCountTimer, kTimerDelayMs);
}

void CKestrava3View::OnTimer(int id)
{
    // Makes each timer fire once. It is stopped before the work, so a handler that starts the same
    // timer again does not have it cancelled.
    timers_.KillTimer(id);
    if (id == kWheelTimer) {
        CommitWheelZoom();
    } else if (id == kMapTipTimer) {
        mapTips_->pointerRested();
    } else if (id == kLayerChangeTimer) {
        BroadcastToWindows(WM_KV_LAYERS_CHANGED);
    } else if (id == kSelectionCountTimer) {
        // Once for a burst of selection changes: the count, the windows that
        // follow the selection, and the attributes pane of an edit session.
        const int count = activeFrame_ ? activeFrame_->CountSelectedFeatures() : 0;
        // A negative count is stored as 0, because -1 in this field means not yet counted. The
        // status text is empty in both cases.
        selectedCount_ = std::max(0, count);
        selectionStatus_ = count > 0 ? LoadLocalizedString(IDS_NUMBER_OF_FEATURES_SELECTED)
                                           .replace(QLatin1String("%d"), QString::number(count))
                                     : QString();
        documentFrame().setStatusText(selectionStatus_);
        followers_->send(MapViewFollowers::Selection, WM_KV_SELECTION_CHANGED);
        frameEditing().refreshAttributeViews(1);
    } else if (id == kDeferredWorkTimer) {
        // The layers the map contents removed go now, then clients hear of it.
        queuedLayers_.clear();
        automationEvents().fireEvent("LayersChanged", GetActiveMap().get(), nullptr);
    }
}
