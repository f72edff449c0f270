#pragma once
// The program's own pointers by resource id (IDC_... of resources/ids).
#include <QCursor>

namespace kv::cursors {

// The pointer of a cursor resource; the arrow for an id without one.
QCursor LoadCursorResource(int id);

}  // namespace kv::cursors
