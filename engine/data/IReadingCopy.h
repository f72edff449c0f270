#pragma once
// Data that can be read on another thread through a copy: the copy has its
// own handle on the same files, shares nothing with this object and serves
// one thread at a time (background drawing).
#include "platform/com/ComPtr.h"

struct IReadingCopy : IUnknown {
    static constexpr IID iid = kv::com::guid("{7E3A9C51-2B64-4F0D-8A17-C5D92E6B4F38}");
    using Base = IUnknown;

    // An object of the same kind over the same data; none when there is no
    // way to read it apart (data not on disk). Copies are kept and handed out
    // again once their user has let go.
    virtual kv::com::ComPtr<IUnknown> readingCopy() = 0;
};
