#pragma once
// A document's data on the network, from the moment its file is read. Before
// any of its data is opened, the reader finds the data sources that read
// over the network and the places they name; places the user allowed for
// this document before are reached, the others only once the user allows
// them (a question naming them), and with nobody to ask they stay offline.
// Data kept offline leaves its layers broken, saying why. What may be read
// is opened ahead on a worker while the window stays live (Cancel stops the
// wait), and the reading takes it from there.
#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "engine/formats/OpenedAhead.h"

class CKestrava3View;
class QWidget;

struct NetworkSource {
    std::string path;  // as stored
    std::string layer;
    bool raster = false;
    // What it reads from (DataPathReach::places): a local file may describe data on several places.
    std::vector<std::string> places;
};

// The data sources stored in "Doc" (layers, stand-alone tables, joins) that
// read over the network, in document order.
std::vector<NetworkSource> NetworkSourcesOf(XmlNode doc);

// The local data sources stored in "Doc" that GDAL reads whole and that are
// large enough to be read into an indexed copy (their place: the file name).
std::vector<NetworkSource> LargeWholeReadSourcesOf(XmlNode doc);

// With nobody to ask (printing or exporting from the command line), places
// not allowed before stay offline, and each document says so on standard
// error.
void SetNetworkQuestionsUnattended(bool unattended);

class DocumentNetworkAccess {
public:
    // The question and the wait show over parent.
    explicit DocumentNetworkAccess(QWidget* parent = nullptr);
    // Until keep(), the places allowed before come back.
    ~DocumentNetworkAccess();
    DocumentNetworkAccess(const DocumentNetworkAccess&) = delete;
    DocumentNetworkAccess& operator=(const DocumentNetworkAccess&) = delete;

    // Called with the stored "Doc" of the document at documentPath before
    // any of its data is opened.
    void prepare(const QString& documentPath, XmlNode doc);
    // The document was taken over: its places stay allowed while it is open.
    void keep();

private:
    QWidget* parent_;
    std::optional<kv::engine::NetworkPlacesScope> places_;
    std::optional<kv::engine::OpenedAheadScope> ahead_;
};

// Waits for data opened ahead while the window stays live: a progress
// window over parent (none without a screen or a user) whose Cancel ends
// the wait. False when the wait was cancelled.
bool WaitForNetworkData(const std::shared_ptr<kv::engine::OpenedAhead>& ahead, const std::set<std::string>& places,
                        QWidget* parent);

// The network places whose data layers of the view's maps keep offline.
std::set<std::string> OfflineNetworkPlaces(const CKestrava3View& view);
// Asks again about those places; on Allow the document may reach them
// (remembered for its file) and those layers read their data, opened ahead
// as on opening. True when the user allowed them.
bool AllowOfflineNetworkData(CKestrava3View& view, QWidget* parent);
