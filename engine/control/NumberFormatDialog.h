#pragma once
// The number format dialog object (class NumberFormatDialog) behind
// INumberFormatDialog.
#include "engine/control/INumberFormatDialog.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class NumberFormatDialog : public kv::com::ComObject<INumberFormatDialog> {
public:
    bool run(QWidget* parent, const std::string& caption, IUnknown* formatter) override;
    kv::com::ComPtr<IFormatter> formatter() override { return result_; }

private:
    kv::com::ComPtr<IFormatter> result_;
};

}  // namespace kv::engine
