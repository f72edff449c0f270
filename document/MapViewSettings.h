#pragma once
// The program-wide values the map view works with, kept apart from the view
// so that the code reading a setting does not depend on the view's class.
#include <QString>

#include "document/CustomSettings.h"

// Where the view asks the application for the program-wide values it works
// with: the profile's "Custom" settings (the application copies its own in)
// and the start-up values beside them (tests set them directly).
struct MapViewSettings : CustomSettings {
    int currentToolId = 0;
    bool addThousandsSeparators = true;
    // Folder of "scalelist.txt" (empty: beside the program).
    QString programFolder;
    // The Measure window's Snap to Features: the measure tools snap their clicks.
    bool measureSnapping = false;
};
MapViewSettings& mapViewSettings();
