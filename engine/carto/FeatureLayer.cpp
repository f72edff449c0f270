/*
 * Ties a feature class to its renderer, labels, selection, definition query and links, and draws,
 * selects, saves and reloads them as one map layer. Data opened by openData, setDataSource or Load
 * goes to setFeatureClass, which fills in what the layer still lacks and empties the selection.
 * Drawing runs by phase: shapes and selection go through one drawer, labels through drawLabels,
 * and a ComError becomes a message on the layer instead of reaching the map. For another thread,
 * drawCopy builds a layer with its own reader, symbols and view binding.
 */
#include "engine/carto/FeatureLayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LabelLayout.h"
#include "engine/carto/LabelRecord.h"
#include "engine/carto/IPlacedLabels.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/LabelStyleReader.h"
#include "engine/carto/Labels.h"
#include "engine/carto/LayerList.h"
#include "engine/carto/LayerSource.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/MapnoteLayers.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/TranslucentDrawing.h"
#include "engine/data/FieldTypes.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/ITableSource.h"
#include "engine/data/FilterRestriction.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/SpatialFilter.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
// A cast settled at compile time: unlike a query it does not ask the object, so T must really
// derive from I.
template <class I, class T>
kv::com::ComPtr<I> as(const kv::com::ComPtr<T>& p)
{
    return kv::com::ComPtr<I>(static_cast<I*>(p.get()));
}
}  // namespace

namespace {
// Gives out 1, 2, 3 and so on, so 0 is not handed to a layer. The counter is atomic because layers
// may be made on several threads at once.
uint64_t newLabelKey()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}
}  // namespace

FeatureLayer::FeatureLayer()
    : selection_(kv::com::make<SelectionSet>()),
      events_(kv::com::make<kv::com::ConnectionPoint<_IFeatureSelectionEvents>>()),
      editEvents_(kv::com::make<kv::com::ConnectionPoint<_IFeatureEditTaskEvents>>())
{
    labelKey_ = newLabelKey();
    labels_ = as<ILayerLabels>(kv::com::make<LayerLabels>());
}

// The watched class can outlive the layer, so the layer leaves its observers first; otherwise a
// later edit would call into a destroyed object.
FeatureLayer::~FeatureLayer()
{
    if (watched_) watched_->removeEditObserver(this);
    events_->clear();
    editEvents_->clear();
}

// Any kind other than point or line, 0 included, ends at the polygon fill. As an example of the
// byte order, the line colour 0xB46428 is blue B4, green 64, red 28, which shows as a blue.
kv::com::ComPtr<ISymbol> FeatureLayer::defaultSymbolFor(int32_t kind, bool selection)
{
    // Colours are 0x00BBGGRR. Points and lines get colours that stand out on the
    // default polygon fill, so a new layer is visible over the others.
    const uint32_t colour = selection ? 0xFFFF00 /* cyan */ : 0x8CB4D2;
    if (kind == kGeometryPoint) {
        auto m = kv::com::make<SimpleMarkerSymbol>();
        m->setColor(selection ? colour : 0x1E1EB4);
        m->setSize(selection ? 7 : 5);
        return as<ISymbol>(kv::com::ComPtr<ISimpleMarkerSymbol>(m.get()));
    }
    if (kind == kGeometryLine) {
        auto l = kv::com::make<SimpleLineSymbol>();
        l->setColor(selection ? colour : 0xB46428);
        l->setWidth(selection ? 2 : 1);
        return as<ISymbol>(kv::com::ComPtr<ISimpleLineSymbol>(l.get()));
    }
    // Each new polygon layer takes the next of a few soft fills, so layers
    // added one over another can be told apart.
    static constexpr uint32_t fills[] = {0x8CB4D2, 0xB4D2A0, 0xD2BEA0, 0xA0C8E6, 0xC8B4DC, 0xA0DCDC};
    // Shared by all layers of the process. The counter moves only when the fill is not for a
    // selection, since the other branch of the conditional is not evaluated; with six fills the
    // seventh request gets the first colour again.
    static std::atomic<unsigned> nextFill{0};
    auto f = kv::com::make<SimpleFillSymbol>();
    f->setColor(selection ? colour : fills[nextFill.fetch_add(1, std::memory_order_relaxed) % std::size(fills)]);
    return as<ISymbol>(kv::com::ComPtr<ISimpleFillSymbol>(f.get()));
}

