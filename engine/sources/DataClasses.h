#pragma once
// Registers the data module's classes that documents store or clients
// create (table sources, edit sessions, joins, the expression evaluator);
// call once at start.
namespace kv::engine {
void registerDataClasses();
}
