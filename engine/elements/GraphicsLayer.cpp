/*
 * Keeps an ordered list of elements, draws it from first to last, and carries out selection,
 * arranging, grouping and storage on it. Elements are matched by COM identity: held_ indexes
 * elements_ and chosen_ indexes selection_, so code that rewrites a list must rebuild or update
 * its index before events go out. Arranging and grouping end in edited(), which marks the layer
 * changed and tells the sinks; inside a batch the events wait for the outermost endBatch. A
 * collection of such layers, drawn in order, stands at the end.
 */
#include "engine/elements/GraphicsLayer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "engine/carto/CartoXml.h"
#include "engine/display/Display.h"
#include "engine/elements/ElementBase.h"
#include "engine/elements/GroupElement.h"
#include "engine/elements/LayerReferenceScale.h"
#include "platform/com/Dispatch.h"

namespace kv::engine {

namespace {
constexpr size_t npos = static_cast<size_t>(-1);

// A new element with the element's settings, which nothing but the drawing
// that takes it holds.
kv::com::ComPtr<IMapElement> copyForDrawing(IMapElement* e)
{
    // An element that can copy itself is asked first. If that copy fails, the failure is logged
    // and an empty pointer returned, without trying the other way of copying.
    if (auto own = kv::com::query<IObjectCopy>(e)) {
        try {
            return own->Copy().query<IMapElement>();
        } catch (const kv::com::ComError& error) {
            cartoxml::warnNotCopied(error);
            return {};
        }
    }
    return cartoxml::copyAs<IMapElement>(e);
}

// Counts open KeepReadableElements scopes, so they can nest, and per thread, so a lenient load on
// one thread does not change loads on another.
thread_local int keepReadableDepth = 0;

QTransform aboutPoint(double cx, double cy, const QTransform& op)
{
    // In Qt the left factor acts first: the centre moves to the origin, op is applied there, and
    // the centre moves back.
    return QTransform::fromTranslate(-cx, -cy) * op * QTransform::fromTranslate(cx, cy);
}
}  // namespace

GraphicsLayer::GraphicsLayer(bool tracking)
    : tracking_(tracking), events_(kv::com::make<kv::com::ConnectionPoint<_IGraphicsLayerEditTaskEvents>>())
{
}

// FindConnectionPoint hands out references to the connection point, so it can outlive the layer
// and is cleared here.
GraphicsLayer::~GraphicsLayer() { events_->clear(); }

void* GraphicsLayer::queryExtra(REFIID riid)
{
    // The tracking layer interface has no methods of its own.
    if (tracking_ && riid == ITrackingLayer::iid) return static_cast<IGraphicsLayer*>(this);
    return nullptr;
}

// COM guarantees the same IUnknown pointer for an object whichever interface it is asked through,
// which makes it a sound key. The pointer returned is not owned.
IUnknown* GraphicsLayer::identityOf(IMapElement* e)
{
    // The caller holds the element, so its identity outlives the reference taken here.
    return e ? kv::com::query<IUnknown>(e).get() : nullptr;
}

// Needed after any wholesale change of elements_. The map holds plain pointers, which stay valid
// because elements_ owns the references.
void GraphicsLayer::reindex()
{
    held_.clear();
    held_.reserve(elements_.size());
    for (auto& e : elements_) held_.emplace(identityOf(e.get()), e.get());
}

void GraphicsLayer::reindexSelection()
{
    chosen_.clear();
    chosen_.reserve(selection_.size());
    for (auto& e : selection_) chosen_.insert(identityOf(e.get()));
}

size_t GraphicsLayer::find(IMapElement* e) const
{
    if (!e) return npos;
    // The index turns away strangers without a scan and gives the pointer stored in the list,
    // which can differ from the one passed in. Positions are not indexed because each insertion or
    // reordering would shift them.
    const auto it = held_.find(identityOf(e));
    if (it == held_.end()) return npos;
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i].get() == it->second) return i;
    return npos;
}

