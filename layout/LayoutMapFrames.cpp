// The map frames on the page: the default page, finding, adding, updating
// and removing the frame elements of the document's maps.
#include <algorithm>
#include <cmath>

#include "document/CKestrava3View.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutTarget.h"
#include "document/EventSink.h"
#include "layout/CLayoutView.h"
#include "layout/DefaultPage.h"
#include "layout/PageElements.h"

using kv::com::ComPtr;

namespace {

// The frame's map is the given one (by object identity).
bool showsMap(IMapElement* element, IMap* map)
{
    // An element that is not a map frame, or a null map, matches nothing, so callers need not test
    // for either first.
    auto f = kv::com::query<IMapFrameElement>(element);
    if (!f || !map) return false;
    auto shown = f->map();
    // One object may be reached through several interface pointers whose addresses differ. COM
    // promises a single address only for IUnknown, so both sides are asked for it before they are
    // compared.
    return shown && kv::com::query<IUnknown>(shown.get()).get() == kv::com::query<IUnknown>(map).get();
}

}  // namespace

// The frames come out in layer order. GetMapFrameElement and bindSurroundElements take the first
// match from it and RemoveMapFrameElement walks it backwards, so a change of order changes which
// frame they reach first.
std::vector<ComPtr<IMapElement>> CLayoutView::CollectMapFrameElements() const
{
    std::vector<ComPtr<IMapElement>> out;
    if (!graphicsLayer_) return out;
    for (int32_t i = 0; i < graphicsLayer_->count(); ++i) kv::layout::CollectFrameElements(graphicsLayer_->element(i).get(), out);
    return out;
}

// When two frames show the active map, the earlier one in the layer is returned. Without an active
// map showsMap refuses every frame and the result is null.
ComPtr<IMapElement> CLayoutView::GetMapFrameElement() const
{
    for (const auto& e : CollectMapFrameElements())
        if (showsMap(e.get(), activeMap_.get())) return e;
    return {};
}

void CLayoutView::SetActiveMap(IMap* map)
{
    activeMap_ = map;
    if (target_) target_->setActiveMap(map);
}

// The result tells only whether the extent could be used: false for an empty one, but true also
// when a locked frame was left as it is.
bool CLayoutView::UpdateMapFrame(const WKSEnvelope& extent)
{
    if (extent.isEmpty()) return false;
    // Stored before the lock is looked at, so a locked frame does not lose the extent:
    // BuildDefaultPage prefers this value to the map view's visible bounds.
    mapBoundary_ = extent;
    auto element = GetMapFrameElement();
    auto lock = element.query<IMapFrameLock>();
    if (!lock || lock->lockLevel() != 0 || lock->locked()) return true;
    if (auto f = element.query<IMapFrameElement>()) f->setMapExtent(extent);
    RefreshPage(false);
    return true;
}

// Called again after each printing, so that a picture that becomes ready repaints this view.
void CLayoutView::watchFramePictures()
{
    for (const auto& e : CollectMapFrameElements())
        if (auto p = e.query<IMapFramePicture>()) p->setPictureReady([this] { update(); });
}

ComPtr<IMapElement> CLayoutView::newMapFrameElement(const WKSEnvelope& box)
{
    auto frame = kv::com::make<kv::engine::MapFrameElement>();
    frame->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    frame->setDraftMode(draftMode_);
    return ComPtr<IMapElement>(static_cast<IMapElement*>(frame.get()));
}

// Joins a frame element to a map's data: the map, the draft mode, the map id that surrounds are
// matched by, and the repaint callback. Null data changes nothing, which AddMapFrameElement relies
// on when there is no map view.
void CLayoutView::bindFrameElement(IMapElement* element, CMapFrameData* frame)
{
    auto f = kv::com::query<IMapFrameElement>(element);
    if (!f || !frame) return;
    f->setMap(frame->Map.get());
    f->setDraftMode(draftMode_);
    if (auto binding = kv::com::query<IMapFrameBinding>(element)) binding->setMapId(frame->MapID);
    if (auto p = kv::com::query<IMapFramePicture>(element)) p->setPictureReady([this] { update(); });
}

