/*
 * Passes GDAL's failures from a C callback to the trap that installed it, which keeps them for
 * text() to join.
 */
#include "engine/formats/gdal/GdalErrorTrap.h"

#include <algorithm>

#include <cpl_error.h>

namespace kv::engine {

namespace {
void CPL_STDCALL trapHandler(CPLErr level, CPLErrorNum, const char* message)
{
    // Warnings and debug output stop here, neither kept nor passed on.
    if (level != CE_Failure && level != CE_Fatal) return;
    if (auto* trap = static_cast<GdalErrorTrap*>(CPLGetErrorHandlerUserData())) trap->add(message);
}
}  // namespace

GdalErrorTrap::GdalErrorTrap() : scope_(&trapHandler, this) {}

void GdalErrorTrap::add(const char* message)
{
    if (!message || !*message) return;
    const std::string m(message);
    // A repeated message keeps its first position.
    if (std::find(messages_.begin(), messages_.end(), m) == messages_.end()) messages_.push_back(m);
}

std::string GdalErrorTrap::text() const
{
    std::string out;
    for (const std::string& m : messages_) {
        if (!out.empty()) out += "; ";
        out += m;
    }
    return out;
}

}  // namespace kv::engine