kv::com::ComPtr<IMapElement> GraphicsLayer::element(int32_t index)
{
    if (index < 0 || index >= count())
        throw kv::com::ComError(E_INVALIDARG, IGraphicsLayer::iid, "No element at that index.");
    return elements_[index];
}

void GraphicsLayer::add(IMapElement* e) { insert(count(), e); }

void GraphicsLayer::insert(int32_t index, IMapElement* e)
{
    if (!e) throw kv::com::ComError(E_POINTER, IGraphicsLayer::iid, "No element to add.");
    if (index < 0 || index > count()) throw kv::com::ComError(E_INVALIDARG, IGraphicsLayer::iid, "Index out of range.");
    // An element already in the layer is left where it is, with no event. The index check comes
    // first, so a refused call leaves no entry in held_.
    if (!held_.emplace(identityOf(e), e).second) return;
    elements_.insert(elements_.begin() + index, kv::com::ComPtr<IMapElement>(e));
    // An element added after the layer learned its scale gets it at once, so its bounds are right
    // before the next drawing.
    if (mapUnitsPerPixel_ > 0)
        if (auto scaled = kv::com::query<IElementDisplayScale>(e)) scaled->setDisplayScale(mapUnitsPerPixel_, pointsToPixels_);
    edited();
}

bool GraphicsLayer::remove(IMapElement* e)
{
    const size_t i = find(e);
    if (i == npos) return false;
    // Holds the element through the steps below, which still need its identity once the list has
    // let go of it.
    kv::com::ComPtr<IMapElement> keep = elements_[i];
    elements_.erase(elements_.begin() + i);
    if (isSelected(keep.get())) unselect(keep.get());
    held_.erase(identityOf(keep.get()));
    dirty_ = true;
    return true;
}

void GraphicsLayer::removeAll()
{
    const bool hadSelection = !selection_.empty();
    elements_.clear();
    selection_.clear();
    held_.clear();
    chosen_.clear();
    dirty_ = true;
    if (hadSelection) selectionChanged();
}

int32_t GraphicsLayer::indexOf(IMapElement* e)
{
    const size_t i = find(e);
    return i == npos ? -1 : static_cast<int32_t>(i);
}

void GraphicsLayer::takeDisplayScale(IDisplayTransformation* view)
{
    if (!view) return;
    // Has to exist while the scale is read from the view, so that the values passed on are those
    // at the layer's reference scale.
    const LayerReferenceScale atReference(static_cast<IGraphicsLayer*>(this), view);
    setDisplayScale(view->mapUnitsPerPixel(), PointsToPixels(view));
}

void GraphicsLayer::setReferenceScale(double ratio)
{
    // The negated test refuses NaN as well as negative numbers, and 0 is allowed.
    if (!(ratio >= 0) || !std::isfinite(ratio))
        throw kv::com::ComError(E_INVALIDARG, IReferenceScale::iid, "The reference scale must be 0 or positive.");
    referenceScale_ = ratio;
}

void GraphicsLayer::setDisplayScale(double mapUnitsPerPixel, double pointsToPixels)
{
    // Unusable values leave the last good scale in place.
    if (!(mapUnitsPerPixel > 0) || !(pointsToPixels > 0)) return;
    mapUnitsPerPixel_ = mapUnitsPerPixel;
    pointsToPixels_ = pointsToPixels;
    for (auto& e : elements_)
        if (auto scaled = e.query<IElementDisplayScale>()) scaled->setDisplayScale(mapUnitsPerPixel, pointsToPixels);
}

void GraphicsLayer::draw(IDisplay* display, ICancelTracker* tracker)
{
    if (!display || !display->painter()) return;
    auto t = display->transformation();
    const LayerReferenceScale atReference(static_cast<IGraphicsLayer*>(this), t.get());
    if (t) {
        // Remembered for elements inserted later; the elements already here get their scale from
        // the display while drawing.
        mapUnitsPerPixel_ = t->mapUnitsPerPixel();
        pointsToPixels_ = display->pointsToPixels();
    }
    for (auto& e : elements_) {
        // A cancelled drawing stops between elements and leaves out the handles too.
        if (tracker && !tracker->continueDrawing()) return;
        e->draw(display, tracker);
    }
    // Drawn after the elements so that no element covers them.
    for (auto& e : selection_) elements::drawHandles(display, e->bounds());
}