// The path and class name are stored before the opening, so a layer whose file cannot be opened
// still knows what it should show. They also keep setFeatureClass from filling in its own, as it
// only fills empty ones. On failure the error is kept on the layer and passed on to the caller.
void FeatureLayer::openData(const std::string& path, const std::string& layerName)
{
    path_ = path;
    storedPath_.clear();
    layerName_ = layerName;
    class_ = nullptr;
    joinSource_ = nullptr;
    try {
        openLayerSource(path, IFeatureLayer::iid, [&] {
            auto fc = openFeatureClass(path, layerName);
            setFeatureClass(fc.get());
        });
    } catch (const kv::com::ComError& e) {
        setError(e);
        throw;
    }
}

// Null only detaches the data. Otherwise name, path, renderer and selection symbol are filled in
// just where they are empty, so a change of data keeps what the layer had. A renderer kept this
// way is not prepared for the new class here: a caller that swaps the data must do so afterwards,
// as Load and setDataSource do.
void FeatureLayer::setFeatureClass(IFeatureClass* fc)
{
    class_ = fc;
    clearError();
    watchEdits();
    if (!fc) return;
    // Remembered apart from the class, so that expectedKind can still answer when the data is no
    // longer open.
    storedKind_ = fc->geometryKind();
    if (name_.empty()) {
        if (auto t = kv::com::query<IStandaloneTable>(fc)) name_ = t->name();
    }
    if (path_.empty()) {
        if (auto src = kv::com::query<ILayerDataSource>(fc)) path_ = src->path();
        // In a file of many classes the class is named too, so that the layer reopens on it.
        const auto formats = dataFormats().identify(path_);
        if (layerName_.empty() && !formats.empty() && formats.front()->holdsManyClasses())
            if (auto t = kv::com::query<IStandaloneTable>(fc)) layerName_ = t->name();
    }
    if (!renderer_) {
        auto r = kv::com::make<SimpleRenderer>();
        r->setSymbol(defaultSymbolFor(fc->geometryKind(), false).get());
        renderer_ = as<IFeatureRenderer>(r);
    }
    if (!selectionSymbol_) selectionSymbol_ = defaultSymbolFor(fc->geometryKind(), true);
    // The ids belong to the former class. No event is raised here; setDataSource raises it when
    // its own changes are done.
    selection_->clear();
    // Mapnotes show as stored however the layer came to them (a new layer, a
    // document from before notes were placed so, a repaired source). A layer
    // already showing them so keeps what its user has changed since.
    auto props = labels_ ? labels_->properties() : nullptr;
    if (!(props && props->placeAsStored()) && isMapnoteTable(fc)) showAsMapnote(this);
}

void FeatureLayer::setRenderer(IFeatureRenderer* r)
{
    if (!r) throw kv::com::ComError(E_POINTER, IFeatureLayer::iid, "A feature layer needs a renderer.");
    // Runs before renderer_ is replaced, so a refused renderer leaves the old one at work.
    if (class_) r->prepare(class_.get());  // a renderer naming a missing field is refused here
    renderer_ = r;
    changed_ = true;
}

namespace {
// Parsed once so that a malformed clause is reported where it is set or read;
// with the layer's class, a field it lacks is reported too.
void checkDefinitionQuery(const std::string& where, IFeatureClass* fc = nullptr)
{
    if (where.empty()) return;
    auto probe = kv::com::make<SpatialFilter>();
    try {
        // The probe exists only for this check and is dropped at the end; its error is raised
        // again with a prefix that tells the user which clause is meant.
        probe->setWhereClause(where);
        if (fc) probe->bind(fc);
    } catch (const kv::com::ComError& e) {
        throw kv::com::ComError(E_INVALIDARG, IFeatureLayer::iid, "Definition query: " + e.text());
    }
}
}  // namespace

void FeatureLayer::setDefinitionQuery(const std::string& where)
{
    // Checked before it is stored, so a refused clause leaves the former one in force. With no
    // class open, only the clause itself is checked and not its fields.
    checkDefinitionQuery(where, class_.get());
    where_ = where;
    changed_ = true;
}

