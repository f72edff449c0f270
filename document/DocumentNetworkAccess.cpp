#include "document/DocumentNetworkAccess.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlNodes.h"
#include "document/BrokenLayers.h"
#include "document/CDlgNetworkConsent.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/ITableContents.h"
#include "document/NetworkConsentStore.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMapLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/gdal/DataPathReach.h"
#include "engine/formats/gdal/ReferencedData.h"
#include "engine/sources/TableSource.h"
#include "engine/formats/WholeFileCopy.h"
#include "engine/persist/ClassText.h"
#include "engine/persist/StoredPaths.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/InterfaceThreadWait.h"

using kv::com::ComPtr;

namespace {

bool& unattended()
{
    static bool value = false;
    return value;
}

bool isRasterLayer(XmlNode element)
{
    const std::string text = GetXmlAttributeText(element, "clsid");
    if (text == kv::persist::classIdToText(kv::engine::CLSID_RasterLayer)) return true;
    const auto id = kv::com::parseGuid(text);
    return id && *id == kv::engine::CLSID_RasterLayer;
}

QString placeList(const std::set<std::string>& places)
{
    QStringList names;
    for (const std::string& p : places) names << QString::fromStdString(p);
    return names.join(QStringLiteral(", "));
}

}  // namespace

namespace {

// Each "DataSource" element of doc in document order, without recursion: the
// reader bounds the depth of what it reads later, this walk must not fail on it first.
template <class Visit>
void forEachDataSource(XmlNode doc, Visit&& visit)
{
    std::vector<XmlNode> todo{doc};
    while (!todo.empty()) {
        const XmlNode e = todo.back();
        todo.pop_back();
        for (XmlNode c = e.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element) todo.push_back(c);
        if (std::string_view(e.name()) == "DataSource") visit(e);
    }
}

}  // namespace

std::vector<NetworkSource> NetworkSourcesOf(XmlNode doc)
{
    std::vector<NetworkSource> out;
    forEachDataSource(doc, [&](XmlNode e) {
        // A local file may describe data on the network: judged by what it names.
        const std::string path = kv::persist::StoredDataPath().read(e);
        const kv::engine::DataPathReach reach = kv::engine::dataReach(path);
        if (reach.kind != kv::engine::DataPathReach::Network) return;
        out.push_back({path, GetXmlAttributeText(e, "layer"), isRasterLayer(e.parent()), reach.places()});
    });
    return out;
}

std::vector<NetworkSource> LargeWholeReadSourcesOf(XmlNode doc)
{
    std::vector<NetworkSource> out;
    forEachDataSource(doc, [&](XmlNode e) {
        if (isRasterLayer(e.parent())) return;
        const std::string path = kv::persist::StoredDataPath().read(e);
        if (kv::engine::dataReach(path).kind == kv::engine::DataPathReach::Network) return;
        if (!kv::engine::WholeFileCopy::wanted(path)) return;
        const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        out.push_back({path, GetXmlAttributeText(e, "layer"), false, {name}});
    });
    return out;
}

void SetNetworkQuestionsUnattended(bool value) { unattended() = value; }

DocumentNetworkAccess::DocumentNetworkAccess(QWidget* parent) : parent_(parent) {}

DocumentNetworkAccess::~DocumentNetworkAccess() = default;

