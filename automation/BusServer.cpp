/*
 * Puts the program's automation objects on a D-Bus connection and keeps track of which client was
 * handed which object. start() takes the bus names, registers the standing objects and hooks up
 * events and document closing. After that exportObject gives results numbered paths,
 * argumentObject turns paths back into objects and publish sends events as signals. They share
 * held_, the table of handed-out paths with their owners: filled on export, marked by
 * documentClosed, thinned out by clientLeft. A client must pass through noteClient first, because
 * clientLeft ignores names it does not know.
 */
#include "automation/BusServer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

#include <cmath>

#include "automation/ClientPaths.h"
#include "automation/ObjectFaces.h"
#include "document/CKestrava3View.h"
#include "document/EventSink.h"
#include "engine/data/NotesForUser.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "platform/com/EchoedValue.h"
#include "platform/framework/UiSeam.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::Variant;

namespace {
// Counts for one callback, not for all of them together: the call blocks, so this is how long a
// silent client can hold up the sink.
constexpr int kExitCallbackTimeoutMs = 5000;

// A client's BeforeExit callback as a sink of the application's events:
// called on the bus synchronously, it hands Cancel in and takes back what
// the client answered; a client that fails or does not answer in time
// leaves Cancel as it was.
ComPtr<EventSink<_IDualApplicationEvents>> busExitSink(QDBusConnection connection, QString service, QString path)
{
    return kv::com::make<EventSink<_IDualApplicationEvents>>([=](DISPID id, DISPPARAMS* params) mutable {
        // Cancel must come by reference, because the answer is written back through it into the
        // variable of the code that fired the event; a plain value would lose it.
        if (id != 1 || !params || params->cArgs != 1 || !params->rgvarg[0].isByRef()) return;
        const Variant& cancel = params->rgvarg[0];
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("ApplicationEvents"),
            QStringLiteral("BeforeExit"));
        call << QVariant(cancel.dereferenced().toBool());
        const QDBusMessage reply = connection.call(call, QDBus::Block, kExitCallbackTimeoutMs);
        // A timeout arrives as an error message and not as a reply, so it ends here too, as does a
        // reply without arguments.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            cancel.setRefValue(Variant(reply.arguments().at(0).toBool()));
    });
}

// These paths must be the ones start() registers, since publish looks up the signal's interface
// name by them.
QString sourcePath(EventSource source)
{
    switch (source) {
    case EventSource::Application: return QStringLiteral("/Application");
    case EventSource::Document: return QStringLiteral("/Document");
    case EventSource::MapView: return QStringLiteral("/MapView");
    }
    return {};
}

// The pointers aim into the list of allEvents(), which has to stay in place while the bus objects
// use them.
std::vector<const EventInfo*> eventsOf(EventSource source)
{
    std::vector<const EventInfo*> out;
    for (const EventInfo& e : allEvents())
        if (e.source == source) out.push_back(&e);
    return out;
}
}  // namespace

BusServer::BusServer(AutomationObjects& objects, QDBusConnection connection, QObject* parent)
    : QObject(parent), objects_(objects), connection_(std::move(connection))
{
    // Runs once, for the wait until a first client comes: noteClient stops it, and nothing but
    // endWhenUnused starts it.
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (clients_.empty()) Q_EMIT lastClientGone();
    });
}

BusServer::~BusServer()
{
    // The responders hold this server's pointer, so they must not outlast it. Those of a
    // PromptScope are not touched here; the scope puts the earlier ones back itself.
    if (answersPrompts_) {
        kv::framework::UiSeam::setMessageResponder(nullptr);
        kv::framework::UiSeam::setDialogResponder(nullptr);
        kv::framework::UiSeam::setFileResponder(nullptr);
    }
    // objects_ belongs to someone else and may go on firing events; both functions captured this
    // and have to go before the server does.
    objects_.published = nullptr;
    objects_.documentClosing = nullptr;
    for (const auto& [client, cookie] : exitSinks_) objects_.application()->events().Unadvise(cookie);
    // The connection knows the bus objects by bare pointer, so they are unregistered before paths_
    // destroys them.
    for (const auto& entry : paths_) connection_.unregisterObject(entry.first);
    if (connection_.isConnected() && connection_.interface()) {
        if (wellKnown_) connection_.interface()->unregisterService(QString::fromLatin1(kWellKnownBusName));
        if (!instanceName_.isEmpty()) connection_.interface()->unregisterService(instanceName_);
    }
}