void FeatureLayer::setSelectionSymbol(ISymbol* s)
{
    if (!s) throw kv::com::ComError(E_POINTER, IFeatureSelection::iid, "The selection needs a symbol.");
    selectionSymbol_ = s;
}

// Makes a layer that can draw this one's content on another thread, or returns null when the class
// offers no reading copy or a part cannot be copied. Renderer, symbols and labels are copied and
// not shared, because drawing changes them: drawLabels, for one, turns the text symbol for each
// label.
kv::com::ComPtr<IUnknown> FeatureLayer::drawCopy(IDisplayTransformation* view)
{
    if (!class_ || !view) return {};
    auto source = kv::com::query<IReadingCopy>(class_.get());
    auto reader = source ? source->readingCopy().query<IFeatureClass>() : nullptr;
    if (!reader) return {};
    auto copy = kv::com::make<FeatureLayer>();
    copy->takeCommon(*this);
    copy->class_ = reader;
    copy->where_ = where_;
    // The copy reports its labels under the original's key, so a label record sees them as labels
    // of the same layer.
    copy->labelKey_ = labelKey();
    copy->hyperlinkField_ = hyperlinkField_;
    copy->renderer_ = cartoxml::copyAs<IFeatureRenderer>(renderer_.get());
    copy->selectionSymbol_ = cartoxml::copyAs<ISymbol>(selectionSymbol_.get());
    copy->labels_ = cartoxml::copyAs<ILayerLabels>(labels_.get());
    // A part the original has and the copy lacks means that copying failed. Such a copy would draw
    // a different picture, so none is returned.
    if ((renderer_ && !copy->renderer_) || (selectionSymbol_ && !copy->selectionSymbol_) || (labels_ && !copy->labels_))
        return {};
    copy->selection_->combine(std::vector<int32_t>(selection_->ids()), SelectionCombine::New);
    // Worked out now, from the original class and the view; draw and drawLabels of the copy then
    // use it instead of binding to the display themselves.
    copy->binding_ = bindView(class_.get(), view, true);
    // The layer implements many interfaces, each with its own IUnknown base, so the cast names the
    // one to go through.
    return kv::com::ComPtr<IUnknown>(static_cast<IMapLayer*>(copy.get()));
}

// phase is a set of bits, so one call may do several parts. They run in the order shapes,
// selection, labels, which puts the later ones on top.
void FeatureLayer::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker)
{
    if (!class_ || !drawsOn(display)) return;
    try {
        FeatureDrawRequest req;
        req.featureClass = class_.get();
        req.where = where_;
        req.display = display;
        req.tracker = tracker;
        req.binding = binding_ ? &*binding_ : nullptr;
        // A mapnote layer's points draw nothing: it is not read for them.
        if ((phase & kDrawPhaseGeography) && !renderer_.query<INoteRenderer>()) {
            req.renderer = renderer_.get();
            drawTranslucent(display, transparency_, [&](IDisplay* d) {
                req.display = d;
                drawer_.draw(req);
            });
            // The drawing above may have gone to a substitute display that serves only inside the
            // callback. The selection goes straight to the real one and is not made translucent.
            req.display = display;
        }
        if ((phase & kDrawPhaseSelection) && selection_->count() > 0 && selectionSymbol_) {
            // The one symbol takes the renderer's place for all selected features. The definition
            // query stays in the request, and ids points into the live selection, which must not
            // change until the drawer returns.
            req.renderer = nullptr;
            req.symbol = selectionSymbol_.get();
            req.ids = &selection_->ids();
            drawer_.draw(req);
        }
        if (phase & kDrawPhaseAnnotation) drawLabels(display, tracker);
    } catch (const kv::com::ComError& e) {
        // The map goes on with its other layers; the layer tells why it is blank.
        drawFailed("Layer \"" + title() + "\" could not be drawn: " + e.text());
    }
}

