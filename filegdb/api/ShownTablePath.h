#pragma once
// A table of a file geodatabase as messages name it: the folder, then the
// table's catalogue path ("\parcels", "\transport\roads") or bare name, its
// parts joined by '/' like every other path the user reads on this system.
#include <string>

namespace kv::filegdb {

inline std::string shownTablePath(const std::string& folder, const std::string& table)
{
    std::string rest = table;
    for (char& c : rest)
        if (c == '\\') c = '/';
    const size_t first = rest.find_first_not_of('/');
    rest.erase(0, first == std::string::npos ? rest.size() : first);
    if (rest.empty()) return folder;
    return folder.empty() || folder.back() == '/' ? folder + rest : folder + "/" + rest;
}

}  // namespace kv::filegdb
