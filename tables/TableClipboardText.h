#pragma once
// The text that the table windows exchange with the clipboard: fields
// separated by TAB, a CR LF after every line (the last one too), no quoting.
// Also the splitting of pasted text into the values written down one column.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"

namespace kv::tables {

// Collects lines of fields; text() is what goes on the clipboard.
class TableTextBuilder {
public:
    void addLine(const std::vector<QString>& fields);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A field value as clipboard text: numbers in the C locale, text as it is,
// and an empty value (NULL) as the empty text, so that a record with a NULL
// is copied like any other.
QString ClipboardValueText(const kv::engine::FieldValue& value);

// The selected features of a feature layer as table text: the heading line of
// the displayed field names (after the identifier field's name when
// withIdColumn), then one line per selected feature in the order the layer's
// cursor gives them. Nothing selected gives the heading line alone.
QString SelectedFeaturesText(IUnknown* layer, bool withIdColumn);

// The same for records of a stand-alone table, given by their positions
// (read in ascending order). Positions past the end are passed over. None
// when the field list of the source cannot be built.
std::optional<QString> SelectedTableRowsText(ITableSource* source, const std::vector<int32_t>& positions,
                                             bool withIdColumn);

// Pasted text as the values of successive rows: every CR LF becomes a TAB, one
// TAB at the very end is dropped, and the text is split at each TAB keeping
// empty values in their places ("a\t\tb" gives a, "", b). An empty text gives
// no value.
std::vector<QString> SplitPasteText(QString text);

// The clipboard's plain Unicode text. PutClipboardText replaces what the
// clipboard held; ClipboardText gives none when it holds no text.
void PutClipboardText(const QString& text);
std::optional<QString> ClipboardText();

}  // namespace kv::tables