// Finds the field, symbol and placer, then takes each feature through text, projection, style,
// measuring and placing. What follows depends on the placer: a label is drawn at once, kept for
// later, or, when all were placed before, replayed without reading the data. Labels that are off
// or have no field or symbol end it quietly; a missing field raises an error, which draw turns
// into the layer's message.
void FeatureLayer::drawLabels(IDisplay* display, ICancelTracker* tracker)
{
    auto props = labels_ ? labels_->properties() : nullptr;
    if (!props || !props->enabled() || props->fieldName().empty()) return;
    auto symbol = props->textSymbol();
    if (!symbol) return;
    // Labels with a scale range of their own draw only inside it.
    if (!props->usesLayerScaleRange()) {
        // The range is given in scale denominators: a ratio of 0.0001 is tested as 10000. Writing
        // the test as !(ratio > 0) also stops zero and NaN before the division.
        const double ratio = display->transformation()->scaleRatio();
        if (!(ratio > 0) || !scaleInRange(props->minimumScale(), props->maximumScale(), 1.0 / ratio)) return;
    }
    const int32_t field = class_->fields()->find(props->fieldName());
    if (field < 0)
        throw kv::com::ComError(E_INVALIDARG, ILabelProperties::iid,
                                "The label field \"" + props->fieldName() + "\" does not exist.");
    kv::com::ComPtr<ILabelPlacer> placer = display->labelPlacer();
    // A placer made here lives for this call only, so it knows nothing of labels placed by other
    // layers.
    if (!placer) {
        placer = as<ILabelPlacer>(kv::com::make<OccupancyLabelPlacer>());
        placer->bind(display);
    }
    const ViewBinding binding = binding_ ? *binding_ : bindView(class_.get(), display->transformation().get());
    ICoordinateTransformer* transformer = binding.transformer.get();
    const QTransform t = display->transformation()->mapToDeviceTransform();
    symbol->setupDraw(display);
    // Labels along lines turn the symbol; it gets its own angle back.
    const double baseAngle = symbol->angle();
    // A destructor does this so that it happens on every way out: the end, a cancelled drawing or
    // an exception. Locals are destroyed in reverse order, so style, which must be finished with
    // the symbol first, has to stay declared after reset.
    struct Reset {
        ITextSymbol* s;
        double angle;
        ~Reset()
        {
            s->setAngle(angle);
            s->resetDraw();
        }
    } reset{symbol.get(), baseAngle};
    // Labels with a style of their own (notes) take it from their fields; the
    // symbol gets its own font and colour back before its angle.
    LabelStyleReader style(props->styleFields(), class_->fields().get(), symbol.get());
    // Only named fields are read, so the shape has to be in the list. For a label field NAME and
    // no style fields it reads "[NAME],SHAPE"; style fields must bring their own trailing comma,
    // as the shape's name follows them directly.
    auto filter = viewFilter(binding, where_, nullptr, "[" + props->fieldName() + "]," + style.subFields() + kShapeField);
    // A picture drawn in parts: the labels were placed once for the whole.
    auto placed = placer.query<IPlacedLabels>();
    if (placed && !placed->placing()) {
        // Kept angles do not include the symbol's own angle, so it is added here, just as it is
        // for labels drawn directly.
        placed->replay(this, [&](const QPointF& centre, double angle, const std::string& text, const KeptLabelStyle& kept) {
            style.apply(kept);
            symbol->setAngle(baseAngle + angle);
            symbol->drawText(centre, text);
        });
        return;
    }
    // A drawing that records where its labels went.
    auto record = placer.query<ILabelRecord>();
    if (record) record->startLayer(labelKey(), LabellingFingerprint(labels_.get()));
    LabelLayout layout(props->placement().get(), display->pointsToPixels(), props->placeAsStored());
    GeometryBuffer g;
    auto cursor = class_->search(filter.get());
    auto stream = cursor.query<IFeatureStream>();
    kv::com::ComPtr<IFeature> held;
    // The next feature with its shape in g (streamed when the cursor can).
    auto next = [&]() -> IFeature* {
        if (stream) return stream->nextShape(g);
        // held owns the feature, so the bare pointer returned stays valid until the next call
        // replaces it.
        held = cursor->next();
        if (!held) return nullptr;
        auto sa = held.query<IFeatureShapeAccess>();
        // Without this clearing, a feature that gives no shape would be labelled at the place of
        // the one before it; the loop skips an empty buffer.
        if (!sa || !sa->shapeBuffer(g)) g.clear();
        return held.get();
    };
    int64_t seen = 0;
    while (IFeature* f = next()) {
        // Asks the tracker at features 128, 256, 384 and so on. Counting comes before the skips
        // below, so a long run of features without text can be cancelled too.
        if ((++seen & 127) == 0 && tracker && !tracker->continueDrawing()) return;
        if (g.isEmpty()) continue;
        const std::string text = toText(f->value(field));
        if (text.empty()) continue;
        // The vertices are changed in place, so from here on g is in the view's system. A feature
        // that cannot be converted gets no label, and the others go on.
        if (transformer && transformer->transform(static_cast<int32_t>(g.vertexCount()), g.xy.data()) != 0) continue;
        // Must come before measuring, because the style may change the font and with it the size
        // the placer has to find room for.
        const double turn = style.apply(f);
        const QSizeF size = symbol->measureText(text);
        LabelSpot spot;
        if (!layout.place(g, t, size, placer.get(), spot, turn)) {
            if (record) record->refused(labelKey(), f->oid());
            continue;
        }
        // The record gets the full angle, the symbol's own included, while keep below gets only
        // the label's part, since replay adds the rest.
        if (record) record->placed(labelKey(), f->oid(), spot.centre, baseAngle + spot.angle);
        // In the placing pass nothing is painted; the labels appear when the parts are replayed.
        if (placed) {
            placed->keep(this, spot.centre, spot.angle, text, style.kept());
            continue;
        }
        symbol->setAngle(baseAngle + spot.angle);
        symbol->drawText(spot.centre, text);
    }
}