void DocumentNetworkAccess::prepare(const QString& documentPath, XmlNode doc)
{
    std::vector<NetworkSource> sources, large;
    {
        // Relative paths name files beside the document.
        const kv::persist::StoredPathScope paths(documentPath.toStdString());
        sources = NetworkSourcesOf(doc);
        large = LargeWholeReadSourcesOf(doc);
    }
    std::set<std::string> named;
    for (const NetworkSource& s : sources) named.insert(s.places.begin(), s.places.end());
    const std::set<std::string> remembered = RememberedNetworkPlaces(documentPath);
    std::set<std::string> allowed, unknown;
    for (const std::string& p : named) (remembered.count(p) ? allowed : unknown).insert(p);
    const std::set<std::string> offlineBefore = NetworkPlacesKeptOffline(documentPath);
    std::set<std::string> asked;
    for (const std::string& p : unknown)
        if (!offlineBefore.count(p)) asked.insert(p);
    const QString name = QFileInfo(documentPath).fileName();
    if (!asked.empty() && unattended()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("\"%1\": the data it reads over the network from %2 stays offline: "
                                               "the document was not allowed to reach them. Open it in the "
                                               "program and choose Allow to read it.")
                                    .arg(documentPath, placeList(asked))));
    } else if (!asked.empty()) {
        int count = 0;
        for (const NetworkSource& s : sources)
            count += std::any_of(s.places.begin(), s.places.end(), [&](const std::string& p) { return asked.count(p) > 0; });
        CDlgNetworkConsent question(name, asked, count, parent_);
        if (kv::framework::UiSeam::runModal(question) == kv::framework::IDOK) {
            RememberNetworkPlaces(documentPath, asked);
            allowed.insert(asked.begin(), asked.end());
        } else {
            KeepNetworkPlacesOffline(documentPath, asked);
        }
    }
    places_.emplace(allowed);
    std::vector<kv::engine::DataToOpen> reachable;
    for (const NetworkSource& s : sources)
        if (std::all_of(s.places.begin(), s.places.end(), [&](const std::string& p) { return allowed.count(p) > 0; }))
            reachable.push_back({s.path, s.layer, s.raster});
    // Large files GDAL reads whole are read (and indexed) on the worker too.
    std::set<std::string> waitedFor = allowed;
    for (const NetworkSource& s : large) {
        reachable.push_back({s.path, s.layer, false});
        waitedFor.insert(s.places.begin(), s.places.end());
    }
    // With nothing to open ahead the scope still holds: no network data is
    // read while the document is.
    if (reachable.empty()) {
        ahead_.emplace(std::make_shared<kv::engine::OpenedAhead>());
        return;
    }
    auto ahead = kv::engine::OpenedAhead::start(std::move(reachable));
    WaitForNetworkData(ahead, waitedFor, parent_);
    ahead_.emplace(ahead);
}

void DocumentNetworkAccess::keep()
{
    if (places_) places_->keep();
}

