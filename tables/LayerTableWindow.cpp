/*
 * Construction only hands the parent on to TableWindow.
 */
#include "tables/LayerTableWindow.h"

namespace kv::tables {

LayerTableWindow::LayerTableWindow(QWidget* parent) : TableWindow(parent) {}

LayerTableWindow::~LayerTableWindow() = default;

}  // namespace kv::tables
