#pragma once
// Numbers a user types into a dialog: written the user's way ("2,5" under a
// German locale) or the C way ("2.5"). Stored numbers never come through here.
#include <QString>

namespace kv::framework {

// False for text that is no finite number in either form.
bool ReadTypedNumber(const QString& text, double& out);

}  // namespace kv::framework
