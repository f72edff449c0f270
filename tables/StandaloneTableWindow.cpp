/*
 * Passes the parent on to TableWindow and adds no setup of its own.
 */
#include "tables/StandaloneTableWindow.h"

namespace kv::tables {

StandaloneTableWindow::StandaloneTableWindow(QWidget* parent) : TableWindow(parent) {}

StandaloneTableWindow::~StandaloneTableWindow() = default;

}  // namespace kv::tables
