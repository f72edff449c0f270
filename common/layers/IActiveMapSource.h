#pragma once
// Where the layer functions that are given no map (FindLayerParent,
// FindLayerByDataSource, AddRasterResultToMap) find the map to work on: the
// active map of the shown document's map view. The document implements it
// and installs it as it is made (document/DocumentActiveMap.cpp); a program
// without a document that calls those functions without a map must install
// its own (a test does, with the map it works on).
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/InstalledInterface.h"

class IActiveMapSource {
public:
    virtual ~IActiveMapSource() = default;
    // The active map now; none while there is no map (no view, a document closing).
    virtual kv::com::ComPtr<IMap> activeMap() = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IActiveMapSource>& activeMapSourceSlot();
IActiveMapSource& activeMapSource();
