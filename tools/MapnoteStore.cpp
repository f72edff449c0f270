/*
 * Turns the labels of a feature layer into rows of a point table in a GeoPackage, and reads such
 * tables back. LayerLabelSource first gathers what the labels depend on: field, style, copies of
 * view and symbol, and positions from a drawing. CollectLabels walks the features with that and
 * returns the labels to keep. WriteMapnote makes a table under a free name and stores them, and
 * tries to remove what it wrote when it fails or is cancelled. ReadMapnote goes the other way. The
 * loops over features, labels and rows share MapnoteRun::next, which reports progress and tells
 * them when to stop.
 */
#include "tools/MapnoteStore.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "common/data/FeatureAccess.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/ISymbol.h"
#include "engine/carto/LabelLayout.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/LabelRecord.h"
#include "engine/display/Display.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/FieldValue.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::tools {

namespace {

// The longest table name made here, counted in bytes, including an added "M" or number.
constexpr size_t kMapnoteNameLength = 60;

// Ends a write that was cancelled; what was written goes again.
struct MapnoteCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

const kv::engine::DataFormat* mapnoteFormat() { return kv::engine::dataFormats().byId("gpkg"); }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && kv::com::asciiEqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// The spot of a label on a shape: a point's own, the middle vertex of a
// line (its first part's), a spot inside an area. False for an empty shape;
// isPoint tells a point's own spot (a multipoint's first).
bool labelSpot(IGeometry* shape, double& x, double& y, bool& isPoint)
{
    // Set before the first return, so the caller never reads an old value.
    isPoint = false;
    if (!shape || shape->isEmpty()) return false;
    ComPtr<IGeometry> g(shape);
    if (auto parts = g.query<IGeometryCollection>()) {
        // A multi-polygon gives one spot for the whole, its centroid. Other collections, and one
        // without a centroid, go on with their first member.
        if (auto areas = g.query<IMultiPolygon>()) {
            if (auto c = areas->centroid()) {
                x = c->x();
                y = c->y();
                return true;
            }
        }
        if (parts->numGeometries() == 0) return false;
        g = parts->geometry(0);
    }
    if (auto p = g.query<IPoint>()) {
        x = p->x();
        y = p->y();
        isPoint = true;
        return true;
    }
    if (auto line = g.query<ILineString>()) {
        if (line->numPoints() == 0) return false;
        // The middle is taken by count, not by length: 5 vertices give index 2, and 2 vertices
        // give index 1, the end.
        const WKSPoint p = line->pointAt(line->numPoints() / 2);
        x = p.x;
        y = p.y;
        return true;
    }
    if (auto area = g.query<ISurface>()) {
        if (auto p = area->pointOnSurface()) {
            x = p->x();
            y = p->y();
            return true;
        }
    }
    // For other kinds of shape, and for an area that gave no point, the centre of the bounding box
    // serves.
    const WKSEnvelope box = g->extent2D();
    x = (box.minx + box.maxx) / 2;
    y = (box.miny + box.maxy) / 2;
    return true;
}

// Where the labels of points stood on the source's view: each label laid
// out by the engine's label layout at the first spot its placement gives
// (as a drawing of the layer would try first), its centre taken back to map
// units. Works on its own copies, so it may run on a worker.
class PointLabelCentres {
public:
    explicit PointLabelCentres(const LabelSource& source)
        : view_(source.view), symbol_(source.symbol), picture_(1, 1, QImage::Format_RGB32), painter_(&picture_),
          display_(kv::com::make<kv::engine::Display>()), placer_(kv::com::make<kv::engine::OccupancyLabelPlacer>())
    {
        // The order matters: the display needs its transformation before drawing starts, and the
        // placer and symbol are then tied to that display.
        display_->setTransformation(view_.get());
        display_->startDrawing(&painter_, QRect());
        placer_->bind(display_.get());
        symbol_->setupDraw(display_.get());
        toDevice_ = view_->mapToDeviceTransform();
        // Built here and not in the initialiser list, because its scale comes from the display,
        // which has only now been set up.
        layout_.emplace(source.placement.get(), display_->pointsToPixels(), true);
        point_.type = kv::engine::GeometryType::Point;
    }
    ~PointLabelCentres()
    {
        // Undoes the constructor in reverse: the symbol lets go of the display before the drawing
        // on it is finished.
        symbol_->resetDraw();
        display_->finishDrawing();
    }
    // A copy would share the symbol and display, and its destructor would finish the same drawing
    // a second time.
    PointLabelCentres(const PointLabelCentres&) = delete;
    PointLabelCentres& operator=(const PointLabelCentres&) = delete;

