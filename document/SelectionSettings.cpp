/*
 * Reads the selection settings from the view's copy and writes changes to that copy and to a
 * registered settings object.
 */
#include "document/SelectionSettings.h"

#include "document/MapViewSettings.h"

namespace kv::document {

namespace {
CustomSettings*& owner()
{
    // Null until an owner is set; the object is not owned here and must outlive its registration.
    static CustomSettings* settings = nullptr;
    return settings;
}
}  // namespace

int SelectionType() { return mapViewSettings().selectiontype; }

int SelectionTolerance() { return mapViewSettings().selectiontolerance; }

void SetSelectionType(int code)
{
    mapViewSettings().selectiontype = code;
    if (owner()) owner()->selectiontype = code;
}

void SetSelectionTolerance(int pixels)
{
    mapViewSettings().selectiontolerance = pixels;
    if (owner()) owner()->selectiontolerance = pixels;
}

void SetSelectionSettingsOwner(CustomSettings* settings) { owner() = settings; }

}  // namespace kv::document
