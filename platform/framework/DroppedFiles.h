#pragma once
// Files dragged from the desktop onto a window: the local paths a drop carries.
#include <QStringList>

class QMimeData;

namespace kv::framework {

// The local file paths of the drop, in its order; empty when it carries none.
QStringList DroppedFilePaths(const QMimeData* data);

}  // namespace kv::framework
