#pragma once
// Hooks the automation server into the application and the document's and
// map view's events into the automation objects; done once when the program
// starts (again is harmless).
namespace kv::automation {

void installAutomation();

}  // namespace kv::automation
