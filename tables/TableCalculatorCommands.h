#pragma once
// Field Calculator of the table windows' field menu: the field of the
// clicked column computed from an expression for every record or the
// selected ones (FieldCalculation.h does the rows).
#include <QString>

class CDlgTable;
class CDlgDBTable;

bool tableCalculatorCommandEnabled(CDlgTable& window, int id, bool& known);
bool runTableCalculatorCommand(CDlgTable& window, int id);
bool dbTableCalculatorCommandEnabled(CDlgDBTable& window, int id, bool& known);
bool runDBTableCalculatorCommand(CDlgDBTable& window, int id);

// The last expression of the feature layers' windows (one for the program),
// preset in the next calculator of any of them; a closed window empties it.
QString& LayerCalculatorExpression();
