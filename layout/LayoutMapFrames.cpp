// The map frames on the page: the default page, finding, adding, updating
// and removing the frame elements of the document's maps.
#include <algorithm>
#include <cmath>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/elements/PointElements.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutTarget.h"
#include "document/EventSink.h"
#include "layout/CLayoutView.h"
#include "layout/DefaultPageLayout.h"
#include "layout/PageElements.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

// The frame's map is the given one (by object identity).
bool showsMap(IMapElement* element, IMap* map)
{
    auto f = kv::com::query<IMapFrameElement>(element);
    if (!f || !map) return false;
    auto shown = f->map();
    return shown && kv::com::query<IUnknown>(shown.get()).get() == kv::com::query<IUnknown>(map).get();
}

}  // namespace

std::vector<ComPtr<IMapElement>> CLayoutView::CollectMapFrameElements() const
{
    std::vector<ComPtr<IMapElement>> out;
    if (!graphicsLayer_) return out;
    for (int32_t i = 0; i < graphicsLayer_->count(); ++i) kv::layout::CollectFrameElements(graphicsLayer_->element(i).get(), out);
    return out;
}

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

bool CLayoutView::UpdateMapFrame(const WKSEnvelope& extent)
{
    if (extent.isEmpty()) return false;
    mapBoundary_ = extent;
    auto element = GetMapFrameElement();
    auto lock = element.query<IMapFrameLock>();
    if (!lock || lock->lockLevel() != 0 || lock->locked()) return true;
    if (auto f = element.query<IMapFrameElement>()) f->setMapExtent(extent);
    RefreshPage(false);
    return true;
}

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
    graphicsLayer_->removeAll();
    const kv::layout::DefaultPageLayout d =
        kv::layout::ComputeDefaultPageLayout(page_, pageWidth_, pageHeight_, GetPageScaleToA4());

    // Border: a hollow rectangle with a 2-point outline.
    auto border = kv::com::make<kv::engine::RectangleElement>();
    border->setBox(d.border);
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    fill->setStyle(kFillHollow);
    auto outline = kv::com::make<kv::engine::SimpleLineSymbol>();
    outline->setWidth(2.0);
    fill->setOutline(outline.get());
    border->setSymbol(fill.get());
    graphicsLayer_->add(border.get());

    // The main map frame shows the active map at the map view's extent.
    CKestrava3View* view = mapView();
    CMapFrameData* active = view ? view->GetMapFrame(-99) : nullptr;
    auto main = newMapFrameElement(d.frame);
    bindFrameElement(main.get(), active);
    auto mainFrame = main.query<IMapFrameElement>();
    if (mapBoundary_.isEmpty() && active && active->DisplayTransformation)
        mapBoundary_ = active->DisplayTransformation->visibleBounds();
    if (active) noteMapViewPlace(active->DisplayTransformation.get());
    mainFrame->setMapExtent(mapBoundary_);
    graphicsLayer_->add(main.get());
    if (active) activeMap_ = active->Map;

    // The title, centred over the frame in the band below the border's top
    // (a text element stands on its centre).
    auto title = kv::com::make<kv::engine::TextElement>();
    title->setText(LoadLocalizedString(kv::ids::IDS_LAYOUT).toStdString());
    title->setAnchor(d.titleAnchor.x, (d.frame.maxy + d.border.maxy) / 2);
    TextFont font = title->font();
    font.size = d.titlePoints;
    title->setFont(font);
    graphicsLayer_->add(title.get());

    // The north arrow, scale bar and legend in the band below the frame
    // follow the main frame.
    const double factor = GetPageScaleToA4();
    auto arrow = kv::com::make<kv::engine::NorthArrowElement>();
    arrow->setGeometry(kv::engine::makeEnvelope(d.northArrow.minx, d.northArrow.miny, d.northArrow.maxx, d.northArrow.maxy).get());
    arrow->setSize(arrow->size() * factor);
    arrow->setMapFrame(main.get());
    graphicsLayer_->add(arrow.get());

    auto bar = kv::com::make<kv::engine::ScaleBarElement>();
    bar->setGeometry(kv::engine::makeEnvelope(d.scaleBar.minx, d.scaleBar.miny, d.scaleBar.maxx, d.scaleBar.maxy).get());
    bar->setSizeFactor(factor);
    bar->setMapFrame(main.get());
    graphicsLayer_->add(bar.get());

    // The legend hangs from its place down to the border, in as many
    // columns as its rows need to keep their type sizes.
    auto legend = kv::com::make<kv::engine::LegendElement>();
    legend->setSizeFactor(factor);
    legend->setMapFrame(main.get());
    const double gap = (d.legend.miny - d.border.miny) / 4;
    legend->fitInto({d.legend.minx, d.border.miny + gap, d.legend.maxx, d.legend.maxy});
    graphicsLayer_->add(legend.get());

    // Every other map gets a frame of its own beside the sheet.
    if (view) {
        double x = d.firstExtraFrame.x, y = d.firstExtraFrame.y;
        for (int i = 0; i < view->frameCount(); ++i) {
            CMapFrameData* f = view->GetMapFrame(i);
            if (!f || f == active) continue;
            auto extra = newMapFrameElement({x, y - 100, x + 100, y});
            bindFrameElement(extra.get(), f);
            if (f->DisplayTransformation)
                extra.query<IMapFrameElement>()->setMapExtent(f->DisplayTransformation->visibleBounds());
            graphicsLayer_->add(extra.get());
            x += d.extraFrameStep;
            y -= d.extraFrameStep;
        }
    }
    // Tables placed before the page was set up join it as they are.
    for (const auto& e : pendingElements_) graphicsLayer_->add(e.get());
    pendingElements_.clear();
}

void CLayoutView::AddMapFrameElement(IMap* map)
{
    if (!pageSetUp() || !map) return;
    if (!graphicsLayer_) OnInitialUpdate();
    const CKvVovRect r = kv::layout::ScaledRect(visible_, 0.5);
    auto element = newMapFrameElement({r.left, r.bottom, r.right, r.top});
    CKestrava3View* view = mapView();
    CMapFrameData* frame = nullptr;
    if (view) {
        const int index = view->FindMapFrameIndex(map);
        frame = index >= 0 ? view->GetMapFrame(index) : view->GetMapFrame(-99);
    }
    bindFrameElement(element.get(), frame);
    element.query<IMapFrameElement>()->setMap(map);
    graphicsLayer_->add(element.get());
    update();
}

int CLayoutView::RemoveMapFrameElement(IMap* map, bool surrounds)
{
    if (!graphicsLayer_) return 0;
    int removed = 0;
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
    for (const auto& g : gone)
        if (auto b = g.query<IMapFrameBinding>()) goneIds.push_back(b->mapId());
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto frame = it->query<IMapSurround>()->mapFrame();
        auto binding = it->query<IMapFrameBinding>();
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
    for (int32_t i = graphicsLayer_->count() - 1; i >= 0; --i) {
        auto g = graphicsLayer_->element(i).query<IMapGroupElement>();
        if (g && kv::layout::PruneEmptyGroups(g.get()) == 0) {
            graphicsLayer_->remove(graphicsLayer_->element(i).get());
            ++removed;
        }
    }
    return removed;
}

void CLayoutView::followSelection()
{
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
    auto frame = frames.back().query<IMapFrameElement>();
    auto map = frame ? frame->map().query<IMap>() : ComPtr<IMap>();
    if (map && view->FindMapFrameIndex(map.get()) >= 0 && !view->IsActiveMap(map.get())) view->ActivateMapFrame(map.get(), true);
}