// paths_ owns the object, the connection just points to it. Whoever removes an entry must
// unregister the path first, as clientLeft does.
void BusServer::registerPath(const QString& path, std::unique_ptr<DispatchBusObject> object)
{
    connection_.registerVirtualObject(path, object.get());
    paths_[path] = std::move(object);
}

bool BusServer::start(QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!connection_.isConnected()) return fail(QStringLiteral("There is no session bus: %1").arg(connection_.lastError().message()));
    QDBusConnectionInterface* bus = connection_.interface();
    // The process id keeps the names of several running programs apart: process 4711 takes the
    // well-known name followed by ".instance4711". Without this name start() fails.
    instanceName_ = QStringLiteral("%1.instance%2").arg(QLatin1String(kWellKnownBusName)).arg(QCoreApplication::applicationPid());
    const auto own = bus->registerService(instanceName_, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!own.isValid() || own.value() != QDBusConnectionInterface::ServiceRegistered)
        return fail(QStringLiteral("The bus name %1 could not be taken.").arg(instanceName_));
    // The first running program answers the well-known name; later ones only their own.
    const auto first = bus->registerService(QString::fromLatin1(kWellKnownBusName), QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    // Not getting this name is no failure; the flag tells the destructor whether there is one to
    // give back.
    wellKnown_ = first.isValid() && first.value() == QDBusConnectionInterface::ServiceRegistered;

    auto app = std::make_unique<DispatchBusObject>(
        *this, [this] { return ComPtr<IDispatch>(objects_.application()); }, ApplicationObject::dispatchTable(),
        objects_.application()->busInterface(), eventsOf(EventSource::Application));
    app->extraMethods = [this](const QDBusMessage& m, const QDBusConnection& c) { return applicationExtras(m, c); };
    // Describes by hand what factoryMethods and applicationExtras answer outside the dispatch
    // table. A method added or changed there needs the same change here, or clients that
    // introspect the object will not see it.
    app->extraIntrospection = QStringLiteral(
        "    <method name=\"AdviseBeforeExit\"><arg name=\"callback\" type=\"o\" direction=\"in\"/>"
        "<arg name=\"cookie\" type=\"u\" direction=\"out\"/></method>\n"
        "    <method name=\"UnadviseBeforeExit\"><arg name=\"cookie\" type=\"u\" direction=\"in\"/></method>\n"
        "    <method name=\"NewLayerFromFile\"><arg name=\"path\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"layer\" type=\"o\" direction=\"out\"/></method>\n"
        "    <method name=\"NewEnvelope\"><arg name=\"xmin\" type=\"d\" direction=\"in\"/><arg name=\"ymin\" type=\"d\" direction=\"in\"/>"
        "<arg name=\"xmax\" type=\"d\" direction=\"in\"/><arg name=\"ymax\" type=\"d\" direction=\"in\"/>"
        "<arg name=\"envelope\" type=\"o\" direction=\"out\"/></method>\n");
    registerPath(QStringLiteral("/Application"), std::move(app));
    // The object is fetched through a function when it is needed, not stored: the path stays the
    // same while documents open and close, and gives nothing while none is open.
    registerPath(QStringLiteral("/Document"),
                 std::make_unique<DispatchBusObject>(
                     *this, [this] { return ComPtr<IDispatch>(objects_.documentObject()); }, CKvDoc::dispatchTable(),
                     QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Document"), eventsOf(EventSource::Document)));
    registerPath(QStringLiteral("/MapView"),
                 std::make_unique<DispatchBusObject>(
                     *this, [this] { return ComPtr<IDispatch>(objects_.mapViewObject()); }, CKvMap::dispatchTable(),
                     QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("MapView"), eventsOf(EventSource::MapView)));
    // The main window's parts, each the one object of its kind.
    for (const ComPtr<IDispatch>& fixed : objects_.fixedObjects()) {
        ComPtr<IBusExportable> exportable = kv::com::query<IBusExportable>(fixed.get());
        // The copy of fixed in the function keeps the object alive as long as its path is
        // registered.
        registerPath(exportable->busPath(), std::make_unique<DispatchBusObject>(
                                                *this, [fixed] { return fixed; }, exportable->busTable(),
                                                exportable->busInterface()));
    }
    // Hooked up after the paths are registered, because publish takes the interface names from
    // them.
    objects_.published = [this](const EventInfo& info, const std::vector<Variant>& args) { publish(info, args); };
    objects_.documentClosing = [this] { documentClosed(); };

    // Starts with no names to watch; noteClient adds a client at its first call.
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &BusServer::clientLeft);
    return true;
}

// The time limits the wait for a first client. With 30000, a program nobody calls emits
// lastClientGone after 30 seconds; once a client has come, the signal follows at once when the
// last one leaves.
void BusServer::endWhenUnused(int idleMs)
{
    endWhenUnused_ = true;
    idle_.start(idleMs);
}

// Stays in force until the server is destroyed, where a PromptScope answers prompts for the length
// of one scope.
void BusServer::answerPromptsForClients()
{
    answersPrompts_ = true;
    installPromptAnswers();
}

// The earlier responders are read in the initializer list, before the body replaces them. Nested
// scopes must end in reverse order, or an outdated set is put back.
BusServer::PromptScope::PromptScope(BusServer& server)
    : message_(kv::framework::UiSeam::messageResponder()), dialog_(kv::framework::UiSeam::dialogResponder()),
      file_(kv::framework::UiSeam::fileResponder())
{
    server.installPromptAnswers();
}

BusServer::PromptScope::~PromptScope()
{
    kv::framework::UiSeam::setMessageResponder(std::move(message_));
    kv::framework::UiSeam::setDialogResponder(std::move(dialog_));
    kv::framework::UiSeam::setFileResponder(std::move(file_));
}

void BusServer::installPromptAnswers()
{
    using namespace kv::framework;
    UiSeam::setMessageResponder([this](const MessageRequest& request) {
        prompts_.texts << (request.details.isEmpty() ? request.text : request.text + QLatin1Char('\n') + request.details);
        // As in the Windows message box flags, the low four bits are the button set and the next
        // four the icon. 0x14 splits into 4 (Yes and No) and 0x10 (error): severe, answered with
        // No. A warning with just OK, 0x30, is noted but not severe.
        const unsigned buttons = request.flags & 0xF;
        prompts_.severe = prompts_.severe || buttons != MB_OK || (request.flags & 0xF0) == MB_ICONERROR;
        // Never the answer that changes something: a question's Cancel (or No).
        if (buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL) return int(IDCANCEL);
        return int(buttons == MB_YESNO ? IDNO : IDOK);
    });
    UiSeam::setDialogResponder([this](QDialog& dialog) {
        // A progress window asks nothing: the work it shows goes on to its end.
        if (qobject_cast<QProgressDialog*>(&dialog)) return int(IDOK);
        prompts_.texts << QStringLiteral("The window \"%1\" would have asked for an answer; it was cancelled.").arg(dialog.windowTitle());
        prompts_.severe = true;
        return int(IDCANCEL);
    });
    UiSeam::setFileResponder([this](const FileDialogRequest& request) {
        prompts_.texts << QStringLiteral("The window \"%1\" would have asked for a file; it was cancelled.").arg(request.title);
        prompts_.severe = true;
        return FileDialogResult{};
    });
}

// keptBefore is notesKeptSoFar() read before the work began. The count, not the waiting notes,
// tells whether something was noted: 7 before and 9 after means two notes, even if the call's own
// report has already taken them.
void BusServer::takeNotesForCaller(uint64_t keptBefore)
{
    // A call that noted nothing leaves the notes waiting for the user (those
    // of an open the user made, not yet shown) where they are.
    if (kv::engine::notesKeptSoFar() == keptBefore) return;
    for (const std::string& note : kv::engine::takeNotesForUser()) prompts_.texts << QString::fromStdString(note);
    // Also a note the call showed in its own report (an opened document's)
    // means the data is not as the caller asked for it.
    prompts_.severe = true;
}

QString BusServer::exportObject(IDispatch* object)
{
    // A D-Bus object path cannot be empty, so the root path stands for no object; argumentObject
    // reads it back the same way.
    if (!object) return QStringLiteral("/");
    ComPtr<IBusExportable> exportable = kv::com::query<IBusExportable>(object);
    if (!exportable) return QStringLiteral("/");
    const QString base = exportable->busPath();
    if (!base.endsWith(QLatin1Char('/'))) return base;  // the one object of its kind, always there
    // An object may name the identity it stands for; otherwise its IUnknown is used, which COM
    // keeps the same for one object whatever interface it is reached by. Exporting the same thing
    // twice thus finds the path it already has.
    IUnknown* identity = exportable->busIdentity();
    ComPtr<IUnknown> self = kv::com::query<IUnknown>(object);
    if (!identity) identity = self.get();
    // The document mark is set here but not taken back: a result of a call on "/Maps/1" goes with
    // the document even if its own kind of path is not listed in belongsToDocument.
    auto own = [this](Held& held) {
        if (calleeOfDocument()) held.ofDocument = true;
        // A signal goes to every client: each may name its objects.
        if (caller_.isEmpty())
            held.owners.insert(clients_.begin(), clients_.end());
        else
            held.owners.insert(caller_);
    };
    // Known already: the path is reused and the present caller becomes one more owner.
    if (auto it = exported_.find(identity); it != exported_.end()) {
        own(held_[it->second]);
        return it->second;
    }
    // Numbers run per base and are not handed out again. The first two layers become "/Layers/1"
    // and "/Layers/2", and a path released by clientLeft does not come to mean another object
    // later.
    const QString path = base + QString::number(++nextNumber_[base]);
    Held& held = held_[path];
    held.object = ComPtr<IDispatch>(object);
    held.identity = identity;
    own(held);
    exported_[identity] = path;
    auto published = std::make_unique<DispatchBusObject>(
        *this,
        [this, path] {
            // Looked up by path at each use instead of holding the object, so that documentClosed
            // can let go of it while the path still answers.
            const auto it = held_.find(path);
            return it != held_.end() ? it->second.object : ComPtr<IDispatch>();
        },
        exportable->busTable(), exportable->busInterface());
    published->refusal = [this, path](const QDBusMessage& message) { return refusal(path, message); };
    registerPath(path, std::move(published));
    return path;
}

namespace {
// Objects that belong to the open document: its maps, their layers and
// frames and what hangs on them. Objects a client made (envelopes, symbols,
// label placers, commands) and the program's own parts outlive it.
bool belongsToDocument(const QString& path)
{
    // The closing slash matters: "/Maps/" covers "/Maps/2" but not a standing path such as
    // "/MapView".
    static const char* const kinds[] = {"/Maps/", "/Layers/", "/MapFrames/", "/LayerSnaps/",
                                        "/EditTaskControls/", "/TrackingLayers/", "/TableSources/"};
    for (const char* kind : kinds)
        if (path.startsWith(QLatin1String(kind))) return true;
    return false;
}
}  // namespace

// Standing paths such as "/Document" are not in held_, so results of calls on them do not inherit
// the mark; their own path has to show that they belong.
bool BusServer::calleeOfDocument() const
{
    const auto it = held_.find(callee_);
    return it != held_.end() && !it->second.gone && (it->second.ofDocument || belongsToDocument(callee_));
}

// The entries stay, marked gone and without their object, so that a later call gets a clear reason
// instead of an unknown path. clientLeft removes them with their last owner.
void BusServer::documentClosed()
{
    for (auto& [path, held] : held_) {
        if (held.gone || !(held.ofDocument || belongsToDocument(path))) continue;
        held.gone = true;
        held.object = nullptr;
        // The same map or layer shown again in the next document is another
        // object there: it gets a path of its own.
        if (auto it = exported_.find(held.identity); it != exported_.end() && it->second == path) exported_.erase(it);
    }
}

// An empty message means no objection. Ownership is tested before gone, so a client that was not
// handed the object hears just that. An empty caller_ stands for no client, and the ownership test
// is skipped.
QDBusMessage BusServer::refusal(const QString& path, const QDBusMessage& message) const
{
    const auto it = held_.find(path);
    if (it == held_.end()) return {};
    if (!caller_.isEmpty() && !it->second.owners.count(caller_))
        return message.createErrorReply(busErrorName(E_ACCESSDENIED),
                                        QStringLiteral("The object \"%1\" was not handed to this client.").arg(echoedText(path)));
    if (it->second.gone)
        return message.createErrorReply(QString::fromLatin1(kObjectGoneError),
                                        QStringLiteral("The object \"%1\" is gone: the document it belonged to was closed.").arg(echoedText(path)));
    return {};
}

ComPtr<IDispatch> BusServer::argumentObject(const QString& path) const
{
    if (path.isEmpty() || path == QLatin1String("/")) return {};
    auto refuse = [&](const char* why) -> ComPtr<IDispatch> {
        throw kv::com::ComError(E_INVALIDARG, IDispatch::iid, "The object path \"" + echoedText(path).toStdString() + "\" " + why);
    };
    // Must come before the search in paths_: a handed-out object is registered there as well, and
    // would be found without a look at its owners.
    if (auto it = held_.find(path); it != held_.end()) {
        // Objects handed to one client are not another's to use.
        if (!caller_.isEmpty() && !it->second.owners.count(caller_)) return refuse("was not handed to this client.");
        if (it->second.gone) return refuse("is gone: the document it belonged to was closed.");
        return it->second.object;
    }
    // A standing path can be without an object, as "/Document" is while no document is open.
    if (auto it = paths_.find(path); it != paths_.end()) {
        if (ComPtr<IDispatch> object = it->second->object()) return object;
        return refuse("names an object that is not there now.");
    }
    return refuse("names no object of this program.");
}

void BusServer::noteClient(const QString& uniqueName)
{
    if (uniqueName.isEmpty() || clients_.count(uniqueName)) return;
    clients_.insert(uniqueName);
    hadClient_ = true;
    idle_.stop();
    // Watched first, asked about second: in the other order, a client leaving between the two
    // steps would go unnoticed and its objects would stay.
    watcher_->addWatchedService(uniqueName);
    // A client that left before it was watched is gone already; its objects
    // go after the call that named it (its path may be the one answering).
    if (!connection_.interface()->isServiceRegistered(uniqueName).value())
        QMetaObject::invokeMethod(this, [this, uniqueName] { clientLeft(uniqueName); }, Qt::QueuedConnection);
}

void BusServer::clientLeft(const QString& uniqueName)
{
    // The watcher's signal and the queued call of noteClient may both report the same departure;
    // the second finds nothing to erase and ends here.
    if (!clients_.erase(uniqueName)) return;
    watcher_->removeWatchedService(uniqueName);
    auto [from, to] = exitSinks_.equal_range(uniqueName);
    for (auto it = from; it != to; ++it) objects_.application()->events().Unadvise(it->second);
    exitSinks_.erase(uniqueName);
    // What was published for this client alone goes with it: a removed layer
    // or map is not kept alive (with its files open) for a path nobody can
    // use; what other clients were handed stays theirs.
    for (auto it = held_.begin(); it != held_.end();) {
        it->second.owners.erase(uniqueName);
        if (!it->second.owners.empty()) {
            ++it;
            continue;
        }
        // Unregistered before paths_ destroys the object the connection points to. The entry in
        // held_ goes last, because its key is the path these steps use.
        connection_.unregisterObject(it->first);
        paths_.erase(it->first);
        // After a document was closed the same identity may have been exported anew. If "/Maps/1"
        // is released while the map now goes by "/Maps/4", the newer entry must stay.
        if (auto ex = exported_.find(it->second.identity); ex != exported_.end() && ex->second == it->first) exported_.erase(ex);
        it = held_.erase(it);
    }
    if (!clients_.empty()) return;
    if (endWhenUnused_ && hadClient_) Q_EMIT lastClientGone();
}

// True means an answer was sent, be it a result or an error. False means nothing was sent, also
// for a known name with the wrong number of arguments, and the caller must look further.
bool BusServer::factoryMethods(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QVariantList in = message.arguments();
    const QString member = message.member();
    ComPtr<IDispatch> made;
    try {
        if (member == QLatin1String("NewLayerFromFile") && in.size() == 1) {
            const QString path = checkedDataSetPath(in[0].toString());
            CKestrava3Doc* doc = objects_.document();
            CKestrava3View* view = doc ? doc->mapView() : nullptr;
            if (!view) throw kv::com::ComError(E_UNEXPECTED, IDispatch::iid, "There is no document to read data for: open one first.");
            QString reason;
            // Read before opening, so that takeNotesForCaller can tell this open's notes from
            // earlier ones.
            const uint64_t notes = kv::engine::notesKeptSoFar();
            ComPtr<IMapLayer> layer = view->openDataSource(path, &reason);
            // Data read only in part (a damaged table) is not handed out as
            // if whole: the caller hears what the user would have.
            takeNotesForCaller(notes);
            Prompts told = takePrompts();
            if (!layer) told.texts.prepend(reason);
            // A layer that did open is still refused when a severe prompt or a note came with it;
            // the texts become the error, parted by blank lines.
            if (!layer || told.severe)
                throw kv::com::ComError(E_FAIL, IDispatch::iid, told.texts.join(QStringLiteral("\n\n")).toStdString());
            made = faceOf(layer.get());
        } else if (member == QLatin1String("NewEnvelope") && in.size() == 4) {
            double v[4];
            for (int i = 0; i < 4; ++i) {
                // Integers are refused too, as nothing is converted. NaN has to be caught here:
                // its comparisons below are false, so it would pass as well ordered.
                if (in[i].typeId() != QMetaType::Double || !std::isfinite(in[i].toDouble()))
                    throw kv::com::ComError(E_INVALIDARG, IDispatch::iid, "An envelope takes four finite numbers.");
                v[i] = in[i].toDouble();
            }
            // Equal sides are allowed: 0, 0, 0, 10 gives an envelope without width, while 10, 0,
            // 0, 10 is refused because 10 lies above 0.
            if (v[0] > v[2] || v[1] > v[3])
                throw kv::com::ComError(E_INVALIDARG, IDispatch::iid, "An envelope's minimum lies above its maximum.");
            made = faceOf(kv::engine::makeEnvelope(v[0], v[1], v[2], v[3]).get());
        } else {
            return false;
        }
    } catch (const kv::com::ComError& e) {
        connection.send(
            message.createErrorReply(busErrorName(e.result()), QString::fromStdString(kv::com::messageWithEchoesCut(e.text()))));
        return true;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(exportObject(made.get())))));
    return true;
}

