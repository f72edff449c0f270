/*
 * Lets the user edit a copy of a number format in a modal window and keeps that copy as the result
 * on OK; the caller's format is only read, so Cancel leaves it and any earlier result alone.
 */
#include "engine/control/NumberFormatDialog.h"

#include "engine/control/NumberFormatEditor.h"
#include "engine/data/NumberFormat.h"
#include "platform/framework/UiSeam.h"

namespace kv::engine {

bool NumberFormatDialog::run(QWidget* parent, const std::string& caption, IUnknown* formatter)
{
    // The editor works on a fresh format with the given one's settings.
    auto working = kv::com::make<NumberFormat>();
    // A formatter without INumberFormat leaves the new format's defaults.
    if (auto given = kv::com::query<INumberFormat>(formatter)) {
        working->setDecimals(given->decimals());
        working->setThousandsSeparators(given->thousandsSeparators());
        working->setAlignment(given->alignment());
        working->setWidth(given->width());
    }
    NumberFormatEditor editor(working.get(), QString::fromStdString(caption), parent);
    if (kv::framework::UiSeam::runModal(editor) != kv::framework::IDOK) return false;
    result_ = working.query<IFormatter>();
    return true;
}

}  // namespace kv::engine
