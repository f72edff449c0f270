#pragma once
// One result of an identify: a feature, a related feature or record, the
// pixel of a raster layer or the values of a surface layer. The identify
// pane owns the items; a result node of its tree refers to one by index.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/geometry/WksTypes.h"
#include "platform/com/ComPtr.h"

// What a result stands for; it decides how the field list shows it and what
// the result commands do with it.
enum class IdentityKind : int32_t {
    Feature = 0,         // a feature of a feature layer, or a related feature
    RelatedRecord = 1,   // a row of a related table
    Raster = 2,          // the pixel of a raster layer under the point
    Surface = 3,         // elevation, slope and aspect of a surface layer
};

struct CIdentityItem {
    IdentityKind kind = IdentityKind::Feature;
    // The class of a feature result or related feature.
    kv::com::ComPtr<IFeatureClass> featureClass;
    // The table of a related record.
    kv::com::ComPtr<ITable> table;
    // The raster of a raster result (IRaster, IRasterDataset of the layer).
    kv::com::ComPtr<IUnknown> raster;
    // The feature's id; -1 when none.
    int32_t fid = -1;
    kv::com::ComPtr<IFeature> feature;
    kv::com::ComPtr<ITableRow> row;
    // The cell value of a raster result that has data and is no colour
    // (its first band's), as the raster's attribute table selects it.
    std::optional<double> cellValue;
    // Rows of a raster or surface result as the field list shows them:
    // captions[i] beside values[i], same length.
    std::vector<std::string> captions;
    std::vector<std::string> values;
    // The clicked map point of a point identify (or the centre of a feature
    // shown on its own); none for a box or a deferred identify.
    std::optional<WKSPoint> point;
};