void CLayoutView::BuildDefaultPage()
{
    if (!graphicsLayer_) OnInitialUpdate();
    // The main map frame shows the active map at the map view's extent.
    CKestrava3View* view = mapView();
    kv::layout::DefaultPageMaps maps;
    maps.main = view ? view->GetMapFrame(-99) : nullptr;
    // Only an extent that was never set is taken from the map view; one already stored by
    // UpdateMapFrame stays.
    if (mapBoundary_.isEmpty() && maps.main && maps.main->DisplayTransformation)
        mapBoundary_ = maps.main->DisplayTransformation->visibleBounds();
    if (maps.main) noteMapViewPlace(maps.main->DisplayTransformation.get());
    maps.mainExtent = mapBoundary_;
    for (int i = 0; view && i < view->frameCount(); ++i) maps.others.push_back(view->GetMapFrame(i));
    // Must come before the next call, which reads the sheet's width and height from page_.
    GetPageScaleToA4();  // sets the sheet up when it is not yet
    kv::layout::LayDefaultPage(graphicsLayer_.get(), std::abs(page_.right - page_.left), std::abs(page_.top - page_.bottom),
                               maps, [this](IMapElement* e, CMapFrameData* f) { bindFrameElement(e, f); });
    // GetMapFrameElement finds frames by activeMap_, so from here on it looks for the main map's
    // frame.
    if (maps.main) activeMap_ = maps.main->Map;
    // Tables placed before the page was set up join it as they are.
    for (const auto& e : pendingElements_) graphicsLayer_->add(e.get());
    // Emptied so that building the page a second time does not add the same elements again.
    pendingElements_.clear();
}

void CLayoutView::AddMapFrameElement(IMap* map)
{
    if (!pageSetUp() || !map) return;
    if (!graphicsLayer_) OnInitialUpdate();
    const CKvVovRect r = kv::layout::ScaledRect(visible_, 0.5);
    // The box is given as lower x, lower y, upper x, upper y, so the rectangle's bottom goes in
    // before its top.
    auto element = newMapFrameElement({r.left, r.bottom, r.right, r.top});
    CKestrava3View* view = mapView();
    CMapFrameData* frame = nullptr;
    if (view) {
        const int index = view->FindMapFrameIndex(map);
        // A map the view does not list gives a negative index, and the data under -99 is used in
        // its place.
        frame = index >= 0 ? view->GetMapFrame(index) : view->GetMapFrame(-99);
    }
    bindFrameElement(element.get(), frame);
    // Has to follow the binding: the data under -99 may carry another map, and without a view
    // nothing was bound at all. The map asked for wins in both cases.
    element.query<IMapFrameElement>()->setMap(map);
    graphicsLayer_->add(element.get());
    update();
}

// Takes every frame of the map off the page and, with surrounds set, what belongs to those frames.
// The result counts both kinds together: two frames and one legend give 3.
int CLayoutView::RemoveMapFrameElement(IMap* map, bool surrounds)
{
    if (!graphicsLayer_) return 0;
    int removed = 0;
    // Holds a reference to each removed frame, so that it can still be compared and asked for its
    // map id after it has left the layer.
    std::vector<ComPtr<IMapElement>> gone;
    const auto frames = CollectMapFrameElements();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (showsMap(it->get(), map) && kv::layout::RemoveFromPage(graphicsLayer_.get(), it->get())) {
            gone.push_back(*it);
            ++removed;
        }
    // The steps recorded before may hold the frame: they cannot be replayed.
    if (removed) undo_.Reset();
    if (!surrounds) return removed;
    // The legends, north arrows, scale bars and scale texts of the map go too.
    const auto all = CollectSurroundElements();
    // A surround bound to no frame goes with the map of its map id.
    std::vector<int32_t> goneIds;
    // Empty when no frame was removed; then neither test below can hold and no surround is taken
    // away.
    for (const auto& g : gone)
        if (auto b = g.query<IMapFrameBinding>()) goneIds.push_back(b->mapId());
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto frame = it->query<IMapSurround>()->mapFrame();
        auto binding = it->query<IMapFrameBinding>();
        // A surround bound to a frame goes only with that very frame, even if map ids agree. The
        // id decides only for an unbound one: with a removed frame of id 2, an unbound scale bar
        // of id 2 goes and one of id 3 stays.
        const bool ofMap =
            std::any_of(gone.begin(), gone.end(), [&](const auto& g) { return g.get() == frame.get(); }) ||
            (!frame && binding && std::find(goneIds.begin(), goneIds.end(), binding->mapId()) != goneIds.end());
        if (ofMap && kv::layout::RemoveFromPage(graphicsLayer_.get(), it->get())) ++removed;
    }
    return removed;
}

