#pragma once
// Installs the attribute-table windows for the contents panes. Runs when
// the program starts; tests that link the module plainly call it themselves.

namespace kv::tables {
bool RegisterTableWindows();
}
