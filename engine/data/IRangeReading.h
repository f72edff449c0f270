#pragma once
// Data whose features can be read in ranges of the class's order, each range
// by a cursor of its own that starts at its first position at once (no
// reading of what lies before it). With reading copies (IReadingCopy), one
// per thread, a long class is read on several threads at the same time.
#include <cstdint>

#include "engine/data/IFeature.h"
#include "engine/data/IFeatureFilter.h"
#include "platform/com/ComPtr.h"

struct IRangeReading : IUnknown {
    static constexpr IID iid = kv::com::guid("{6B4F2D1F-14E7-44F0-93D5-283274ACEF83}");
    using Base = IUnknown;

    // The positions the class's order spans (records set aside as deleted
    // count too, and are read by no range); 0 when it cannot be read in
    // ranges now (edits waiting in a session, a format without direct
    // positioning).
    virtual int64_t rangePositions() = 0;
    // The features at positions first up to end (not included; end < 0: to
    // the end of the data), in the class's order, as a search of the whole
    // class gives them. filter may name sub-fields and nothing else; null
    // when the filter asks for more or the class cannot be read in ranges.
    virtual kv::com::ComPtr<IFeatureCursor> searchRange(IFeatureFilter* filter, int64_t first, int64_t end) = 0;
};
