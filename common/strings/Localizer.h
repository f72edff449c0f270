#pragma once
// The application's translation object: set when a language package is loaded,
// cleared when none is. Every localized text and menu asks it first.
#include "engine/localize/Localizer.h"
#include "platform/com/ComPtr.h"

// The translation object with a reference for the caller, or empty.
kv::com::ComPtr<ILocalizer> GetLocalizer();
// Installs (or with empty, removes) the translation object.
void SetLocalizer(kv::com::ComPtr<ILocalizer> localizer);
