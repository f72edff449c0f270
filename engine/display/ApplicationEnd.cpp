/*
 * Collects stop functions for the whole process and runs them from a Qt post routine, which the
 * application object's destructor calls. The list survives that object, so the next one gets the
 * same stops.
 */
#include "engine/display/ApplicationEnd.h"

#include <QCoreApplication>
#include <algorithm>
#include <mutex>
#include <vector>

namespace kv::engine {

namespace {

std::mutex endMutex;
// The application object the stops are registered with, and the stops.
QCoreApplication* endGuarded = nullptr;
std::vector<void (*)()> endStops;

void applicationGoes()
{
    std::vector<void (*)()> stops;
    {
        std::lock_guard lock(endMutex);
        // Lets a new application object at the same address be registered again.
        endGuarded = nullptr;
        // Copied so that the stops run without the lock; one may wait for a thread that needs it.
        stops = endStops;
    }
    for (void (*stop)() : stops) stop();
}

}  // namespace

void StopAsApplicationGoes(void (*stop)())
{
    std::lock_guard lock(endMutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (std::find(endStops.begin(), endStops.end(), stop) == endStops.end()) endStops.push_back(stop);
    if (app == endGuarded) return;
    endGuarded = app;
    qAddPostRoutine(applicationGoes);
}

}  // namespace kv::engine
