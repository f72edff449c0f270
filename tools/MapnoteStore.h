#pragma once
// Mapnotes: the labels of a feature layer kept as a table of a GeoPackage
// (one SQLite database file), one point row per label with its text, angle,
// font, size, colour and the reference scale the label was made for. The
// table goes through the engine's GeoPackage format, which binds every value
// as a parameter; a table name reaches it only after MapnoteTableName made
// it a plain identifier.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabelRecord.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/MapnoteLayers.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/IGeometry.h"

namespace kv::tools {

struct MapnoteLabel {
    std::string text;
    double x = 0, y = 0;
    bool placed = true;  // false: the label has no spot (its feature has no shape)
    double angle = 0;    // degrees counter-clockwise
    std::string font = "Tahoma";
    double size = 8.25;  // points at the reference scale
    uint32_t color = 0;  // 0x00BBGGRR
    int32_t featureId = -1;
};

// The mapnote columns, as the map shows them.
using kv::engine::kMapnoteAngle;
using kv::engine::kMapnoteColor;
using kv::engine::kMapnoteFeature;
using kv::engine::kMapnoteFont;
using kv::engine::kMapnotePlaced;
using kv::engine::kMapnoteScale;
using kv::engine::kMapnoteSize;
using kv::engine::kMapnoteText;

// A table name the database takes as it is: ASCII letters, digits and
// underscores, starting with a letter, at most 60 characters, never one of
// the database's own prefixes ("gpkg_", "rtree_", "sqlite_"). Other
// characters become underscores; an empty result is "Mapnote".
std::string MapnoteTableName(const std::string& wanted);
// Whether the path is one the mapnotes are kept in (a GeoPackage by its ending).
bool IsMapnoteDatabasePath(const QString& path);

// The field the layer's labels show, when the layer is labelled by one of
// its fields; empty otherwise (no labels to convert).
std::string MapnoteLabelField(IFeatureLayer* layer);

// How a long mapnote step reports and stops: progress gets from..to as the
// rows go, tick (when given) is called between rows, and a set cancel stops
// the step between rows.
struct MapnoteRun {
    std::function<void(int)> progress;
    std::function<void()> tick;
    const std::atomic<bool>* cancel = nullptr;
    int from = 0, to = 100;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    // Between rows: reports done of total and answers whether to go on.
    bool next(int64_t done, int64_t total) const;
};

// What a layer's labels are made of, taken on the interface thread: the
// label field, the label symbol's font, size, colour and angle, and the
// layer (its definition query). field empty: the layer shows no labels.
// With a record of the map's last drawing (drawn), where that drawing put
// each feature's label or that it found no room for it. With a view (the map
// at the reference scale), copies of it, of the label symbol and of the
// placement, so that the label of a point the drawing did not show can be put
// where it would stand beside the point; without one it stands on the point.
struct LabelSource {
    IUnknown* layer = nullptr;
    std::string field;
    MapnoteLabel style;
    std::shared_ptr<const RecordedLabels> drawn;
    kv::com::ComPtr<IDisplayTransformation> view;
    kv::com::ComPtr<ITextSymbol> symbol;
    kv::com::ComPtr<IUnknown> placement;
};
LabelSource LayerLabelSource(IFeatureLayer* layer, IDisplayTransformation* view = nullptr, ILabelRecord* drawn = nullptr);

// The labels of the features of reader (the layer's data or a reading copy
// of it) as the layer's labelling shows them, in the map's system, in the
// label style: where the source's drawing placed a label, its centre and
// angle there; a label that drawing found no room for is unplaced (no spot).
// A feature the drawing did not label (outside it, or no drawing) has its
// label at the feature's point (a line's middle, a spot inside an area; for
// a point, the centre of its label at the first spot its placement gives on
// the source's view, else the point itself).
// extent (in the map's system) none: all features; else those whose point
// (a point's own, a line's middle, a spot inside an area) falls inside.
// Features without text are left out; unplaced labels and those of features
// without a shape only when unplaced is false.
// Nothing when cancelled.
std::vector<MapnoteLabel> CollectLabels(const LabelSource& source, IFeatureClass* reader, IEnvelope* extent,
                                        ISpatialReference* mapSystem, bool unplaced, const MapnoteRun& run = {});
// Both at once, on the calling thread.
std::vector<MapnoteLabel> CollectLayerLabels(IFeatureLayer* layer, IEnvelope* extent, ISpatialReference* mapSystem,
                                             bool unplaced, IDisplayTransformation* view = nullptr);

// Writes the labels as a new table of the database (made when absent). name:
// in, the name wanted; out, the name used (made a plain identifier, and
// numbered when the database already holds one of that name). Nothing is
// left of a table whose writing failed or was cancelled (nor of a database
// made for it); false then, with the reason naming the file (none when
// cancelled).
bool WriteMapnote(const QString& database, std::string& name, const std::vector<MapnoteLabel>& labels,
                  ISpatialReference* sr, double referenceScale, QString* reason, const MapnoteRun& run = {});
// The labels of a mapnote table, in their order; the reference scale of the
// first row goes to referenceScale when given. Nothing when cancelled.
std::vector<MapnoteLabel> ReadMapnote(IFeatureClass* mapnote, double* referenceScale = nullptr,
                                      const MapnoteRun& run = {});

}  // namespace kv::tools
