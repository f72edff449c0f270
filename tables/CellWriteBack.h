#pragma once
// Writing a value typed into a table window's cell into its record. A
// feature of a layer is changed inside the layer's edit session as one edit
// operation (one undo step of the active map frame); a row of a stand-alone
// table through the table's edit session. A write that the source refuses
// changes nothing: the feature's pending change is dropped, a row is not
// stored, and the user is told.
#include <QString>
#include <cstdint>
#include <optional>

#include "engine/data/FieldValue.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"

class QWidget;
namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

// The value a typed text stands for in a field of the type: the empty text is
// null for every field but text fields; numbers are read as the user writes
// them or the C way; any other text is handed on as text for the source to
// convert (or refuse).
kv::engine::FieldValue TypedFieldValue(int32_t fieldType, const QString& text);

// One edit operation of the layer (when it offers them) from construction to
// destruction, on every path out.
class LayerOperation {
public:
    explicit LayerOperation(IUnknown* layer);
    ~LayerOperation();
    LayerOperation(const LayerOperation&) = delete;
    LayerOperation& operator=(const LayerOperation&) = delete;

private:
    kv::com::ComPtr<IEditOperation> operation_;
};

// Puts the value into the field of a layer's feature and stores it, as one
// edit operation of the layer when it offers them. The value read back from
// the stored feature; none when the feature cannot be edited, or the put or
// the store failed (the feature's change is then dropped). A value the field
// refuses (E_INVALIDARG) leaves the data's words for it in *refusal.
std::optional<kv::engine::FieldValue> WriteFeatureValue(IUnknown* layer, IFeature* feature, int32_t field,
                                                        const kv::engine::FieldValue& value,
                                                        QString* refusal = nullptr);

// Puts the value into the field of a table row and, only when that worked,
// stores the row. False when either failed.
bool WriteRowValue(ITableRow* row, int32_t field, const kv::engine::FieldValue& value);

// The refusal of a text longer than the field holds: "The text has N
// characters, but the field F holds M characters." Empty when the value
// fits, is no text, or the field sets no length. Characters are counted, not
// the bytes of their UTF-8 form.
QString TextTooLongForField(IField* field, const kv::engine::FieldValue& value);

// A text field refuses a text that fits its characters only for its length
// in the bytes its file counts (UTF-8 in a dBase file): the data's words then
// say what to change, and are the message. Empty for any other refusal.
QString TextRefusedForLength(IField* field, const kv::engine::FieldValue& value, const QString& refusal);

// "Writing field value failed..." in a message box with the error icon, the
// data's words for it (details) behind its Details button; the reason instead
// when one is given.
void ReportCellWriteFailed(QWidget* parent, const QString& reason = {}, const QString& details = {});

// The edit of a cell of a layer's table window: the text is written into the
// field of the row's feature inside the layer's edit session. Written, the
// cell shows the stored value as the page shows values (the text typed when
// the value reads back null), the attributes pane is refilled and the map
// redrawn; refused, the cell keeps its cached text and the user is told.
// text gets what the cell shows; true when the value was written and stored.
bool WriteCellText(kv::tables::LayerTableWindow& window, int row, int column, QString& text);
// The same for a stand-alone table's window while it edits: the row at the
// position the grid row holds, through the table's edit session.
bool WriteCellText(kv::tables::StandaloneTableWindow& window, int row, int column, QString& text);
