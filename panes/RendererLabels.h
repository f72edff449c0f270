#pragma once
// Labels of a renderer's legend classes, renamed from their legend rows.
#include <string>

#include "platform/com/ComPtr.h"

class QTreeWidgetItem;

namespace kv::panes {

// The renderer whose class a legend row stands for, when its labels can be
// edited (simple and unique-value renderers); none otherwise.
kv::com::ComPtr<IUnknown> RendererOfRow(QTreeWidgetItem* row);

// Stores text as the label of the class shown in legend row `row` of
// `rowCount` rows; false when that row names no class whose label can be set.
// A unique-value renderer's values take the last rows of its legend, its
// default symbol (when used) the first.
bool SetRendererClassLabel(IUnknown* renderer, int row, int rowCount, const std::string& text);

}  // namespace kv::panes
