#pragma once
// Events of an edited object (a layer answering IEditOperation): dispid 1
// once for every operation that changed it (a change made outside an
// operation is an operation of its own), with the object as the argument.
// The map frame showing a layer records each in its undo record.
#include "platform/com/Dispatch.h"

struct _IFeatureEditTaskEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{D7B9C5C0-B321-4D37-9FA8-CC7D1B33D60A}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdLayerEdited = 1;
