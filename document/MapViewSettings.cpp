/*
 * Gives all callers one settings object, built on first use.
 */
#include "document/MapViewSettings.h"

MapViewSettings& mapViewSettings()
{
    static MapViewSettings settings;
    return settings;
}
