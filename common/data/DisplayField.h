#pragma once
// The field that stands for a layer's features in labels and map tips.
#include <string>

#include "platform/com/Unknown.h"

// Its display field when it names one; else the last field whose name holds
// "NAME" (upper case), else the last whose name holds it in any case, else
// the last text field, else the first field; "" without fields.
std::string DefaultLabelField(IUnknown* layer);
