#include "filegdb/layer/GdbGroupLayer.h"

#include "engine/carto/CartoXml.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/IRasterAdjustments.h"
#include "engine/carto/TranslucentDrawing.h"
#include "filegdb/component/GdbWorkspaceObject.h"
#include "filegdb/component/XmlPersistence.h"
#include "filegdb/component/GdbStoredObjects.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"

namespace kv::filegdb {

namespace {

// The part of a path after its last "\" (else its last "/"); a path ending in
// a separator has an empty title.
std::string titleOfGdbPath(const std::string& path)
{
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string groupChildText(pugi::xml_node e, const char* name) { return e.child(name).text().as_string(); }

double groupChildDouble(pugi::xml_node e, const char* name)
{
    return kv::com::doubleFromChars(groupChildText(e, name)).value_or(0.0);
}

}  // namespace

GdbGroupLayer::GdbGroupLayer()
    : events_(kv::com::make<kv::com::ConnectionPoint<_IGroupLayerEvents>>()),
      extensions_(identity()),
      identifier_(kv::com::newGuid()),
      version_(kGdbFormatVersion)
{
}

GdbGroupLayer::~GdbGroupLayer()
{
    // Sinks still connected hear of every child that goes.
    try {
        removeAll();
    } catch (...) {
    }
    events_->clear();
}

HRESULT GdbGroupLayer::QueryInterface(REFIID riid, void** ppv)
{
    const HRESULT hr = LayerBase::QueryInterface(riid, ppv);
    if (hr != E_NOINTERFACE) return hr;
    return extensions_.query(riid, ppv);
}

kv::com::ComPtr<IUnknown> GdbGroupLayer::findExtension(const IID& iid)
{
    void* pv = nullptr;
    if (FAILED(extensions_.query(iid, &pv))) return {};
    return kv::com::ComPtr<IUnknown>::attach(static_cast<IUnknown*>(pv));
}

void GdbGroupLayer::takePath(const std::string& path)
{
    filePath_ = path;
    name_ = path;
    title_ = titleOfGdbPath(path);
}

bool GdbGroupLayer::setPath(const std::string& path)
{
    if (path.empty()) return false;
    if (kv::com::asciiEqualsNoCase(path, filePath_)) return workspace_ != nullptr;
    takePath(path);
    workspace_ = nullptr;
    kv::com::ComPtr<IGDBWorkspace> ws(kv::com::make<GdbWorkspaceObject>().get());
    if (!ws->open(path)) {
        error_ = ws->lastError();
        return false;
    }
    error_.clear();
    workspace_ = ws;
    return true;
}

void GdbGroupLayer::bindWorkspace(const std::string& path, IGDBWorkspace* workspace)
{
    if (kv::com::asciiEqualsNoCase(path, filePath_)) return;
    workspace_ = workspace;
    takePath(path);
}

void GdbGroupLayer::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker)
{
    if (!drawsOn(display)) return;
    auto filter = filter_.query<IDisplayFilter>();
    if ((transparency_ == 0 && !filter) || !(phase & kDrawPhaseGeography)) {
        drawChildren(phase, display, tracker);
        return;
    }
    // The children's geography as one picture, laid down through the display
    // filter when there is one; their selections and labels stay as they are.
    // With a cancel tracker the picture is laid after each child too, so a
    // long drawing shows as it grows; without one it is laid once, at the end.
    kv::engine::drawTranslucentShown(
        display, transparency_,
        [&](IDisplay* d, const std::function<void()>& show) {
            drawChildren(kDrawPhaseGeography, d, tracker, tracker ? &show : nullptr);
        },
        filter.get());
    if (phase & ~kDrawPhaseGeography) drawChildren(phase & ~kDrawPhaseGeography, display, tracker);
}

kv::com::ComPtr<IUnknown> GdbGroupLayer::drawCopy(IDisplayTransformation* view)
{
    auto copy = kv::com::make<GdbGroupLayer>();
    copy->takeCommon(*this);
    if (filter_) {
        // The copy draws with a filter of its own; one that cannot be copied keeps the drawing here.
        copy->filter_ = kv::engine::cartoxml::copyAs<IUnknown>(filter_.get());
        if (!copy->filter_) return {};
    }
    for (int32_t i = 0; i < layers_.count(); ++i) {
        auto b = layers_.at(i, ILayerGroup::iid).query<IBackgroundDraw>();
        auto drawn = b ? b->drawCopy(view).query<IMapLayer>() : nullptr;
        if (!drawn) return {};
        copy->layers_.insertAt(i, drawn.get());
    }
    return kv::com::ComPtr<IUnknown>(static_cast<IMapLayer*>(copy.get()));
}

void GdbGroupLayer::drawChildren(int32_t phase, IDisplay* display, ICancelTracker* tracker,
                                 const std::function<void()>* show)
{
    // A copy: a sink may change the list while a child draws.
    const auto children = layers_.layers();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->visible()) (*it)->draw(phase, display, tracker);
        if (show) (*show)();
        if (tracker && !tracker->continueDrawing()) return;
    }
}

bool GdbGroupLayer::changed()
{
    if (changed_) return true;
    for (const auto& l : layers_.layers())
        if (l->changed()) return true;
    return false;
}

void GdbGroupLayer::setChanged(bool c)
{
    changed_ = c;
    for (const auto& l : layers_.layers()) l->setChanged(c);
}

void GdbGroupLayer::add(IMapLayer* layer)
{
    if (!layer) return;
    changed_ = true;
    layers_.insertTop(layer);
    kv::engine::fireDispatch(*events_, kDispIdGroupLayerAdded, layer);
}