std::vector<int32_t> FeatureLayer::idsOf(IFeatureFilter* filter)
{
    // The definition query limits what can be selected; only the keys are read.
    std::vector<int32_t> ids;
    kv::com::ComPtr<IFields> fields = class_->fields();
    kv::com::ComPtr<IField> key = fields ? fields->field(kObjectIdFieldIndex) : kv::com::ComPtr<IField>();
    auto cursor = class_->search(kv::engine::restrictFilter(filter, where_, key ? key->name() : std::string()).get());
    while (auto feature = cursor->next()) ids.push_back(feature->oid());
    // select relies on this order and on there being no duplicates, as set_symmetric_difference
    // works on sorted lists and counts repeats: a selected 5 met by 5 and 5 would leave one 5
    // selected instead of none.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Combines the features found by the filter with the present selection as the code says. Layer and
// code are checked before the search, so a bad call reads nothing and leaves the selection alone.
void FeatureLayer::select(IFeatureFilter* filter, int32_t code)
{
    if (!class_)
        throw kv::com::ComError(E_FAIL, IFeatureSelection::iid,
                                error_.empty() ? "The layer has no data." : error_);
    if (code < kSelectReplace || code > kSelectInvert)
        throw kv::com::ComError(E_INVALIDARG, IFeatureSelection::iid,
                                "Unknown selection combination code " + std::to_string(code));
    std::vector<int32_t> found = idsOf(filter);
    switch (code) {
    case kSelectReplace:
        selection_->combine(std::move(found), SelectionCombine::New);
        break;
    case kSelectKeepCommon:
        selection_->combine(std::move(found), SelectionCombine::And);
        break;
    case kSelectAdd:
        selection_->combine(std::move(found), SelectionCombine::Add);
        break;
    case kSelectToggle:
    case kSelectInvert: {
        // Without a filter `found` is every feature: the selection inverts.
        const std::vector<int32_t>& cur = selection_->ids();
        std::vector<int32_t> out;
        std::set_symmetric_difference(cur.begin(), cur.end(), found.begin(), found.end(), std::back_inserter(out));
        selection_->combine(std::move(out), SelectionCombine::New);
        break;
    }
    }
    // Raised after every valid call, even when the selection comes out the same.
    selectionChanged();
}

void FeatureLayer::clear()
{
    selection_->clear();
    selectionChanged();
}

kv::com::ComPtr<ISelectionSet> FeatureLayer::selectionSet()
{
    return kv::com::ComPtr<ISelectionSet>(static_cast<ISelectionSet*>(selection_.get()));
}

void FeatureLayer::selectionChanged() { fireDispatch(*events_, kDispIdSelectionChanged, nullptr); }

kv::com::ComPtr<IEnvelope> FeatureLayer::extent(ISpatialReference* target)
{
    auto ds = kv::com::query<IVovDataset>(class_.get());
    return ds ? ds->extent(target) : nullptr;
}

kv::com::ComPtr<ISpatialReference> FeatureLayer::spatialReference()
{
    auto ds = kv::com::query<IVovDataset>(class_.get());
    return ds ? ds->spatialReference() : nullptr;
}

HRESULT FeatureLayer::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT FeatureLayer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    // By COM's rules the caller owns the reference it gets and releases it. The result is cleared
    // before the id is compared, so an unknown event interface leaves null behind.
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid == _IFeatureSelectionEvents::iid)
        *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    else if (riid == _IFeatureEditTaskEvents::iid)
        *ppCP = static_cast<IConnectionPoint*>(editEvents_.copy());
    else
        return CONNECT_E_NOCONNECTION;
    return S_OK;
}

