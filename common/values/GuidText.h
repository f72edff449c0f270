#pragma once
// GUIDs as texts: the registry form with braces, and the bare 8-4-4-4-12 form.
#include <QString>

#include "platform/com/Guid.h"

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GuidToString(const GUID& guid);
// The same digits without braces, each part zero-padded to its width.
QString FormatGuid(const GUID& guid);
