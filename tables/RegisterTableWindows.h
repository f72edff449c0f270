#pragma once
// Fills the contents panes' hooks with the attribute-table windows. Runs when
// the program starts; tests that link the module plainly call it themselves.

namespace kv::tables {
bool RegisterTableWindows();
}
