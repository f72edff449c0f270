#pragma once
// The number format dialog: edits the decimal places, thousands separators
// and alignment of a field's number format on a copy, with a preview.
#include <string>

#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

class QWidget;

namespace kv::engine {
inline constexpr CLSID CLSID_NumberFormatDialog = kv::com::guid("{86F09A9E-F8B6-467C-9B3A-3364DE4D60A2}");
}

struct INumberFormatDialog : IUnknown {
    static constexpr IID iid = kv::com::guid("{4B7D4EE7-5125-49F5-BC4F-024E3DA63CFC}");
    using Base = IUnknown;
    // Shows the dialog over parent (modal, through the UiSeam) with caption,
    // on a copy of formatter (a new number format when it is none or of
    // another kind). True when the user confirmed; formatter() then gives the
    // edited copy. The formatter given is never changed.
    virtual bool run(QWidget* parent, const std::string& caption, IUnknown* formatter) = 0;
    // The format the last confirmed run gave; none before.
    virtual kv::com::ComPtr<IFormatter> formatter() = 0;
};
