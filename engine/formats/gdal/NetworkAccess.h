#pragma once
// Which data may be read at all, and which network places may be reached.
// A stored path that reads over the network (a URL, a cloud store, a
// database server) opens only once the user has allowed its place for the
// open document: a document, a layer file or a template never reaches out
// on its own. Paths that are no files (standard input, memory of the running
// program) are never read. Every open of data asks here first.
#include <set>
#include <string>

namespace kv::engine {

// The places (DataPathReach::place) the user allowed for the open document;
// held for the whole program, read by every thread that opens data.
std::set<std::string> allowedNetworkPlaces();
void setAllowedNetworkPlaces(std::set<std::string> places);
void allowNetworkPlaces(const std::set<std::string>& places);

struct DataPathReach;
// The first place that reach reads from and that is not allowed; "" when
// it reads from none.
std::string placeNotAllowed(const DataPathReach& reach);

// False, with the reason in words naming path in *why, for a refused path
// and for a network path whose place is not allowed.
bool mayReadDataPath(const std::string& path, std::string* why = nullptr);

// True when path reads over the network from a place not allowed (yet).
bool waitsForNetworkLeave(const std::string& path);

// Adds places to the allowed ones while alive (a document being read,
// printed or exported beside the open one); at its end exactly what it
// added goes, in whatever order scopes end.
class NetworkPlacesScope {
public:
    explicit NetworkPlacesScope(std::set<std::string> places);
    ~NetworkPlacesScope();
    NetworkPlacesScope(const NetworkPlacesScope&) = delete;
    NetworkPlacesScope& operator=(const NetworkPlacesScope&) = delete;
    // The document was taken over: its places become the open document's.
    void keep();

private:
    std::set<std::string> places_;
};

}  // namespace kv::engine