void FeatureLayer::Save(pugi::xml_node e)
{
    saveCommon(e);
    e.append_attribute("definitionQuery") = where_.c_str();
    e.append_attribute("selectable") = selectable_;
    // 0 stands for a kind not known and is left out; Load reads the missing attribute as 0 again.
    if (storedKind_ != 0) e.append_attribute("geometryKind") = storedKind_;
    if (!hyperlinkField_.empty()) e.append_attribute("hyperlinkField") = hyperlinkField_.c_str();
    pugi::xml_node ds = e.append_child("DataSource");
    storedPath_.write(ds, path_, class_ != nullptr);
    ds.append_attribute("layer") = layerName_.c_str();
    cartoxml::saveChild(e, "Renderer", renderer_.get());
    cartoxml::saveChild(e, "Labels", labels_.get());
    cartoxml::saveChild(e, "SelectionSymbol", selectionSymbol_.get());
    hyperlinks_.save(e);
    fieldInfos_.save(e);
    if (!joins_.empty()) {
        pugi::xml_node joins = e.append_child("Joins");
        for (const auto& j : joins_) cartoxml::saveChild(joins, "Join", j.get());
    }
    relates_.save(e);
    changed_ = false;
}

void FeatureLayer::Load(pugi::xml_node e)
{
    // Everything is read and checked before the data is opened.
    loadCommon(e);
    const bool selectable = cartoxml::readBool(e, "selectable", true);
    const std::string where = cartoxml::readText(e, "definitionQuery");
    checkDefinitionQuery(where);
    auto renderer = cartoxml::loadChildAs<IFeatureRenderer>(e, "Renderer");
    auto labels = cartoxml::loadChildAs<ILayerLabels>(e, "Labels");
    auto selSymbol = cartoxml::loadChildAs<ISymbol>(e, "SelectionSymbol");
    const int32_t kind = cartoxml::readInt(e, "geometryKind", 0);
    // Refused before any member below is set from the element, so a bad kind does not leave the
    // layer half filled with these values.
    if (kind < 0 || kind > kGeometryPolygon) cartoxml::fail("<" + std::string(e.name()) + ">: unknown geometry kind.");
    FieldInfoTable fieldInfos;
    fieldInfos.load(e);
    std::vector<kv::com::ComPtr<IJoin>> joins;
    for (pugi::xml_node j = e.child("Joins").child("Join"); j; j = j.next_sibling("Join"))
        if (auto join = cartoxml::loadElementAs<IJoin>(j)) joins.push_back(join);
    RelateList relates = RelateList::load(e);
    FeatureHyperlinks hyperlinks = FeatureHyperlinks::load(e);
    hyperlinkField_ = cartoxml::readText(e, "hyperlinkField");
    hyperlinks_ = std::move(hyperlinks);
    storedKind_ = kind;
    fieldInfos_ = std::move(fieldInfos);
    selectable_ = selectable;
    // A missing element leaves what the layer already has. This must come before openData, since
    // setFeatureClass would otherwise find no renderer and make a default one.
    if (renderer) renderer_ = renderer;
    if (labels) labels_ = labels;
    if (selSymbol) selectionSymbol_ = selSymbol;
    where_ = where;
    joins_ = std::move(joins);
    relates_ = std::move(relates);
    pugi::xml_node ds = e.child("DataSource");
    kv::persist::StoredDataPath stored;
    const std::string path = stored.read(ds);
    if (!stored.text.empty()) {
        try {
            openData(path, cartoxml::readText(ds, "layer"));
        } catch (const kv::com::ComError&) {
            // A missing file leaves the layer in the map, marked broken; the
            // document tells the user once about all such layers.
        }
        // Set after the opening, because openData clears it; it is kept for a broken layer too, so
        // that saving can write the stored path again.
        storedPath_ = stored;
    } else {
        error_ = kNoStoredDataSource;
    }
    // The joined fields are there before the renderer looks for its fields.
    if (class_ && !joins_.empty()) {
        // Keeps the class without its joins, while setFeatureClass makes the joined one current.
        // If the join itself cannot be built, the plain class stays in use and the message tells
        // why.
        joinSource_ = class_;
        try {
            setFeatureClass(kv::com::query<IFeatureClass>(joinedResult().get()).get());
        } catch (const kv::com::ComError& err) {
            error_ = "Layer \"" + title() + "\": " + err.text();
        }
    }
    // setFeatureClass does not prepare a renderer that was loaded. A failure is noted on the layer
    // and not raised, so that one missing field does not stop the document from loading; it
    // replaces a message left by the joins.
    if (class_ && renderer_) {
        try {
            renderer_->prepare(class_.get());
        } catch (const kv::com::ComError& err) {
            error_ = "Layer \"" + title() + "\": " + err.text();
        }
    }
    // Done last, so that nothing set while loading counts as an edit.
    changed_ = false;
}

