#pragma once
// The small modal dialog the sketch and construction tools open to ask for a
// typed value (a segment length, a direction, a distance): one line per
// value, numbers written the user's way or the C way. The fields are named
// "value0", "value1", ... so a test can answer them through the UI seam.
#include <QString>
#include <vector>

class QWidget;

namespace kv::engine {

struct SketchValueField {
    QString label;
    double value = 0;  // shown first; the typed value on return
};

// False when the user cancelled; the values are then left as they were.
bool AskSketchValues(const QString& title, std::vector<SketchValueField>& fields, QWidget* parent = nullptr);

}  // namespace kv::engine
