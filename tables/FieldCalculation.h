#pragma once
// The field calculator's run: one field of every row (or of the rows chosen)
// computed from an expression by the engine's expression evaluator, row by
// row. A layer is calculated inside its edit session: as one operation of the
// layer (one undo step of its map frame) while the layer is edited, else in a
// session of its own that is saved when the run ends, so that the data is
// either written whole or left as it was.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"

namespace kv::tables {

struct FieldCalculation {
    std::string expression;
    // The field to calculate, by name (its index differs between a layer's
    // display fields and its features' fields).
    std::string field;
    // Asked at the first row whose value cannot be computed, with the row's
    // key as shown and the reason: true skips it (and later failed rows
    // without asking), false stops the run there.
    std::function<bool(const QString& key, const QString& reason)> continueAfterFailure;
};

struct FieldCalculationOutcome {
    int64_t written = 0;
    // Rows skipped: the expression could not be computed or a variable read.
    int64_t skipped = 0;
    // The user stopped at a failed row.
    bool stopped = false;
    // Why nothing (or not everything) was written.
    enum Failure { None,
                   ExpressionRefused,  // the text is no expression (reason says why)
                   NoSuchField,        // the field to calculate is not among the rows' fields
                   NotEditable,        // the session could not start
                   ValueRefused,       // the data refused a value
                   SaveFailed };       // the session's edits could not be written
    Failure failure = None;
    // The reason in words (the evaluator's or the data's).
    QString reason;
    // The data the run wrote to (for the message's details).
    QString dataName;
};

// The value that goes into a field of the type for a computed result: null
// stays null (never a text standing for it), an empty text is null in a
// field that is not a text field.
kv::engine::FieldValue StoredCalculatedValue(int32_t fieldType, const kv::engine::FieldValue& result);

// Calculates the features of a layer that pass filter (none: all). While
// the layer's session runs the rows are written as one operation of the
// layer inside one undo step of the active frame; a value the data refuses
// stops the run and the rows before it stay written (the undo step takes
// them back). Otherwise the layer's own session is started (no start, no
// rows), saved after the run and ended; a refused value or a failed save
// leaves the data as it was.
FieldCalculationOutcome CalculateLayerField(IFeatureLayer* layer, IFeatureFilter* filter, const FieldCalculation& run);

// Calculates rows of a table: those at the given positions, or all of them
// when positions is empty. The rows are stored as they are computed (into
// the table's session when it is edited); a refused value stops the run.
FieldCalculationOutcome CalculateTableField(ITable* table, const std::vector<int32_t>& positions,
                                            const FieldCalculation& run);

}  // namespace kv::tables