// Builds a separate layer for drawing, with its own element copies, name, reference scale and
// selection. The sinks of this layer are not carried over.
kv::com::ComPtr<IUnknown> GraphicsLayer::drawCopy(IDisplayTransformation* view)
{
    // The copies are drawn; the elements themselves learn the scale here.
    takeDisplayScale(view);
    // The flag alone makes the copy a tracking layer, so the registered subclass is not needed
    // here.
    auto copy = kv::com::make<GraphicsLayer>(tracking_);
    copy->name_ = name_;
    copy->referenceScale_ = referenceScale_;
    copy->elements_.reserve(elements_.size());
    for (auto& e : elements_) {
        // An element's own copy where it makes one without XML (markers).
        auto c = copyForDrawing(e.get());
        // One element that cannot be copied makes the whole result empty, so a caller never gets a
        // layer with an element silently missing.
        if (!c) return {};
        copy->elements_.push_back(c);
        if (isSelected(e.get())) copy->selection_.push_back(c);
    }
    // Both indexes must hold the identities of the copies, not those of the originals.
    copy->reindex();
    copy->reindexSelection();
    return kv::com::ComPtr<IUnknown>(static_cast<IMapElementLayer*>(copy.get()));
}

kv::com::ComPtr<IMapElement> GraphicsLayer::selected(int32_t index)
{
    if (index < 0 || index >= selectedCount())
        throw kv::com::ComError(E_INVALIDARG, IElementSelection::iid, "No selected element at that index.");
    return selection_[index];
}

bool GraphicsLayer::isSelected(IMapElement* e)
{
    return e && chosen_.count(identityOf(e)) > 0;
}

void GraphicsLayer::clearSelection()
{
    if (selection_.empty()) return;
    selection_.clear();
    chosen_.clear();
    selectionChanged();
}

void GraphicsLayer::select(IMapElement* e)
{
    // Null has a null identity, which is not in held_, so it is refused like an element of another
    // layer.
    IUnknown* id = identityOf(e);
    const auto held = held_.find(id);
    if (held == held_.end())
        throw kv::com::ComError(E_INVALIDARG, IElementSelection::iid, "The element is not in this layer.");
    // Selecting an element twice neither adds it again nor raises an event.
    if (!chosen_.insert(id).second) return;
    // Stores the layer's own pointer, not the caller's, which may belong to another interface of
    // the same object.
    selection_.emplace_back(held->second);
    selectionChanged();
}

void GraphicsLayer::unselect(IMapElement* e)
{
    IUnknown* id = identityOf(e);
    // Returns without an event if the element was not selected.
    if (!id || chosen_.erase(id) == 0) return;
    std::erase_if(selection_, [&](const auto& s) { return s.get() == e || identityOf(s.get()) == id; });
    selectionChanged();
}

void GraphicsLayer::selectAll()
{
    // The selection takes the drawing order and replaces the order in which elements were picked,
    // which matters to sameSize because it measures by the first one.
    selection_ = elements_;
    reindexSelection();
    selectionChanged();
}

int32_t GraphicsLayer::deleteSelected()
{
    if (selection_.empty()) return 0;
    // One pass over the elements, whatever the number deleted.
    const auto doomed = std::move(chosen_);
    selection_.clear();
    // A set that has been moved from has no guaranteed content, so it is emptied explicitly.
    chosen_.clear();
    const size_t before = elements_.size();
    std::erase_if(elements_, [&](const auto& e) { return doomed.count(identityOf(e.get())) > 0; });
    // Rebuilt before the events, so sinks that query the layer find lists and indexes in
    // agreement.
    reindex();
    selectionChanged();
    edited();
    return static_cast<int32_t>(before - elements_.size());
}

