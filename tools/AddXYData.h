#pragma once
// Add XY Data's work: one point feature per row of a stand-alone table,
// placed at the numbers of its X and Y (and optionally Z) fields, carrying
// the table's fields, written into a new KVG file or shapefile in the chosen
// coordinate system.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::tools {

// The coordinate a value stands for: numbers as they are; a text only when
// the whole text is a decimal number with a point as its decimal sign (read
// the same under every locale); anything else, empty and null included, 0.
double CoordinateOfValue(const kv::engine::FieldValue& value);

// True when a field of this type can give coordinates: numeric fields, and
// text fields of tables whose file keeps no types (delimited text).
bool CanHoldCoordinates(int32_t fieldType, bool untypedTable);

// True when the table's data is delimited text, whose fields carry no types.
bool IsUntypedTable(ITable* table);

struct XYRequest {
    ITable* table = nullptr;
    // Positions in the table's fields; zField -1: points without Z.
    int32_t xField = -1;
    int32_t yField = -1;
    int32_t zField = -1;
    ISpatialReference* sr = nullptr;  // none: the layer gets no system
    QString path;
};

struct XYOutcome {
    enum Result { Written, Cancelled, Failed } result = Failed;
    int64_t points = 0;
    int64_t shortened = 0;  // texts cut to the output's text width
    QString message;        // why it failed, in words naming the file
};

// Writes the points in the table's row order. progress gets 0..100; a cancel
// (read between rows) or a failure removes what the run had made.
XYOutcome WriteXYPoints(const XYRequest& request, const std::function<void(int)>& progress,
                        const std::atomic<bool>* cancel);

}  // namespace kv::tools