    // Moves (x, y) from the point to the centre of its label of that text.
    void move(const std::string& text, double& x, double& y)
    {
        point_.xy = {x, y};
        kv::engine::LabelSpot spot;
        // When the layout finds no place, x and y stay as they came in, and the note sits on the
        // point itself.
        if (!layout_->place(point_, toDevice_, symbol_->measureText(text), placer_.get(), spot)) return;
        const WKSPoint centre = view_->deviceToMap(spot.centre.x(), spot.centre.y());
        // The transformation back can give values that are no numbers; they must not reach a
        // stored geometry.
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
        x = centre.x;
        y = centre.y;
    }

private:
    ComPtr<IDisplayTransformation> view_;
    ComPtr<ITextSymbol> symbol_;
    QImage picture_;  // a pixel stands in for the painting
    // Declared after picture_, which it paints on, so it is destroyed before the image is.
    QPainter painter_;
    ComPtr<kv::engine::Display> display_;
    ComPtr<kv::engine::OccupancyLabelPlacer> placer_;
    QTransform toDevice_;
    std::optional<kv::engine::LabelLayout> layout_;
    kv::engine::GeometryBuffer point_;
};

ComPtr<IFields> mapnoteFields()
{
    using kv::engine::FieldDefinition;
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    const std::pair<const char*, int32_t> columns[] = {
        {kMapnoteText, kv::engine::kFieldTypeText},    {kMapnoteAngle, kv::engine::kFieldTypeDouble},
        {kMapnoteFont, kv::engine::kFieldTypeText},    {kMapnoteSize, kv::engine::kFieldTypeDouble},
        {kMapnoteColor, kv::engine::kFieldTypeInt32},  {kMapnoteScale, kv::engine::kFieldTypeDouble},
        {kMapnotePlaced, kv::engine::kFieldTypeInt16}, {kMapnoteFeature, kv::engine::kFieldTypeInt32},
    };
    // Text columns get a length of 254; for the number columns the length is 0.
    for (const auto& [column, type] : columns)
        fields->add(kv::com::make<FieldDefinition>(column, type, type == kv::engine::kFieldTypeText ? 254 : 0).query<IField>());
    return fields.query<IFields>();
}

// Null becomes an empty text, which CollectLabels takes as no label.
std::string textOf(const kv::engine::FieldValue& v) { return kv::engine::isNull(v) ? std::string() : kv::engine::toText(v); }
double numberOf(const kv::engine::FieldValue& v, double otherwise)
{
    const auto n = kv::engine::toNumber(v);
    return n ? *n : otherwise;
}

}  // namespace

std::string MapnoteTableName(const std::string& wanted)
{
    std::string name;
    for (char c : wanted) {
        if (name.size() >= kMapnoteNameLength) break;
        // Works byte by byte: "Road names" gives "Road_names", and a letter that takes two bytes
        // in UTF-8 gives two underscores.
        name += isAsciiLetter(c) || isAsciiDigit(c) || c == '_' ? c : '_';
    }
    if (name.empty()) return "Mapnote";
    // The first character has to be a letter: "2020" becomes "M2020". The cut drops the last
    // character when the "M" would make the name too long.
    if (!isAsciiLetter(name.front())) name = ("M" + name).substr(0, kMapnoteNameLength);
    // These prefixes belong to GeoPackage and SQLite themselves, so "gpkg_roads" becomes
    // "Mgpkg_roads". After the "M" no other prefix in the list can match.
    for (std::string_view reserved : {"gpkg_", "rtree_", "sqlite_"})
        if (startsWithNoCase(name, reserved)) name = ("M" + name).substr(0, kMapnoteNameLength);
    return name;
}

bool IsMapnoteDatabasePath(const QString& path) { return kv::engine::dataFormats().is(path.toStdString(), "gpkg"); }

std::string MapnoteLabelField(IFeatureLayer* layer)
{
    // Each pointer is taken only if the one before it exists, so a layer without data, labels or
    // properties ends in an empty name.
    auto featureClass = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    auto labels = layer ? layer->labels() : ComPtr<ILayerLabels>();
    auto props = labels ? labels->properties() : ComPtr<ILabelProperties>();
    auto fields = featureClass ? featureClass->fields() : ComPtr<IFields>();
    const std::string field = props ? props->fieldName() : std::string();
    // A field the data no longer has labels nothing either.
    return fields && !field.empty() && fields->find(field) >= 0 ? field : std::string();
}