WKSEnvelope GraphicsLayer::selectionBounds() const
{
    WKSEnvelope b;
    for (auto& e : selection_) elements::unite(b, e->bounds());
    return b;
}

bool GraphicsLayer::align(int32_t mode)
{
    if (selection_.size() < 2 || mode < kAlignLeft || mode > kAlignBottom) return false;
    // Measured once before anything moves, so every element is aligned to the same box.
    const WKSEnvelope all = selectionBounds();
    for (auto& e : selection_) {
        const WKSEnvelope b = e->bounds();
        double dx = 0, dy = 0;
        switch (mode) {
        case kAlignLeft: dx = all.minx - b.minx; break;
        // With a common box of 0 to 100 and an element from 10 to 30, the centres are 50 and 20,
        // so the element moves by 30.
        case kAlignCenter: dx = (all.minx + all.maxx) / 2 - (b.minx + b.maxx) / 2; break;
        case kAlignRight: dx = all.maxx - b.maxx; break;
        case kAlignTop: dy = all.maxy - b.maxy; break;
        case kAlignMiddle: dy = (all.miny + all.maxy) / 2 - (b.miny + b.maxy) / 2; break;
        case kAlignBottom: dy = all.miny - b.miny; break;
        }
        if (dx != 0 || dy != 0) e->applyTransform(QTransform::fromTranslate(dx, dy));
    }
    edited();
    return true;
}

// Spaces the selection evenly along x (0) or y (1), keeping the first element in place and the end
// of the last one by lower edge.
bool GraphicsLayer::distribute(int32_t direction)
{
    if (selection_.size() < 2 || (direction != 0 && direction != 1)) return false;
    const bool across = direction == 0;
    struct Item {
        IMapElement* e;
        double lo, hi;
    };
    std::vector<Item> items;
    for (auto& e : selection_) {
        const WKSEnvelope b = e->bounds();
        items.push_back({e.get(), across ? b.minx : b.miny, across ? b.maxx : b.maxy});
    }
    // Elements with the same lower edge keep their selection order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.lo < b.lo; });
    double span = items.back().hi - items.front().lo;
    double sizes = 0;
    for (auto& it : items) sizes += it.hi - it.lo;
    // Boxes at 0-10, 12-22 and 50-60 span 60 and fill 30, so the gap is 15 and they start at 0, 25
    // and 50. If the sizes exceed the span, the gap is negative and the boxes overlap evenly. At
    // least two elements are selected, so the divisor is not zero.
    const double gap = (span - sizes) / static_cast<double>(items.size() - 1);
    double pos = items.front().lo;
    for (auto& it : items) {
        const double d = pos - it.lo;
        if (d != 0) it.e->applyTransform(across ? QTransform::fromTranslate(d, 0) : QTransform::fromTranslate(0, d));
        pos += (it.hi - it.lo) + gap;
    }
    edited();
    return true;
}

bool GraphicsLayer::sameSize(int32_t mode)
{
    if (selection_.size() < 2 || mode < 0 || mode > 2) return false;
    // The first selected element sets the size: mode 0 takes its width, 1 its height and 2 both.
    const WKSEnvelope ref = selection_.front()->bounds();
    for (size_t i = 1; i < selection_.size(); ++i) {
        const WKSEnvelope b = selection_[i]->bounds();
        WKSEnvelope to = b;
        // The top-left corner stays.
        if (mode == 0 || mode == 2) to.maxx = b.minx + (ref.maxx - ref.minx);
        // The top is maxy, so a new height moves the lower edge.
        if (mode == 1 || mode == 2) to.miny = b.maxy - (ref.maxy - ref.miny);
        // A side of zero length keeps scale 1 in boxToBox, so a flat element is not stretched in
        // that direction.
        selection_[i]->applyTransform(elements::boxToBox(b, to));
    }
    edited();
    return true;
}

