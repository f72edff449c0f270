#pragma once
// What the user answered when a document wanted to read data over the
// network. An allowance is kept in the user's own settings, keyed by the
// document's full path and the places allowed: never in the document, since
// a document that someone else saved must not bring its own leave along. A
// document moved elsewhere, or one that names a new place, is asked about
// again. "Keep offline" is kept for the program run only, so the question
// comes back when the document is opened in a later run.
#include <QString>
#include <set>
#include <string>

// The places the user allowed the document at documentPath to reach.
std::set<std::string> RememberedNetworkPlaces(const QString& documentPath);
// Adds places to those allowed for the document.
void RememberNetworkPlaces(const QString& documentPath, const std::set<std::string>& places);

// The places of the document that the user kept offline in this run.
std::set<std::string> NetworkPlacesKeptOffline(const QString& documentPath);
void KeepNetworkPlacesOffline(const QString& documentPath, const std::set<std::string>& places);
