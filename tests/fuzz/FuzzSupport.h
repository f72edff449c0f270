#pragma once
// Helpers shared by the fuzz harnesses: readers that take a path get the input
// as a file in a private scratch folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace kv::fuzz {

// A folder of this process, removed at exit.
inline const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Writes bytes to the file `name` of the scratch folder and returns its path.
inline std::string writeScratch(std::string_view name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = scratchFolder() / std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path.string();
}

// Copies every file of a folder into the scratch folder: the small data files
// that the seeds name beside themselves.
inline void copyIntoScratch(const char* folder)
{
    for (const auto& f : std::filesystem::directory_iterator(folder))
        std::filesystem::copy_file(f.path(), scratchFolder() / f.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

// Splits the input at the first occurrence of `separator`: the part before it
// and the part after it (the whole input and nothing when it does not occur).
inline std::pair<std::string_view, std::string_view> splitAt(const uint8_t* data, size_t size,
                                                             std::string_view separator)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t at = all.find(separator);
    if (at == std::string_view::npos) return {all, {}};
    return {all.substr(0, at), all.substr(at + separator.size())};
}

}  // namespace kv::fuzz