std::vector<ComPtr<IMapElement>> CLayoutView::CollectSurroundElements() const
{
    std::vector<ComPtr<IMapElement>> out;
    if (!graphicsLayer_) return out;
    for (int32_t i = 0; i < graphicsLayer_->count(); ++i) kv::layout::CollectSurroundElements(graphicsLayer_->element(i).get(), out);
    return out;
}

// Gives surrounds their frame by map id: a legend with id 3 gets the first frame with id 3. One
// whose id no frame has keeps the frame it had, if any.
void CLayoutView::bindSurroundElements()
{
    const auto frames = CollectMapFrameElements();
    for (const auto& e : CollectSurroundElements()) {
        auto surround = e.query<IMapSurround>();
        auto binding = e.query<IMapFrameBinding>();
        if (!surround || !binding) continue;
        // The first frame of the surround's map, as the page draws them.
        ComPtr<IMapElement> frame;
        for (const auto& f : frames)
            if (auto fb = f.query<IMapFrameBinding>(); fb && fb->mapId() == binding->mapId()) {
                frame = f;
                break;
            }
        if (frame) surround->setMapFrame(frame.get());
    }
}

int CLayoutView::RemoveEmptyGroupElements()
{
    if (!graphicsLayer_) return 0;
    int removed = 0;
    // Walks down because a removal shifts the later elements: when element 4 goes, the old 5
    // becomes 4, which was already seen, and the walk continues at 3.
    for (int32_t i = graphicsLayer_->count() - 1; i >= 0; --i) {
        auto g = graphicsLayer_->element(i).query<IMapGroupElement>();
        // The call prunes inside the group first, so a group that held nothing but empty groups is
        // removed as well. The result counts only the groups taken from the layer itself.
        if (g && kv::layout::PruneEmptyGroups(g.get()) == 0) {
            graphicsLayer_->remove(graphicsLayer_->element(i).get());
            ++removed;
        }
    }
    return removed;
}

void CLayoutView::followSelection()
{
    // The sink is made once and kept; a later call only connects it to the layer of that moment,
    // or disconnects it when there is none.
    if (!selectionSink_)
        selectionSink_ = kv::com::make<EventSink<_IGraphicsLayerEditTaskEvents>>([this](DISPID id, DISPPARAMS*) {
            if (id == kDispIdElementSelectionChanged) ActivateSelectedMapFrame();
        });
    if (graphicsLayer_) selectionSink_->advise(graphicsLayer_.get());
    else selectionSink_->unadvise();
}

void CLayoutView::ActivateSelectedMapFrame()
{
    auto s = selection();
    CKestrava3View* view = mapView();
    // With one map there is nothing to choose.
    if (!s || s->selectedCount() <= 0 || !view || view->frameCount() < 2) return;
    std::vector<ComPtr<IMapElement>> frames;
    for (int32_t i = 0; i < s->selectedCount(); ++i) kv::layout::CollectFrameElements(s->selected(i).get(), frames);
    if (frames.empty()) return;
    // With several frames selected the last one collected decides: frames of maps A and then B
    // make B active.
    auto frame = frames.back().query<IMapFrameElement>();
    auto map = frame ? frame->map().query<IMap>() : ComPtr<IMap>();
    // A frame may show a map the view does not hold, which cannot be activated. The test for the
    // active map keeps a click on its own frame from activating it again.
    if (map && view->FindMapFrameIndex(map.get()) >= 0 && !view->IsActiveMap(map.get())) view->ActivateMapFrame(map.get(), true);
}