void FeatureLayer::add(int32_t featureId, const std::string& link)
{
    // Raises an error for an empty text, in which case the layer is not marked as changed.
    hyperlinks_.add(featureId, link);
    changed_ = true;
}

void FeatureLayer::removeFeature(int32_t featureId)
{
    hyperlinks_.removeFeature(featureId);
    changed_ = true;
}

void FeatureLayer::removeAll()
{
    hyperlinks_.removeAll();
    changed_ = true;
}

void FeatureLayer::setHyperlinkField(const std::string& field)
{
    // An empty name turns the field off. Without an open class the name is accepted unchecked, as
    // there is nothing to look it up in.
    if (!field.empty() && class_ && class_->fields()->find(field) < 0)
        throw kv::com::ComError(E_INVALIDARG, IHyperlinkField::iid, "The hyperlink field \"" + field + "\" does not exist.");
    hyperlinkField_ = field;
    changed_ = true;
}

// Goes from the surest source to the weakest: the open class, the kind remembered from it or from
// the document, then the first symbol whose type tells. 0 means that none could say, and
// openReplacement then accepts data of any kind.
int32_t FeatureLayer::expectedKind()
{
    if (class_) return class_->geometryKind();
    if (storedKind_ != 0) return storedKind_;
    // Layers stored before the kind was written: the kind of their symbols.
    if (renderer_)
        for (const auto& symbol : renderer_->symbols()) {
            if (symbol.query<IFillSymbol>()) return kGeometryPolygon;
            if (symbol.query<ILineSymbol>()) return kGeometryLine;
            if (symbol.query<IMarkerSymbol>()) return kGeometryPoint;
        }
    return 0;
}

namespace {
const char* kindName(int32_t kind)
{
    switch (kind) {
    case kGeometryPoint: return "point";
    case kGeometryLine: return "line";
    case kGeometryPolygon: return "polygon";
    default: return "table";
    }
}
}  // namespace