bool GraphicsLayer::order(int32_t mode)
{
    if (selection_.empty() || mode < kOrderForward || mode > kOrderToBack) return false;
    // The flags are swapped along with the elements below, so they keep describing the same
    // positions.
    std::vector<char> sel(elements_.size());
    for (size_t i = 0; i < elements_.size(); ++i) sel[i] = isSelected(elements_[i].get());
    switch (mode) {
    case kOrderForward:
        // Runs from the top down so that each selected element rises by one place at most. With A
        // and B selected in A B C, the steps give A C B and then C A B; running upwards would
        // carry a single element to the very top.
        for (size_t i = elements_.size(); i-- > 1;)
            if (sel[i - 1] && !sel[i]) {
                std::swap(elements_[i - 1], elements_[i]);
                std::swap(sel[i - 1], sel[i]);
            }
        break;
    case kOrderBackward:
        // The mirror case runs upwards for the same reason.
        for (size_t i = 1; i < elements_.size(); ++i)
            if (sel[i] && !sel[i - 1]) {
                std::swap(elements_[i - 1], elements_[i]);
                std::swap(sel[i - 1], sel[i]);
            }
        break;
    case kOrderToFront:
    case kOrderToBack: {
        std::vector<kv::com::ComPtr<IMapElement>> picked, rest;
        // Splitting in list order keeps the relative order within both parts.
        for (size_t i = 0; i < elements_.size(); ++i) (sel[i] ? picked : rest).push_back(elements_[i]);
        elements_ = mode == kOrderToFront ? rest : picked;
        auto& tail = mode == kOrderToFront ? picked : rest;
        elements_.insert(elements_.end(), tail.begin(), tail.end());
        break;
    }
    }
    edited();
    return true;
}

bool GraphicsLayer::flip(int32_t direction)
{
    if (selection_.empty() || (direction != 0 && direction != 1)) return false;
    // The centre of the whole selection is used, so flipped elements also trade places instead of
    // each turning on the spot.
    const WKSEnvelope b = selectionBounds();
    const QTransform t = aboutPoint((b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2,
                                    direction == 0 ? QTransform::fromScale(-1, 1) : QTransform::fromScale(1, -1));
    for (auto& e : selection_) e->applyTransform(t);
    edited();
    return true;
}

bool GraphicsLayer::rotate(double degrees)
{
    if (selection_.empty() || !std::isfinite(degrees)) return false;
    const WKSEnvelope b = selectionBounds();
    QTransform r;
    // Positive angles turn counter-clockwise, since y points up.
    r.rotate(degrees);
    const QTransform t = aboutPoint((b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2, r);
    for (auto& e : selection_) e->applyTransform(t);
    edited();
    return true;
}

// Replaces the selected elements with one group at the place of the topmost of them, then selects
// the group.
bool GraphicsLayer::group()
{
    if (selection_.size() < 2) return false;
    auto g = kv::com::make<GroupElement>();
    size_t top = 0, removedBelow = 0;
    std::vector<kv::com::ComPtr<IMapElement>> rest;
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (isSelected(elements_[i].get())) {
            // Added in drawing order, so the members keep their stacking inside the group.
            g->addMember(elements_[i].get());
            top = i;
        } else {
            rest.push_back(elements_[i]);
        }
    }
    for (size_t i = 0; i < top; ++i) removedBelow += isSelected(elements_[i].get()) ? 1 : 0;
    // The place must be counted in rest, which lacks the selected elements. With B and D selected
    // in A B C D E, top is 3 and one selected element lies below it, so the group goes in at 2: A
    // C group E.
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(top - removedBelow), kv::com::ComPtr<IMapElement>(g));
    elements_ = std::move(rest);
    selection_ = {kv::com::ComPtr<IMapElement>(g)};
    reindex();
    reindexSelection();
    selectionChanged();
    edited();
    return true;
}

