#pragma once
// Whether a layer's field settings hide a field.
#include <cstdint>

#include "engine/data/ITableSource.h"

// True when the settings of the field at `fieldIndex` have their hidden flag
// set; false for null settings or a field without an entry.
bool IsFieldHidden(IFieldInfos* fieldInfos, int32_t fieldIndex);