// Opens the new data and tests it against the query, the renderer and the label field, without
// putting it into the layer. Every misfit raises an error naming the file.
kv::com::ComPtr<IFeatureClass> FeatureLayer::openReplacement(const std::string& path)
{
    const std::string file = "\"" + dataSourceName(path) + "\"";
    kv::com::ComPtr<IFeatureClass> fc;
    const auto formats = dataFormats().identify(path);
    // The class name matters only in a file that holds many; the same name is then looked for in
    // the new file.
    const std::string layerName = !formats.empty() && formats.front()->holdsManyClasses() ? layerName_ : std::string();
    openLayerSource(path, ILayerSourceRepair::iid, [&] { fc = openFeatureClass(path, layerName); });
    const int32_t wanted = expectedKind();
    if (wanted != 0 && fc->geometryKind() != wanted)
        throw kv::com::ComError(E_INVALIDARG, ILayerSourceRepair::iid,
                                file + " holds " + kindName(fc->geometryKind()) + " data; the layer \"" + title() +
                                    "\" shows " + kindName(wanted) + " features.");
    // What the layer keeps must fit the new data.
    try {
        checkDefinitionQuery(where_, fc.get());
        if (renderer_) {
            // The test is made on a copy, so a renderer that does not fit stays prepared for the
            // old data. If no copy can be made, the renderer itself is tried.
            auto probe = cartoxml::copyAs<IFeatureRenderer>(renderer_.get());
            (probe ? probe : renderer_)->prepare(fc.get());
        }
        auto props = labels_ ? labels_->properties() : nullptr;
        if (props && !props->fieldName().empty() && fc->fields()->find(props->fieldName()) < 0)
            throw kv::com::ComError(E_INVALIDARG, ILayerSourceRepair::iid,
                                    "the label field \"" + props->fieldName() + "\" is missing.");
    } catch (const kv::com::ComError& e) {
        throw kv::com::ComError(E_INVALIDARG, ILayerSourceRepair::iid, file + " does not fit the layer: " + e.text());
    }
    return fc;
}

// Everything that can refuse the new data comes first, in openReplacement, so a refusal leaves the
// layer on its old source. The path and class name are emptied because setFeatureClass fills in
// only empty ones.
void FeatureLayer::setDataSource(const std::string& path)
{
    auto fc = openReplacement(path);
    // The class tells its path and, in a file of many classes, its name.
    path_.clear();
    storedPath_.clear();
    layerName_.clear();
    setFeatureClass(fc.get());
    // For a class that cannot tell its own path.
    if (path_.empty()) path_ = path;
    // The earlier test prepared a copy, so the renderer in use still has to be prepared for the
    // new class.
    if (renderer_) renderer_->prepare(fc.get());
    changed_ = true;
    // The old selection named features of the old data.
    selectionChanged();
}

kv::com::ComPtr<IUnknown> FeatureLayer::fieldCollection()
{
    return class_ ? kv::com::ComPtr<IUnknown>(class_->fields()) : kv::com::ComPtr<IUnknown>();
}

kv::com::ComPtr<IFieldInfo> FeatureLayer::entry(int32_t index)
{
    return fieldInfos_.entry(class_ ? class_->fields().get() : nullptr, index);
}

kv::com::ComPtr<IFieldInfo> FeatureLayer::entryByName(const std::string& name)
{
    return fieldInfos_.entryByName(class_ ? class_->fields().get() : nullptr, name);
}

// Selection queries.

void SelectionQuery::bind(IFeatureClass* fc)
{
    if (filter_) filter_->bind(fc);
}

bool SelectionQuery::test(IFeature* f)
{
    // No filter lets every feature through, so method 3, which turns the answer round, then lets
    // none through.
    const bool inner = filter_ ? filter_->test(f) : true;
    return method_ == 3 ? !inner : inner;
}

bool FeatureLayer::paintSwatch(QPainter& painter, const QRectF& rect)
{
    kv::com::ComPtr<ISymbol> symbol;
    // A mapnote layer shows text, not the marker its points would have.
    if (renderer_.query<INoteRenderer>()) {
        auto props = labels_ ? labels_->properties() : nullptr;
        return props && drawSymbolSwatch(props->textSymbol().get(), &painter, rect);
    }
    if (renderer_) {
        auto all = renderer_->symbols();
        // The first symbol stands for the whole renderer; if there is none, the default for the
        // layer's kind is shown.
        if (!all.empty()) symbol = all.front();
    }
    if (!symbol) symbol = defaultSymbolFor(geometryKind(), false);
    return drawSymbolSwatch(symbol.get(), &painter, rect);
}

}  // namespace kv::engine
