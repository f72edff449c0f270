/*
 * Decides whether a data path may be read, from the path's reach and one shared set of allowed
 * network places. A mutex guards the set, and the checks look in a copy of it, so the lock is held
 * only while copying. NetworkPlacesScope replaces the set for a while and then puts the former one
 * back.
 */
#include "engine/data/NetworkAccess.h"

#include <mutex>

#include "engine/data/DataPathReach.h"

namespace kv::engine {

namespace {

struct Allowed {
    std::mutex lock;
    std::set<std::string> places;
};

Allowed& allowedStore()
{
    static Allowed a;
    return a;
}

}  // namespace

std::set<std::string> allowedNetworkPlaces()
{
    std::lock_guard<std::mutex> hold(allowedStore().lock);
    return allowedStore().places;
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
    const DataPathReach reach = dataPathReach(path);
    if (reach.kind == DataPathReach::Refused) {
        if (why) *why = reach.why;
        return false;
    }
    if (reach.kind == DataPathReach::Network && allowedNetworkPlaces().count(reach.place) == 0) {
        if (why)
            *why = "\"" + path + "\" reads over the network from " + reach.place +
                   "; it stays offline until you allow the document to reach " + reach.place;
        return false;
    }
    return true;
}

// Unlike a negated mayReadDataPath, this is false for a refused path, which no allowed place would
// open.
bool waitsForNetworkLeave(const std::string& path)
{
    const DataPathReach reach = dataPathReach(path);
    return reach.kind == DataPathReach::Network && allowedNetworkPlaces().count(reach.place) == 0;
}

NetworkPlacesScope::NetworkPlacesScope(std::set<std::string> places) : previous_(allowedNetworkPlaces())
{
    setAllowedNetworkPlaces(std::move(places));
}

NetworkPlacesScope::~NetworkPlacesScope()
{
    // The whole former set comes back, so places allowed while the scope lived go too, unless the
    // scope was kept.
    if (!kept_) setAllowedNetworkPlaces(std::move(previous_));
}

}  // namespace kv::engine