// Dissolves the selected groups by one level; a group inside a group stays whole. Other selected
// elements stay selected.
bool GraphicsLayer::ungroup()
{
    bool any = false;
    std::vector<kv::com::ComPtr<IMapElement>> newSelection;
    for (auto& s : selection_) {
        auto g = s.query<IMapGroupElement>();
        // Looked up afresh in each round because replacing an earlier group shifts the positions
        // after it. The held_ entries are still those from before the loop, which is enough to
        // find the selected groups.
        const size_t i = find(s.get());
        if (!g || i == npos) {
            newSelection.push_back(s);
            continue;
        }
        any = true;
        std::vector<kv::com::ComPtr<IMapElement>> members;
        for (int32_t m = 0; m < g->memberCount(); ++m) members.push_back(g->member(m));
        elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(i));
        // The members go in where the group was, so their stacking against the other elements does
        // not change. The group itself lives on through selection_ until the loop ends.
        elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(i), members.begin(), members.end());
        newSelection.insert(newSelection.end(), members.begin(), members.end());
    }
    if (!any) return false;
    selection_ = std::move(newSelection);
    reindex();
    reindexSelection();
    selectionChanged();
    edited();
    return true;
}

HRESULT GraphicsLayer::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    // Listing is not offered; a caller has to ask FindConnectionPoint for the event interface by
    // its id.
    return E_NOTIMPL;
}

HRESULT GraphicsLayer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // Just one event interface is served, and the out pointer is already null when another is
    // asked for.
    if (riid != _IGraphicsLayerEditTaskEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

void GraphicsLayer::endBatch()
{
    // Only the outermost end sends events: going from depth 2 to 1 returns here, and a call
    // without an open batch does nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    // Both flags are reset before any sink runs, so a sink that opens its own batch starts without
    // leftovers. Ten edits in one batch thus reach the sinks as one edit event, ahead of the
    // selection event.
    const bool edit = std::exchange(pendingEdit_, false);
    const bool selection = std::exchange(pendingSelection_, false);
    if (edit) fireElementEdited();
    if (selection) selectionChanged();
}

void GraphicsLayer::selectionChanged()
{
    if (batchDepth_ > 0) {
        pendingSelection_ = true;
        return;
    }
    // Holds a reference to the layer while the sinks run, so it survives a sink that releases its
    // own.
    kv::com::ComPtr<IUnknown> self(static_cast<IUnknown*>(identity()));
    events_->fire([&](_IGraphicsLayerEditTaskEvents* sink) {
        try {
            kv::com::invoke(sink, kDispIdElementSelectionChanged, DISPATCH_METHOD, {kv::com::Variant(self.get())});
        } catch (const kv::com::ComError& e) {
            // A failing sink does not stop the others; the log says why it failed.
            qWarning("Graphics layer: a selection sink failed: %s", e.text().c_str());
        }
    });
}

void GraphicsLayer::edited()
{
    // Set at once even inside a batch; only the event is delayed.
    dirty_ = true;
    fireElementEdited();
}

// Kept apart from edited() so that endBatch can send a delayed event without marking the layer
// changed again, for instance after a save within the batch.
void GraphicsLayer::fireElementEdited()
{
    if (batchDepth_ > 0) {
        pendingEdit_ = true;
        return;
    }
    kv::com::ComPtr<IUnknown> self(static_cast<IUnknown*>(identity()));
    events_->fire([&](_IGraphicsLayerEditTaskEvents* sink) {
        try {
            kv::com::invoke(sink, kDispIdElementEdited, DISPATCH_METHOD, {kv::com::Variant(self.get())});
        } catch (const kv::com::ComError& e) {
            // A failing sink does not stop the others; the log says why it failed.
            qWarning("Graphics layer: an edit sink failed: %s", e.text().c_str());
        }
    });
}

HRESULT GraphicsLayer::GetClassID(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = tracking_ ? CLSID_TrackingLayer : CLSID_GraphicsLayer;
    return S_OK;
}

void GraphicsLayer::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    if (!name_.empty()) e.append_attribute("name") = name_.c_str();
    auto list = e.append_child("Elements");
    // Counted from 1 for messages, as in Load.
    size_t position = 0;
    for (auto& el : elements_) {
        ++position;
        cartoxml::saveChild(list, "Element", el.get());
        // What is written must read back: an element its own reader would
        // refuse fails the save here, named, before any file is replaced.
        const pugi::xml_node written = list.last_child();
        try {
            // The element read back is dropped; only whether reading throws matters.
            elements::loadElementNode(written);
        } catch (const kv::com::ComError& error) {
            cartoxml::fail(elements::describeStoredElement(written, position) + " of " +
                           (name_.empty() ? std::string("the graphics") : "\"" + name_ + "\"") +
                           " would not read back: " + error.text());
        }
    }
    // Reached only when every element was written and read back, so a failed save leaves the layer
    // marked as changed.
    dirty_ = false;
}

