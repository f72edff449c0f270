#pragma once
// Interfaces of the layer model that the layer functions ask for, answered
// by the engine: the edit support and edit session of feature layers, the
// joins behind a layer, and the editable data sets of tables.
#include "engine/data/IEditOperation.h"
#include "engine/sources/IJoins.h"
#include "engine/data/IWorkspaceEdit.h"
