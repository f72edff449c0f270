#pragma once
// Texts of string ids for the frame: the translation object first, then the
// program's string table. Message boxes use the same texts.
#include <QString>
#include <cstdint>

namespace kv::app {

QString LoadAppString(uint32_t id);
// The status prompt of a command: its text up to the first line feed (the
// rest is the button's tooltip).
QString LoadCommandPrompt(uint32_t id);

}  // namespace kv::app