bool MapnoteRun::next(int64_t done, int64_t total) const
{
    // Asked first, so a cancelled run makes no further tick or progress call.
    if (cancelled()) return false;
    if (tick) tick();
    // Maps the loop's own count onto the share from..to of the whole run: with 50 to 100, 5 of 20
    // done reports 62. The count is capped at total, so it does not pass the end of the share;
    // with a total of 0 nothing is reported.
    if (progress && total > 0) progress(from + int((to - from) * std::min(done, total) / total));
    return true;
}

LabelSource LayerLabelSource(IFeatureLayer* layer, IDisplayTransformation* view, ILabelRecord* drawn)
{
    LabelSource source;
    source.layer = layer;
    source.field = MapnoteLabelField(layer);
    // The empty field is the sign for a layer without labels; CollectLabels returns nothing for
    // it.
    if (source.field.empty()) return source;
    // A drawing of another view, or made with other labels, says nothing of these.
    if (auto key = kv::com::query<ILabelKey>(layer); key && drawn && (!view || drawn->drawnAt(view)))
        source.drawn = drawn->labelsOf(key->labelKey(), kv::engine::LabellingFingerprint(layer->labels().get()));
    // The field was found by way of the labels and their properties, so neither is tested again
    // here.
    auto props = layer->labels()->properties();
    if (auto symbol = props->textSymbol()) {
        const TextFont font = symbol->font();
        source.style.font = font.name;
        source.style.size = font.size;
        source.style.color = symbol->color();
        source.style.angle = symbol->angle();
        // The copies let CollectLabels lay out labels without touching the layer's own symbol or
        // the live view. Without a view they stay empty, and points then keep their own spot
        // unless a drawing recorded another.
        if (view) {
            source.view = kv::engine::cartoxml::copyAs<IDisplayTransformation>(view);
            source.symbol = kv::engine::cartoxml::copyAs<ITextSymbol>(symbol.get());
            if (auto placement = props->placement()) source.placement = kv::engine::cartoxml::copyAs<IUnknown>(placement.get());
        }
    }
    return source;
}

std::vector<MapnoteLabel> CollectLabels(const LabelSource& source, IFeatureClass* reader, IEnvelope* extent,
                                        ISpatialReference* mapSystem, bool unplaced, const MapnoteRun& run)
{
    std::vector<MapnoteLabel> out;
    if (source.field.empty() || !reader) return out;
    // Counting is extra work on the data, so it is done only when there is progress to report.
    const int64_t total = run.progress ? CountFeatures(source.layer, reader, nullptr) : 0;
    auto cursor = OpenFeatureCursor(reader, nullptr, source.layer);
    if (!cursor) return out;
    const WKSEnvelope box = extent ? extent->extent2D() : WKSEnvelope{};
    std::optional<PointLabelCentres> beside;
    if (source.view && source.symbol) beside.emplace(source);
    int64_t seen = 0;
    while (auto feature = cursor->next()) {
        // Cancelling drops the labels gathered so far; the empty result alone does not differ from
        // that of a layer without texts.
        if (!run.next(seen++, total)) return {};
        // Starts from the layer's font, size, colour and angle; the rest is filled in for each
        // feature.
        MapnoteLabel label = source.style;
        label.text = textOf(feature->valueByName(source.field));
        if (label.text.empty()) continue;
        label.featureId = feature->oid();
        ComPtr<IGeometry> shape = feature->geometry();
        // Projected before the spot is worked out, so the spot and the extent test are both in the
        // map's system. A shape without a reference is taken as it is.
        if (shape && mapSystem && shape->spatialReference()) shape = shape->project(mapSystem);
        bool isPoint = false;
        label.placed = labelSpot(shape.get(), label.x, label.y, isPoint);
        // Features without a usable shape stay only if the caller wants unplaced labels too.
        if (!label.placed && !unplaced) continue;
        // The test uses the spot on the shape, before it is moved to where the label stood. With
        // an extent given, a label without a spot is dropped even when unplaced ones are wanted.
        // The edges of the box count as inside.
        if (extent && (!label.placed || label.x < box.minx || label.x > box.maxx || label.y < box.miny || label.y > box.maxy))
            continue;
        // This seen is the recorded label and hides the feature counter of the same name. A
        // feature the record does not hold goes on to the layout below, if it is a point.
        const auto seen = source.drawn ? source.drawn->find(label.featureId) : RecordedLabels::const_iterator();
        if (source.drawn && seen != source.drawn->end()) {
            // The note goes where the drawing put the label, or nowhere when it found no room.
            if (!seen->second.placed && !unplaced) continue;
            // A label the drawing had no room for can get here when unplaced ones are wanted;
            // WriteMapnote then stores it without a geometry.
            label.placed = seen->second.placed;
            if (label.placed) {
                label.x = seen->second.x;
                label.y = seen->second.y;
                label.angle = seen->second.angle;
            }
        } else if (isPoint && beside) {
            // A point's label stood beside it; the note goes where the label was.
            beside->move(label.text, label.x, label.y);
        }
        out.push_back(std::move(label));
    }
    return out;
}