bool WaitForNetworkData(const std::shared_ptr<kv::engine::OpenedAhead>& ahead, const std::set<std::string>& places,
                        QWidget* parent)
{
    std::unique_ptr<QProgressDialog> progress;
    if (!unattended() && !kv::framework::UiSeam::headless()) {
        progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Reading data from %1...").arg(placeList(places)), QStringLiteral("Cancel"), 0, 0, parent);
        progress->setWindowTitle(QStringLiteral("Data on the Network"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Shown unless the data came within a moment.
        QTimer::singleShot(300, progress.get(), [p = progress.get()] { p->show(); });
    }
    // The data is read on its worker; the document's opening waits here for
    // it (the opening goes on with what was read, in this call), serving the
    // events so that the windows paint and the progress window's Cancel is
    // heard. The progress window is application modal: nothing else is
    // started meanwhile.
    const kv::framework::InterfaceThreadWait waiting(QStringLiteral("reading data from %1").arg(placeList(places)));
    while (!ahead->finished()) {
        // Until the progress window shows, the user's input waits: a click
        // must not reach a window that is in the middle of opening.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(progress && progress->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (progress && progress->wasCanceled()) {
            ahead->cancel();
            return false;
        }
    }
    return true;
}

namespace {

// Every layer of the view's maps whose data waits for leave to reach its place.
LayerArray offlineLayers(const CKestrava3View& view)
{
    LayerArray out;
    for (const auto& layer : BrokenLayersOf(view))
        if (kv::engine::waitsForNetworkLeave(layer.query<ILayerStatus>()->dataSource())) out.push_back(layer);
    return out;
}

// Every stand-alone table of the table contents whose data waits for leave to reach its place.
std::vector<ComPtr<ITableSource>> offlineTables()
{
    std::vector<ComPtr<ITableSource>> out;
    for (const auto& listed : tableContents().listedTableSources()) {
        auto source = kv::com::query<ITableSource>(listed.get());
        const auto* stored = dynamic_cast<const kv::engine::TableSource*>(source.get());
        if (stored && !source->dataset() && kv::engine::waitsForNetworkLeave(stored->dataPath())) out.push_back(source);
    }
    return out;
}

std::string tableDataPath(const ComPtr<ITableSource>& table)
{
    return dynamic_cast<const kv::engine::TableSource*>(table.get())->dataPath();
}

// Every place that reading path reaches.
void insertPlaces(std::set<std::string>& places, const std::string& path)
{
    const std::vector<std::string> reached = kv::engine::dataReach(path).places();
    places.insert(reached.begin(), reached.end());
}

}  // namespace

std::set<std::string> OfflineNetworkPlaces(const CKestrava3View& view)
{
    std::set<std::string> places;
    for (const auto& layer : offlineLayers(view))
        insertPlaces(places, layer.query<ILayerStatus>()->dataSource());
    for (const auto& table : offlineTables()) insertPlaces(places, tableDataPath(table));
    return places;
}

bool AllowOfflineNetworkData(CKestrava3View& view, QWidget* parent)
{
    const LayerArray layers = offlineLayers(view);
    const std::vector<ComPtr<ITableSource>> tables = offlineTables();
    if (layers.empty() && tables.empty()) return false;
    const QString documentPath = view.document() ? view.document()->GetPathName() : QString();
    std::set<std::string> places;
    for (const auto& layer : layers)
        insertPlaces(places, layer.query<ILayerStatus>()->dataSource());
    for (const auto& table : tables) insertPlaces(places, tableDataPath(table));
    CDlgNetworkConsent question(documentPath.isEmpty() ? QStringLiteral("The document") : QFileInfo(documentPath).fileName(),
                                places, int(layers.size() + tables.size()), parent);
    if (kv::framework::UiSeam::runModal(question) != kv::framework::IDOK) return false;
    RememberNetworkPlaces(documentPath, places);
    kv::engine::allowNetworkPlaces(places);
    // Each layer reads itself again from its own stored form, so that it
    // keeps its drawing, and takes its data from what was opened ahead.
    const kv::persist::StoredPathScope paths(documentPath.toStdString());
    pugi::xml_document scratch;
    std::vector<pugi::xml_node> stored;
    std::vector<kv::engine::DataToOpen> data;
    for (const auto& layer : layers) {
        pugi::xml_node e = scratch.append_child("Layer");
        QueryPersistXml(layer.get())->Save(e);
        stored.push_back(e);
        const pugi::xml_node ds = e.child("DataSource");
        // The path the layer opens when it reads itself again: a stored
        // relative one lies beside the document.
        data.push_back({kv::persist::StoredDataPath().read(ds), ds.attribute("layer").as_string(),
                        layer.query<IRasterLayer>() != nullptr});
    }
    // The stand-alone tables the same way: each keeps its name and relates.
    for (const auto& table : tables) {
        pugi::xml_node e = scratch.append_child("TableSource");
        QueryPersistXml(table.get())->Save(e);
        stored.push_back(e);
        data.push_back({tableDataPath(table), e.child("DataSource").attribute("layer").as_string(), false});
    }
    auto ahead = kv::engine::OpenedAhead::start(std::move(data));
    WaitForNetworkData(ahead, places, parent);
    const kv::engine::OpenedAheadScope taking(ahead);
    for (size_t i = 0; i < stored.size(); ++i) {
        IUnknown* reader = i < layers.size() ? static_cast<IUnknown*>(layers[i].get())
                                             : static_cast<IUnknown*>(tables[i - layers.size()].get());
        try {
            QueryPersistXml(reader)->Load(stored[i]);
        } catch (const kv::com::ComError&) {
            // The layer or table stays without its data and says why.
        }
    }
    view.RefreshActiveView();
    return true;
}
