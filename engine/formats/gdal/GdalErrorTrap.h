#pragma once
// Collects GDAL's failure messages on this thread while alive. GDAL's last
// message is often its most general one ("Failed to read GeoJSON data"); the
// cause ("database is locked", a size limit and its option) comes before it.
// Nothing reaches the handlers below the trap while it is alive.
#include <string>
#include <vector>

#include "engine/geometry/GdalErrorScope.h"

namespace kv::engine {

class GdalErrorTrap {
public:
    GdalErrorTrap();
    GdalErrorTrap(const GdalErrorTrap&) = delete;
    GdalErrorTrap& operator=(const GdalErrorTrap&) = delete;

    // The distinct failure messages in the order GDAL gave them, joined by
    // "; " ("" when there were none).
    std::string text() const;

    // Called by the trap's handler for each failure message.
    void add(const char* message);

private:
    std::vector<std::string> messages_;
    // Declared last: the handler goes before the messages it adds to.
    GdalErrorScope scope_;
};

}  // namespace kv::engine
