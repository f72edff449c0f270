#pragma once
// Add XY Data's work: one point feature per row of a stand-alone table,
// placed at the numbers of its X and Y (and optionally Z) fields, carrying
// the table's fields, written into a new KVG file or shapefile in the chosen
// coordinate system.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::tools {

// The number a value stands for: numbers as they are; a text when the whole
// text is a decimal number with a point as its decimal sign (read the same
// under every locale) or, with localComma, as the user's locale writes it
// ("6,13" under a decimal-comma locale); anything else, empty and null
// included, none: such a row is left out and counted, never put at 0.
std::optional<double> CoordinateOfValue(const kv::engine::FieldValue& value, bool localComma = false);

// True when "6,13" in this table can only be a number as the user's locale
// writes it: the user's locale has a decimal comma and the table's values are
// parted by semicolons or tabs, not commas.
bool ReadsLocalDecimalComma(ITable* table);

// The fields Add XY Data proposes for X and Y: the first of lon/x/longitude/
// easting... and of lat/y/latitude/northing... by name (ASCII case), else the
// first and second; -1 for none. names: the fields offered, in order.
std::pair<int, int> GuessXYFields(const std::vector<std::string>& names);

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
    int64_t leftOut = 0;    // rows whose X or Y (or Z) is no number
    std::vector<int64_t> leftOutRows;  // the first of them, counted from 1 as the table shows them
    QString message;        // why it failed, in words naming the file; when written, the rows left out
};

// Writes the points in the table's row order; a text field of an untyped
// table whose values are all numbers becomes a number field (whole numbers:
// integer) of the output, as GDAL's AUTODETECT_TYPE reads such a column. progress gets 0..100; a cancel
// (read between rows) or a failure removes what the run had made.
XYOutcome WriteXYPoints(const XYRequest& request, const std::function<void(int)>& progress,
                        const std::atomic<bool>* cancel);

}  // namespace kv::tools
