#pragma once
// Removal of the saved state of bars under the workspace section of the profile.
#include <string>

// The id under which the menu bar's state is kept, beside the toolbars' resource ids.
inline constexpr int kMenuBarStateId = 593980;

// Deletes "<prefix>BCGToolBar-<id>", "<prefix>BCGPControlBar-<id>" and "<prefix>BCGPBaseControlBar-<id>".
void DeleteBarRegistryKeys(const std::string& prefix, int barId);
// The toolbar parameters and the three keys of each user toolbar 59432..59441.
void DeleteToolbarRegistryKeys();
// The workspace section of the profile with a trailing separator.
std::string WorkspaceSectionPrefix();
