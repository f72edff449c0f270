#pragma once
// Class identifiers of the display module (stored in documents; never change).
#include "platform/com/Guid.h"

namespace kv::engine {

inline constexpr CLSID CLSID_DisplayTransformation = kv::com::guid("{AFF8800C-756C-4FB5-ABBC-0C214667A732}");
// The transformation class printing creates; the same object.
inline constexpr CLSID CLSID_PrintDisplayTransformation = kv::com::guid("{F405E202-20B0-42BA-9A4E-4789A76F1AA5}");
inline constexpr CLSID CLSID_Display = kv::com::guid("{D14BD379-2121-4873-A598-3C76CC006947}");
inline constexpr CLSID CLSID_ScreenDisplay = kv::com::guid("{EE92BDDE-8FB2-47A6-861A-1656F47CEC6E}");
inline constexpr CLSID CLSID_CancelTracker = kv::com::guid("{F90CA05E-9FB4-4B30-8AD4-52D2FC0D9CE3}");

// Registers the module's classes with the class registry (call once at start).
void registerDisplayClasses();

}  // namespace kv::engine
