/*
 * Builds candidate names in a loop and lets the file system decide which one is free. A candidate
 * is first compared with the layer names in memory, then claimed by creating its file, so the
 * check and the claim are one step. The caller gets either a path or an error text.
 */
#include "engine/raster/AnalysisOutputName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/AsciiChars.h"

namespace kv::raster {
namespace {

bool namesLayer(const std::string& candidate, const std::vector<std::string>& layerNames)
{
    for (const std::string& name : layerNames)
        if (kv::com::asciiEqualsNoCase(name, candidate)) return true;
    return false;
}

// Gives up after this many numbered candidates rather than loop for ever on a
// folder that refuses every name.
constexpr int kMaxCandidates = 100000;

}  // namespace

std::string AnalysisFileNamePart(std::string name)
{
    // The result must stay one path component, and a zero byte would cut the name short at
    // c_str(): "a/b" becomes "a_b".
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

ReservedOutput ReserveAnalysisOutput(const std::string& folder, const std::string& prefix,
                                     const std::string& layerName, const std::vector<std::string>& layerNames)
{
    const std::string stem = AnalysisFileNamePart(layerName);
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int i = 0; i <= kMaxCandidates; ++i) {
        // For prefix "Clip" and layer "dem" the candidates run "Clip_dem", "Clip1_dem",
        // "Clip2_dem".
        const std::string candidate =
            i == 0 ? prefix + "_" + stem : prefix + std::to_string(i) + "_" + stem;
        if (namesLayer(candidate, layerNames)) continue;
        const std::string path = dir + candidate + kAnalysisOutputExtension;
        // O_EXCL with O_CREAT fails on an existing name, a symbolic link included.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return {path, {}};
        }
        // Only a taken name is worth another number; a missing folder or a refused permission
        // would fail for each candidate alike.
        if (errno != EEXIST)
            return {{}, "Cannot create the file \"" + path + "\": " + std::strerror(errno) + "."};
    }
    return {{}, "No free name for \"" + prefix + "_" + stem + "\" is left in the folder \"" + folder + "\"."};
}

}  // namespace kv::raster
