#pragma once
// A row as an edit session keeps it: its values by field-list position and
// its shape as WKB; or its deletion.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/data/FieldValue.h"

namespace kv::filegdb {

struct SessionRow {
    bool deleted = false;
    bool inserted = false;
    // Only a shape set in the session is written over the file's: the file
    // keeps what the program shows differently (arcs, multipatches).
    bool shapeChanged = false;
    // A row kept alone holds its values and shape itself ...
    std::vector<kv::engine::FieldValue> values;
    std::vector<uint8_t> wkb;
    // ... a row of a run of inserts points into the run's blocks instead.
    const kv::engine::FieldValue* runValues = nullptr;
    size_t runValueCount = 0;
    const uint8_t* runWkb = nullptr;
    size_t runWkbSize = 0;

    // What the row holds, wherever it is kept: readers use these.
    std::span<const kv::engine::FieldValue> valueSpan() const
    {
        return runValues ? std::span<const kv::engine::FieldValue>(runValues, runValueCount)
                         : std::span<const kv::engine::FieldValue>(values);
    }
    std::span<const uint8_t> wkbSpan() const
    {
        return runWkb ? std::span<const uint8_t>(runWkb, runWkbSize) : std::span<const uint8_t>(wkb);
    }
};
// A kept row is shared, not copied, between the session's current rows and
// the undo history: storing a feature costs one row, not three.
using SessionRowPtr = std::shared_ptr<const SessionRow>;

}  // namespace kv::filegdb
