#pragma once
// Older documents kept a file geodatabase as a plain group named after its
// folder, holding layers of the geodatabase's classes. Opened now, such a
// group becomes the geodatabase's own group layer, bound to the folder, in
// the same place with the same children and properties, so that the program
// knows it as the geodatabase's (Add Data finds it, its Domains page shows).
#include "engine/carto/IMapLayer.h"

// Walks the group and its groups; returns how many groups it turned.
// A group whose folder is gone or cannot be opened stays as it is.
int RecogniseGeodatabaseGroups(ILayerGroup* root);
