/*
 * Gives six dispatch interfaces their own IDs and names IDispatch as the base of each; they
 * declare no methods, so a caller holding one reaches its members through IDispatch calls.
 */
#pragma once
// The late-bound interfaces of the status bar, legend, layout, default
// graphics style, label placer and system command objects.
#include "platform/com/DispatchTable.h"

struct IStatusBar : IDispatch {
    // Clients identify the interface by this value, so it has to stay as it is, and no two
    // interfaces may share one.
    static constexpr IID iid = kv::com::guid("{5670C212-69D9-48AE-8A57-7A39E72E759C}");
    using Base = IDispatch;
};
struct ILegend : IDispatch {
    static constexpr IID iid = kv::com::guid("{5DDA7542-47E5-44F0-8591-4C97B822504E}");
    using Base = IDispatch;
};
struct ILayout : IDispatch {
    static constexpr IID iid = kv::com::guid("{502872ED-A987-4D7B-8AD4-3419D7632B29}");
    using Base = IDispatch;
};
struct IDefaultGraphicsStyle : IDispatch {
    static constexpr IID iid = kv::com::guid("{8B47DCAF-619C-4EC8-B0CB-8980F9BD4021}");
    using Base = IDispatch;
};
struct IKvDLabelPlacer : IDispatch {
    static constexpr IID iid = kv::com::guid("{A908130F-0765-42E0-A75E-B5493A845498}");
    using Base = IDispatch;
};
struct IKvSysCommand : IDispatch {
    static constexpr IID iid = kv::com::guid("{7599ABB6-F2E0-4B03-B4C7-A4D18C99CE6E}");
    using Base = IDispatch;
};
