#pragma once
// What reading a data path reaches. GDAL reads more than files: URLs, cloud
// stores and database servers (connection strings), and virtual files that
// are no files at all (standard input, memory of the running program). A
// path is local only when it names a file (or a folder, or an archive of a
// local file); a stored path that names anything else either reads over the
// network, which needs the user's leave, or is refused.
#include <string>
#include <string_view>
#include <vector>

namespace kv::engine {

struct DataPathReach {
    enum Kind { Local,
                Network,
                Refused };
    Kind kind = Local;
    // Network: the place it reads from as the user is told it, a host
    // ("example.org", "10.0.0.5:8080"), a cloud store ("s3://bucket") or a
    // database server.
    std::string place;
    // Refused: why, in words, naming the path.
    std::string why;
    // Network, for a local file that describes data on several places
    // (dataReach): the places besides `place`.
    std::vector<std::string> morePlaces;

    // Every place a network reach touches (place, then morePlaces); none otherwise.
    std::vector<std::string> places() const;
};

// Classifies path by its text alone; nothing is opened or looked up.
DataPathReach dataPathReach(const std::string& path);

// Where the scheme of the URL whose "://" stands at `at` in text starts
// ("https" of "https://"); `at` itself when no scheme letters precede it.
size_t urlSchemeStart(std::string_view text, size_t at);

}  // namespace kv::engine