void GdbGroupLayer::remove(IMapLayer* layer)
{
    if (!layer) return;
    for (auto& l : layers_.removeAll(layer)) {
        changed_ = true;
        kv::engine::fireDispatch(*events_, kDispIdGroupLayerRemoved, l.get());
    }
}

void GdbGroupLayer::removeAll()
{
    changed_ = true;
    while (auto l = layers_.popBottom()) kv::engine::fireDispatch(*events_, kDispIdGroupLayerRemoved, l.get());
}

kv::com::ComPtr<ILegendItem> GdbGroupLayer::item(int32_t index)
{
    return layers_.at(index, ILegendGroup::iid).query<ILegendItem>();
}

bool GdbGroupLayer::accepts(IUnknown* object, ILegendItem* after)
{
    return kv::engine::legendAccepts(layers_, identity(), object, after);
}

void GdbGroupLayer::insert(ILegendItem* item, ILegendItem* after)
{
    auto [layer, at] = kv::engine::legendInsertion(layers_, identity(), item, after);
    if (kv::com::sameObject(layer.get(), after)) return;
    // The contents tree moves a layer within the group by inserting it again:
    // it is taken out first so that it is held once.
    const int32_t old = layers_.indexOf(layer.get());
    if (old >= 0) {
        layers_.removeAll(layer.get());
        if (old < at) --at;
    }
    changed_ = true;
    layers_.insertAt(at, layer.get());
    if (old < 0) kv::engine::fireDispatch(*events_, kDispIdGroupLayerAdded, layer.get());
}

void GdbGroupLayer::remove(ILegendItem* item)
{
    if (auto layer = kv::com::query<IMapLayer>(item)) remove(layer.get());
}

kv::com::ComPtr<IEnvelope> GdbGroupLayer::extent(ISpatialReference* target)
{
    return kv::engine::unionExtent(layers_, target);
}

kv::com::ComPtr<ISpatialReference> GdbGroupLayer::workingSpatialReference()
{
    for (const auto& l : layers_.layers())
        if (auto ds = l.query<IVovDataset>())
            if (auto sr = ds->workingSpatialReference()) return sr;
    return {};
}

HRESULT GdbGroupLayer::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT GdbGroupLayer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _IGroupLayerEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

std::vector<std::string> GdbGroupLayer::pageIds()
{
    // General, Display and Group pages of the program, then the Domains page.
    return {"{F91D03D1-9115-4BDE-BA0D-CDE9CAEA154E}", "{F79F5363-3C1D-4D70-BF1F-B96AA26E2799}",
            "{F37D4DE8-D22B-49E3-B318-C409AD261520}", kv::engine::kGdbLayerPropPageId};
}

void GdbGroupLayer::Save(pugi::xml_node e)
{
    if (!e) return;
    if (version_ != 0) e.append_attribute("version") = formatVersionText(version_).c_str();
    e.append_child("ObjectID").text() = kv::com::toString(identifier_).c_str();
    e.append_child("Name").text() = name_.c_str();
    e.append_child("Title").text() = title_.c_str();
    e.append_child("Visible").text() = visible_ ? -1 : 0;
    e.append_child("MaximumScale").text() = kv::com::doubleToChars(maxScale_).c_str();
    e.append_child("MinimumScale").text() = kv::com::doubleToChars(minScale_).c_str();
    e.append_child("FilePath").text() = filePath_.c_str();
    if (transparency_ != 0) e.append_child("Transparency").text() = transparency_;
    pugi::xml_node filter = e.append_child("DisplayFilter");
    if (filter_) saveStoredObject(filter, "Filter", filter_.get());
    // The children in contents order, the top one first.
    for (const auto& l : layers_.layers()) saveStoredObject(e, "Layer", l.get());
    extensions_.save(e);
    changed_ = false;
}

void GdbGroupLayer::Load(pugi::xml_node e)
{
    if (!e) return;
    version_ = parseFormatVersion(e.attribute("version").value());
    if (auto id = kv::com::parseGuid(groupChildText(e, "ObjectID"))) identifier_ = *id;
    // The folder first: it opens the geodatabase and names the layer.
    const std::string path = groupChildText(e, "FilePath");
    if (!path.empty()) setPath(path);
    if (e.child("Name")) name_ = groupChildText(e, "Name");
    if (e.child("Title")) title_ = groupChildText(e, "Title");
    // A document without the element keeps the layer shown.
    if (pugi::xml_node v = e.child("Visible")) visible_ = kv::com::leadingIntFromChars(v.text().as_string()) != 0;
    const double mx = groupChildDouble(e, "MaximumScale"), mn = groupChildDouble(e, "MinimumScale");
    maxScale_ = mx >= 0 ? mx : 0;
    minScale_ = mn >= 0 ? mn : 0;
    if (pugi::xml_node t = e.child("Transparency"))
        transparency_ = checkedTransparency(kv::com::leadingIntFromChars(t.text().as_string()));
    filter_ = nullptr;
    // Only a display filter is kept as one; another object stored there is let go.
    if (pugi::xml_node f = e.child("DisplayFilter").first_child())
        if (auto object = loadStoredObject(f, IUnknown::iid); object.query<IDisplayFilter>()) filter_ = object;
    // Adding puts each at the top: the last first keeps the document's order.
    std::vector<pugi::xml_node> stored;
    for (pugi::xml_node n : e.children("Layer")) stored.push_back(n);
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        if (auto l = kv::com::query<IMapLayer>(loadStoredObject(*it, IMapLayer::iid).get())) add(l.get());
    extensions_.load(e);
    changed_ = false;
}

}  // namespace kv::filegdb
