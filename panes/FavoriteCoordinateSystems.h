#pragma once
// The favourite coordinate systems kept for all documents in
// "MyFavoriteCS.xml" (root "MyFavoriteCS", one "CS" element per favourite
// holding its well-known text). The user's own file lives in the user data
// folder; a copy beside the program serves until the user has one.
#include <QString>
#include <string>
#include <vector>

#include "engine/geometry/ISpatialReference.h"

struct FavoriteCoordinateSystem {
    std::string name;
    kv::com::ComPtr<ISpatialReference> system;
};

// The user's favourites file (written there only).
QString FavoriteSystemsPath();

// The favourites of a file, in file order. A text that is no coordinate
// system is left out and counted in *skipped; a name seen before is left out
// (the first stays). A missing or unreadable file gives none.
std::vector<FavoriteCoordinateSystem> LoadFavoriteSystems(const QString& path, int* skipped = nullptr);
// Reads the user's file, else the program's copy.
std::vector<FavoriteCoordinateSystem> LoadFavoriteSystems(int* skipped = nullptr);

// Writes the well-known texts in order. The file is complete or, on failure
// (false, the reason in *reason), the old one stays byte for byte.
bool SaveFavoriteSystems(const QString& path, const std::vector<std::string>& wkts, QString* reason = nullptr);