bool BusServer::applicationExtras(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (factoryMethods(message, connection)) return true;
    const QVariantList in = message.arguments();
    if (message.member() == QLatin1String("AdviseBeforeExit") && in.size() == 1) {
        // An argument that is not an object path, such as a plain string, gives an empty path here
        // and is refused with the root path.
        const QString path = in[0].value<QDBusObjectPath>().path();
        if (path.isEmpty() || path == QLatin1String("/")) {
            connection.send(message.createErrorReply(busErrorName(E_INVALIDARG), QStringLiteral("Name the callback object.")));
            return true;
        }
        uint32_t cookie = 0;
        // The callback is called at the sender's own bus name, so a client can register objects of
        // its own but not another client's.
        auto sink = busExitSink(connection_, message.service(), path);
        const HRESULT hr = objects_.application()->events().Advise(sink->identity(), &cookie);
        if (FAILED(hr)) {
            connection.send(message.createErrorReply(busErrorName(hr), QStringLiteral("The callback could not be registered.")));
            return true;
        }
        // Kept under the client's name, so that clientLeft can withdraw it when the client ends
        // without doing so.
        exitSinks_.emplace(message.service(), cookie);
        connection.send(message.createReply(QVariant(uint(cookie))));
        return true;
    }
    if (message.member() == QLatin1String("UnadviseBeforeExit") && in.size() == 1) {
        const uint32_t cookie = in[0].toUInt();
        // A client removes only its own callbacks.
        auto [from, to] = exitSinks_.equal_range(message.service());
        for (auto it = from; it != to; ++it) {
            if (it->second != cookie) continue;
            objects_.application()->events().Unadvise(cookie);
            // The erased iterator is not used again: the function returns from within the loop.
            exitSinks_.erase(it);
            connection.send(message.createReply());
            return true;
        }
        // A cookie that belongs to another client gets the same answer as one that does not exist.
        connection.send(message.createErrorReply(busErrorName(E_INVALIDARG), QStringLiteral("No such callback of this client.")));
        return true;
    }
    return false;
}

