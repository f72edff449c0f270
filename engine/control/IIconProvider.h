#pragma once
// Offered by commands that supply their own pictures (extension commands).
#include <QImage>
#include <cstdint>

#include "platform/com/Unknown.h"

struct IIconProvider : IUnknown {
    static constexpr IID iid = kv::com::guid("{7FB3F62E-92E3-4B54-9788-0A1A70CA8EE3}");
    using Base = IUnknown;

    // The icon for a size in pixels; a null image when there is none of that size.
    virtual QImage GetIcon(int32_t size) = 0;
};
