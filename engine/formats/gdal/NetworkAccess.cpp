/*
 * Checks the places a data path reaches against one process-wide store guarded by a mutex. A place
 * is allowed when the open document's set or the holds of a live scope contain it. Checks work on
 * a merged copy, so the lock is not held while a path is classified or compared.
 */
#include "engine/formats/gdal/NetworkAccess.h"

#include <mutex>

#include "engine/formats/gdal/DataPathReach.h"
#include "engine/formats/gdal/ReferencedData.h"

namespace kv::engine {

namespace {

struct Allowed {
    std::mutex lock;
    std::set<std::string> places;    // the open document's
    // Two scopes may hold the same place; the count keeps it allowed until the last of them ends.
    std::multiset<std::string> held;  // by the live scopes
};

Allowed& allowedStore()
{
    static Allowed a;
    return a;
}

}  // namespace

std::string placeNotAllowed(const DataPathReach& reach)
{
    const std::vector<std::string> places = reach.places();
    if (places.empty()) return {};
    const std::set<std::string> allowed = allowedNetworkPlaces();
    for (const std::string& p : places)
        if (!allowed.count(p)) return p;
    return {};
}

std::set<std::string> allowedNetworkPlaces()
{
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    std::set<std::string> all = allowedStore().places;
    all.insert(allowedStore().held.begin(), allowedStore().held.end());
    return all;
}

void setAllowedNetworkPlaces(std::set<std::string> places)
{
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    allowedStore().places = std::move(places);
}

void allowNetworkPlaces(const std::set<std::string>& places)
{
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    allowedStore().places.insert(places.begin(), places.end());
}

bool mayReadDataPath(const std::string& path, std::string* why)
{
    const DataPathReach reach = dataReach(path);
    if (reach.kind == DataPathReach::Refused) {
        if (why) *why = reach.why;
        return false;
    }
    // A local path reaches no place and passes; a network path needs all its places allowed.
    if (const std::string place = placeNotAllowed(reach); !place.empty()) {
        if (why)
            *why = "\"" + path + "\" reads over the network from " + place +
                   "; it stays offline until you allow the document to reach " + place;
        return false;
    }
    return true;
}

// False for a refused path as well: it has no places, and leave would not make it readable.
bool waitsForNetworkLeave(const std::string& path) { return !placeNotAllowed(dataReach(path)).empty(); }

NetworkPlacesScope::NetworkPlacesScope(std::set<std::string> places) : places_(std::move(places))
{
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    allowedStore().held.insert(places_.begin(), places_.end());
}

NetworkPlacesScope::~NetworkPlacesScope()
{
    // Only this scope's holds go: scopes may end in any order.
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    auto& held = allowedStore().held;
    // Erasing through the iterator drops one copy; erasing by value would also take the holds of
    // other scopes.
    for (const std::string& p : places_)
        if (auto it = held.find(p); it != held.end()) held.erase(it);
}

void NetworkPlacesScope::keep()
{
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    // Replaces the former document's places; the holds stay until this scope ends.
    allowedStore().places = places_;
}

}  // namespace kv::engine