void GraphicsLayer::Load(pugi::xml_node e)
{
    // Collected apart from the layer, so an exception while reading leaves its present elements,
    // name and selection untouched.
    std::vector<kv::com::ComPtr<IMapElement>> loaded;
    std::vector<std::string> problems;
    size_t position = 0;
    for (auto child : e.child("Elements").children("Element")) {
        ++position;
        // Within a document an element that cannot be read costs only
        // itself, and is named.
        try {
            loaded.push_back(elements::loadElementNode(child));
        } catch (const kv::com::ComError& error) {
            // Outside a KeepReadableElements scope the first unreadable element ends the load.
            if (!KeepReadableElements::active()) throw;
            problems.push_back(elements::describeStoredElement(child, position) + " was left out: " + error.text());
        }
    }
    // Replaces the notes of an earlier load, so a clean load leaves the list empty.
    loadProblems_ = std::move(problems);
    name_ = cartoxml::readText(e, "name");
    elements_ = std::move(loaded);
    reindex();
    // The old selection belongs to elements that are gone; sinks hear of it only if there was one.
    const bool hadSelection = !selection_.empty();
    selection_.clear();
    chosen_.clear();
    dirty_ = false;
    if (hadSelection) selectionChanged();
}

// Lenient loading lasts as long as the object lives, and the destructor ends it even when an
// exception leaves the scope.
KeepReadableElements::KeepReadableElements() { ++keepReadableDepth; }
KeepReadableElements::~KeepReadableElements() { --keepReadableDepth; }
bool KeepReadableElements::active() { return keepReadableDepth > 0; }

// ---- MapElementCollection ----

void MapElementCollection::drawElements(IDisplay* display, ICancelTracker* tracker)
{
    // Later layers are drawn over earlier ones, and cancelling is checked between layers as well
    // as inside them.
    for (auto& l : layers_) {
        if (tracker && !tracker->continueDrawing()) return;
        l->draw(display, tracker);
    }
}

kv::com::ComPtr<IMapElementLayer> MapElementCollection::layerAt(int32_t index)
{
    if (index < 0 || index >= layerCount())
        throw kv::com::ComError(E_INVALIDARG, IMapElements::iid, "No element layer at that index.");
    return layers_[index];
}

void MapElementCollection::addLayer(IMapElementLayer* layer)
{
    if (!layer) throw kv::com::ComError(E_POINTER, IMapElements::iid);
    // Compared as objects and not as pointers, so a layer passed through another interface is not
    // added twice.
    for (auto& l : layers_)
        if (kv::com::sameObject(l.get(), layer)) return;
    layers_.emplace_back(layer);
}

void MapElementCollection::removeLayer(IMapElementLayer* layer)
{
    kv::com::ComPtr<IMapElementLayer> p(layer);
    // A layer that is not in the collection leaves it unchanged.
    std::erase_if(layers_, [&](const auto& l) { return kv::com::sameObject(l, p); });
}

}  // namespace kv::engine