void BusServer::publish(const EventInfo& info, const std::vector<Variant>& args)
{
    // Without clients nothing is sent, so that no layer or map is kept for
    // a path nobody will ask about.
    if (clients_.empty()) return;
    // What a signal carries is every listening client's, whoever's call fired it.
    const CallerScope noCaller(*this, QString());
    const QString path = sourcePath(info.source);
    // Tested with count first, because paths_[path] alone would add an empty entry for a path that
    // is not registered.
    QDBusMessage signal = QDBusMessage::createSignal(path, paths_.count(path) ? paths_[path]->interfaceName() : QString(),
                                                     QString::fromLatin1(info.name));
    const QString sig = QLatin1String(info.signature);
    QVariantList out;
    // One letter of the signature describes one argument, and the shorter of the two ends the
    // loop.
    for (qsizetype i = 0; i < sig.size() && size_t(i) < args.size(); ++i) {
        const Variant& a = args[size_t(i)];
        switch (sig[i].toLatin1()) {
        case 'o': out << QVariant::fromValue(QDBusObjectPath(exportObject(a.isEmpty() ? nullptr : a.dispatchValue().get()))); break;
        // D-Bus type n has 16 bits, and the variant must hold a short to be sent as such. A value
        // outside that range does not survive: 70000 would arrive as 4464.
        case 'n': out << QVariant::fromValue(short(a.toInt32())); break;
        case 'i': out << QVariant(int(a.toInt32())); break;
        case 'b': out << QVariant(a.dereferenced().toBool()); break;
        default: out << QVariant(QString::fromStdString(a.toString())); break;
        }
    }
    // Too few arguments, say one for the signature "oi", leave out shorter than the signature, and
    // the signal is dropped rather than sent in a form clients do not expect.
    if (out.size() != sig.size()) return;
    signal.setArguments(out);
    connection_.send(signal);
}

}  // namespace kv::automation
