/*
 * Each reader trims the text, converts it into a local variable and assigns the caller's value
 * only after its checks have passed. A failed check shows a warning over the edit's window and
 * gives false.
 */
#include "tables/DialogNumbers.h"

#include <QLineEdit>

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/TypedNumber.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace kv::tables {

namespace {
bool refuse(QLineEdit* edit, const QString& text)
{
    kv::framework::UiSeam::messageBox(text, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, edit->window());
    return false;
}
}  // namespace

bool ReadIntegerEdit(QLineEdit* edit, int& value, int minimum, int maximum)
{
    bool ok = false;
    const long long typed = edit->text().trimmed().toLongLong(&ok);
    if (!ok) return refuse(edit, LoadLocalizedString(kv::ids::AFX_IDP_PARSE_INT));
    // Compared as a 64-bit number, before the narrowing to int: 3000000000 is reported as out of
    // range instead of wrapping to another value.
    if (typed < minimum || typed > maximum)
        return refuse(edit, LoadLocalizedString(kv::ids::AFX_IDP_PARSE_INT_RANGE).arg(minimum).arg(maximum));
    value = int(typed);
    return true;
}

bool ReadNumberEdit(QLineEdit* edit, double& value)
{
    double typed = 0;
    if (!kv::framework::ReadTypedNumber(edit->text().trimmed(), typed))
        return refuse(edit, LoadLocalizedString(kv::ids::AFX_IDP_PARSE_REAL));
    value = typed;
    return true;
}

}  // namespace kv::tables
