#pragma once
// File > Import Kestrava Desktop 3.0 Project run in the shown program as a
// user runs it: the file dialog answers with the path, and every message shown
// is collected and answered OK.
#include <QString>
#include <vector>

#include "tests/app/ShownProgram.h"

namespace kv::test {

std::vector<QString> importLegacyThroughCommand(ShownProgram& program, const QString& path);

}  // namespace kv::test
