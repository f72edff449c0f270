#pragma once
// The two selection settings of the profile section "Custom" that Selection
// Options edits and the map view's selection tool reads: how a rectangle
// selects ("selectiontype": 6 partly or wholly inside, 3 wholly inside, 7 the
// rectangle inside the feature) and the tolerance of a click in pixels
// ("selectiontolerance", 0 to 100). Read and written only here.
struct CustomSettings;

namespace kv::document {

inline constexpr int kSelectionTypeDefault = 6;
inline constexpr int kSelectionToleranceDefault = 3;

int SelectionType();
int SelectionTolerance();
// Take effect at once for the view and are saved with the program's settings.
void SetSelectionType(int code);
void SetSelectionTolerance(int pixels);

// The settings object the program saves at exit (the application's); the
// setters write it as well as the view's copy. None in programs without one.
void SetSelectionSettingsOwner(CustomSettings* owner);

}  // namespace kv::document
