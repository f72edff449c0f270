#pragma once
// Reading numbers typed into a tool window's edits, with the usual messages:
// text that is no number, and a number outside the allowed range. The value
// keeps what it held when the text is refused.
class QLineEdit;

namespace kv::tables {

bool ReadIntegerEdit(QLineEdit* edit, int& value, int minimum, int maximum);
bool ReadNumberEdit(QLineEdit* edit, double& value);

}  // namespace kv::tables
