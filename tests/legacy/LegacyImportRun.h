#pragma once
// File > Import Kestrava Desktop 3.0 Project run in the shown program as a
// user runs it: the file dialog answers with the path, and every message shown
// is collected and answered OK.
#include <QString>
#include <vector>

#include "tests/app/ShownProgram.h"

namespace kv::test {

std::vector<QString> importLegacyThroughCommand(ShownProgram& program, const QString& path);
// File > Save As to path, the messages shown added to messages (each
// answered OK); true when the file is there and the document unmodified.
bool saveDocumentAsThroughCommand(ShownProgram& program, const QString& path, std::vector<QString>& messages);
// File > Open of path, the open document not saved first; the messages
// shown are added to messages.
void openDocumentThroughCommand(ShownProgram& program, const QString& path, std::vector<QString>& messages);

}  // namespace kv::test