std::vector<MapnoteLabel> CollectLayerLabels(IFeatureLayer* layer, IEnvelope* extent, ISpatialReference* mapSystem,
                                             bool unplaced, IDisplayTransformation* view)
{
    // No drawing is passed, so positions come from the shapes and, with a view, from the label
    // layout.
    const LabelSource source = LayerLabelSource(layer, view);
    if (source.field.empty()) return {};
    return CollectLabels(source, layer->featureClass().get(), extent, mapSystem, unplaced);
}

bool WriteMapnote(const QString& database, std::string& name, const std::vector<MapnoteLabel>& labels,
                  ISpatialReference* sr, double referenceScale, QString* reason, const MapnoteRun& run)
{
    const QString file = QFileInfo(database).fileName();
    const kv::engine::DataFormat* format = mapnoteFormat();
    if (!format || !IsMapnoteDatabasePath(database)) {
        if (reason) *reason = QStringLiteral("%1 is not a GeoPackage.").arg(file);
        return false;
    }
    const std::string path = database.toStdString();
    // Asked before the table is made, because it decides the clean-up later: remove one table, or
    // delete the whole file.
    const bool existed = QFileInfo::exists(database);
    // A free name: the one wanted, else numbered.
    std::string chosen = MapnoteTableName(name);
    // Kept apart from the writing below: a failure here comes before anything was written, so
    // there is nothing to remove.
    try {
        if (existed) {
            const std::vector<std::string> held = format->classNames(path);
            auto taken = [&](const std::string& n) {
                return std::any_of(held.begin(), held.end(), [&](const std::string& h) { return kv::com::asciiEqualsNoCase(h, n); });
            };
            const std::string base = chosen;
            // Numbers are put on the base name each time, so "Roads" is followed by "Roads_1" and
            // "Roads_2", not "Roads_1_2". Cutting the base to 52 characters leaves room for the
            // underscore and seven digits.
            for (int i = 1; taken(chosen); ++i) chosen = base.substr(0, kMapnoteNameLength - 8) + "_" + std::to_string(i);
        }
    } catch (const std::exception& e) {
        if (reason) *reason = QStringLiteral("%1 cannot be read: %2").arg(file, QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
    // The table keeps the denominator: a scale of 0.001 is stored as 1000, and a scale of 0 or
    // less as 0, for none.
    const double denominator = referenceScale > 0 ? 1.0 / referenceScale : 0.0;
    try {
        auto fields = mapnoteFields();
        kv::engine::NewClass spec;
        spec.path = path;
        spec.name = chosen;
        spec.geometryField = "SHAPE";
        spec.kind = kGeometryPoint;
        spec.fields = fields.get();
        spec.sr = sr;
        // A write cut short (the program killed, the disk full) leaves no
        // part of the table: readers would take the rows there as all.
        spec.wholeOrAbsent = true;
        ComPtr<IFeatureClass> out = format->create(spec);
        if (!out) throw kv::com::ComError(E_FAIL, IFeatureClass::iid, "the table could not be made");
        auto outFields = out->fields();
        const int32_t columns[] = {outFields->find(kMapnoteText),  outFields->find(kMapnoteAngle),
                                   outFields->find(kMapnoteFont),  outFields->find(kMapnoteSize),
                                   outFields->find(kMapnoteColor), outFields->find(kMapnoteScale),
                                   outFields->find(kMapnotePlaced), outFields->find(kMapnoteFeature)};
        // Checked before the first row, since the positions are used below without a test.
        if (std::any_of(std::begin(columns), std::end(columns), [](int32_t c) { return c < 0; }))
            throw kv::com::ComError(E_FAIL, IFeatureClass::iid, "the table lacks a mapnote column");
        ComPtr<ISpatialReference> outSr = sr;
        // Points are made in the reference the new table reports, which takes the place of the one
        // asked for.
        if (auto ds = kv::com::query<IVovDataset>(out)) outSr = ds->spatialReference();
        for (size_t i = 0; i < labels.size(); ++i) {
            // Thrown and not returned, so that cancelling goes through the same clean-up as a
            // failure.
            if (!run.next(int64_t(i), int64_t(labels.size()))) throw MapnoteCancelled();
            const MapnoteLabel& label = labels[i];
            ComPtr<IFeature> f = out->newFeature();
            // An unplaced label keeps its row and its text but gets no geometry, and its placed
            // column holds 0.
            if (label.placed) f->setGeometry(kv::engine::makePoint(label.x, label.y, outSr.get()).get());
            f->setValue(columns[0], label.text);
            f->setValue(columns[1], label.angle);
            f->setValue(columns[2], label.font);
            f->setValue(columns[3], label.size);
            f->setValue(columns[4], int64_t(label.color));
            f->setValue(columns[5], denominator);
            f->setValue(columns[6], int64_t(label.placed ? 1 : 0));
            f->setValue(columns[7], int64_t(label.featureId));
            f->store();
        }
        // Inside the try, so an error that only shows when the rows are flushed also leads to the
        // clean-up.
        if (auto edit = kv::com::query<IFeatureClassEdit>(out)) edit->flush();
    } catch (const std::exception& e) {
        // Nothing half written stays behind.
        try {
            // The try block has been left, so its pointers to the table are released by now. The
            // chosen name was free before, so no earlier table is removed. An error in the
            // clean-up is swallowed to keep the first one for the message.
            if (existed) format->remove(path, chosen);
            else QFile::remove(database);
        } catch (const std::exception&) {
        }
        // False with an empty reason is how the caller tells a cancelled write from a failed one.
        if (dynamic_cast<const MapnoteCancelled*>(&e)) {
            if (reason) reason->clear();
            return false;
        }
        if (!reason) return false;
        auto* error = dynamic_cast<const kv::com::ComError*>(&e);
        // A full disk gets its own message, which also says what became of the database file.
        if (error && error->result() == STG_E_MEDIUMFULL)
            *reason = QStringLiteral("Writing the mapnote %1 into %2 failed: the disk is full. %3")
                          .arg(QString::fromStdString(chosen), file,
                               existed ? QStringLiteral("%1 holds what it held before.").arg(file)
                                       : QStringLiteral("%1 was not made.").arg(file));
        else
            *reason = QStringLiteral("Writing the mapnote %1 into %2 failed: %3")
                          .arg(QString::fromStdString(chosen), file, QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
    // Changed only on success; the caller may get back a different name from the one it asked for.
    name = chosen;
    return true;
}

std::vector<MapnoteLabel> ReadMapnote(IFeatureClass* mapnote, double* referenceScale, const MapnoteRun& run)
{
    std::vector<MapnoteLabel> out;
    if (!mapnote) return out;
    const int64_t total = run.progress ? mapnote->featureCount(nullptr) : 0;
    auto cursor = mapnote->search(nullptr);
    bool first = true;
    // A search that gives no cursor ends the loop at once and returns an empty list.
    while (auto f = cursor ? cursor->next() : ComPtr<IFeature>()) {
        // Each row read adds one label, so the size of the list is also the number of rows done.
        if (!run.next(int64_t(out.size()), total)) return {};
        MapnoteLabel label;
        label.text = textOf(f->valueByName(kMapnoteText));
        label.angle = numberOf(f->valueByName(kMapnoteAngle), 0);
        label.font = textOf(f->valueByName(kMapnoteFont));
        label.size = numberOf(f->valueByName(kMapnoteSize), 0);
        label.color = uint32_t(numberOf(f->valueByName(kMapnoteColor), 0));
        // A row without this value counts as placed; a feature id that is missing becomes -1.
        label.placed = numberOf(f->valueByName(kMapnotePlaced), 1) != 0;
        label.featureId = int32_t(numberOf(f->valueByName(kMapnoteFeature), -1));
        // Only the first row is asked, as WriteMapnote gives all rows the same value. It is the
        // stored denominator: a table written with 0.001 gives 1000 here. An empty table leaves
        // the caller's variable untouched.
        if (first && referenceScale) *referenceScale = numberOf(f->valueByName(kMapnoteScale), 0);
        first = false;
        auto shape = f->geometry();
        if (auto p = shape.query<IPoint>(); p && !p->isEmpty()) {
            label.x = p->x();
            label.y = p->y();
        }
        out.push_back(std::move(label));
    }
    return out;
}

}  // namespace kv::tools
