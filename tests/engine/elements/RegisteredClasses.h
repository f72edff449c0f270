#pragma once
// The map and element classes that the stored elements name, registered once
// for the element tests.
#include "engine/carto/CartoClassIds.h"
#include "engine/elements/ElementClassIds.h"

inline void registerElementTestClasses()
{
    static const bool once = (kv::engine::registerCartoClasses(), kv::engine::registerElementClasses(), true);
    (void)once;
}
