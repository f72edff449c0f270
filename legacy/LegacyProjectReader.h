#pragma once
// Reads an old project (".kvp") whole into records, or says why it cannot.
// The file is searched for its version record and the old main frame's About
// caption; reading starts at each of them, drops the rest of the old main
// frame and reads the root group layer with every layer below it. Nothing is
// converted here, so a refused project changes nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "legacy/LegacyLayers.h"
#include "legacy/LegacyLayoutView.h"

namespace kv::legacy {

// The old format numbers this reader accepts.
inline constexpr int32_t kLegacyFirstFormat = 3000;
inline constexpr int32_t kLegacyLastFormat = 3008;
// Larger files are no project of the old program.
inline constexpr qint64 kLegacyMaxFileSize = qint64{256} * 1024 * 1024;

struct LegacyProject {
    int32_t format = 0;
    std::string codePage;  // of the 8-bit text (iconv name)
    LegacyLayerNode root;
    // The extent the old map view showed; none when its record could not be
    // read (the map then shows all of its layers).
    std::optional<LegacyRectangle> mapExtent;
    // The graphics drawn on the map (in map units).
    std::vector<LegacyDrawObject> mapDrawings;
    // The old page layout: its drawings (those read before a break, when its
    // record broke off) and, when it was read whole, its sheet.
    LegacyLayoutView layout;
    // Records read but left out of the conversion, one line each.
    QStringList leftOut;
};

struct LegacyReadResult {
    std::optional<LegacyProject> project;
    // Why the project was refused, in words (without the file's name).
    QString error;
};

// `path` is the project's own path: relative layer paths are resolved against
// its folder.
LegacyReadResult readLegacyProject(const QByteArray& bytes, const QString& path);
LegacyReadResult readLegacyProjectFile(const QString& path);

}  // namespace kv::legacy
