#pragma once
// Field Calculator of the table windows' field menu: the field of the
// clicked column computed from an expression for every record or the
// selected ones (FieldCalculation.h does the rows).
#include <QString>

namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

bool tableCalculatorCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableCalculatorCommand(kv::tables::LayerTableWindow& window, int id);
bool dbTableCalculatorCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableCalculatorCommand(kv::tables::StandaloneTableWindow& window, int id);

// The last expression of the feature layers' windows (one for the program),
// preset in the next calculator of any of them; a closed window empties it.
QString& LayerCalculatorExpression();
