#pragma once
// The automation server on the user's session bus: a name for this running
// program (org.kestrava.Kestrava3.instance<pid>) and the well-known name
// when no other instance holds it; the application at /Application, its
// document at /Document, the map view at /MapView, further objects (map
// frames, maps, layers) exported on demand; events as signals, BeforeExit
// as synchronous calls to the clients that registered a callback object.
// A program started for automation ends when its last client leaves the bus
// or when no client came within the idle time.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "automation/AutomationObjects.h"
#include "automation/DispatchBusObject.h"
#include "platform/framework/UiSeam.h"

class QDBusServiceWatcher;

namespace kv::automation {

inline constexpr const char* kWellKnownBusName = "org.kestrava.Kestrava3";
// The error of a call on an object whose document was closed.
inline constexpr const char* kObjectGoneError = "org.kestrava.Kestrava3.Error.ObjectGone";

class BusServer : public QObject {
    Q_OBJECT
public:
    BusServer(AutomationObjects& objects, QDBusConnection connection, QObject* parent = nullptr);
    ~BusServer() override;

    // Takes the names and registers the fixed objects; false (the reason in
    // *error) when the bus refused.
    bool start(QString* error = nullptr);
    // Ends the program (lastClientGone) once clients came and all left, or
    // when none came within idleMs.
    void endWhenUnused(int idleMs);
    // A run without a window has nobody to answer a message box or dialog:
    // each is answered at once (Cancel where offered, else No or OK) and its
    // text kept for the client whose call raised it.
    void answerPromptsForClients();
    // The same while a client's call runs in a program with its window: a
    // call never waits for a person. The answers given before come back at
    // the scope's end.
    class PromptScope {
    public:
        explicit PromptScope(BusServer& server);
        ~PromptScope();
        PromptScope(const PromptScope&) = delete;
        PromptScope& operator=(const PromptScope&) = delete;

    private:
        kv::framework::UiSeam::MessageResponder message_;
        kv::framework::UiSeam::DialogResponder dialog_;
        kv::framework::UiSeam::FileResponder file_;
    };
    // What the program would have asked or told during the call that runs
    // (emptied by the taking); severe when it was an error or a question.
    struct Prompts {
        QStringList texts;
        bool severe = false;
    };
    Prompts takePrompts() { return std::exchange(prompts_, Prompts{}); }
    // What opening data during the call left for the user (a damaged
    // table read in part, a save settled) joins what the call told, as an
    // error: the caller hears it with the call instead of in a window after
    // it. keptBefore: the engine's count of notes as the call began.
    void takeNotesForCaller(uint64_t keptBefore);
    // Hands back what was gathered for a call that another call interrupted.
    void restorePrompts(Prompts prompts) { prompts_ = std::move(prompts); }

    // A client's call being carried out. A call that waits for work on
    // another thread (a large file read, a document's data) lets the bus
    // deliver further calls meanwhile; those run inside it, so the ones that
    // would change something are refused while another call runs.
    class RunningCall {
    public:
        explicit RunningCall(BusServer& server) : server_(server) { ++server_.runningCalls_; }
        ~RunningCall() { --server_.runningCalls_; }
        RunningCall(const RunningCall&) = delete;
        RunningCall& operator=(const RunningCall&) = delete;

    private:
        BusServer& server_;
    };
    // How many calls are being carried out, the current one included.
    int runningCalls() const { return runningCalls_; }

    // The path of an object for the client whose call runs ("/" for none or
    // an object that cannot be published), exported on first request and
    // kept for that client (for every client when a signal carries it).
    QString exportObject(IDispatch* object);
    // The object behind a path the calling client handed in: none for "/";
    // a path this server did not publish for that client raises ComError
    // (E_INVALIDARG) saying so.
    kv::com::ComPtr<IDispatch> argumentObject(const QString& path) const;
    // A caller's unique name: watched until it leaves the bus.
    void noteClient(const QString& uniqueName);
    // The client whose call is handled now (empty outside calls); returns
    // the one before.
    QString swapCaller(QString uniqueName) { std::swap(caller_, uniqueName); return uniqueName; }
    // The path of the object whose call is handled now; returns the one before.
    QString swapCallee(QString path) { std::swap(callee_, path); return path; }
    // Whether an object path is published now (for any client).
    bool isPublished(const QString& path) const { return held_.count(path) != 0; }
    size_t clientCount() const { return clients_.size(); }
    bool ownsWellKnownName() const { return wellKnown_; }
    QDBusConnection& connection() { return connection_; }

    // Whose call runs (empty: none, as for signals) for the scope's life.
    class CallerScope {
    public:
        CallerScope(BusServer& server, QString caller) : server_(server), before_(server.swapCaller(std::move(caller))) {}
        ~CallerScope() { server_.swapCaller(before_); }
        CallerScope(const CallerScope&) = delete;
        CallerScope& operator=(const CallerScope&) = delete;

    private:
        BusServer& server_;
        QString before_;
    };

Q_SIGNALS:
    void lastClientGone();

private:
    void publish(const EventInfo& info, const std::vector<kv::com::Variant>& args);
    void installPromptAnswers();
    // The objects of the document that closes answer that they are gone
    // from now on; another document's objects get new paths.
    void documentClosed();
    // Whether the object whose call runs goes with the document.
    bool calleeOfDocument() const;
    // Who may call an object published on demand: the clients it was
    // handed to, while it is not gone.
    QDBusMessage refusal(const QString& path, const QDBusMessage& message) const;
    void clientLeft(const QString& uniqueName);
    bool applicationExtras(const QDBusMessage& message, const QDBusConnection& connection);
    // The objects clients make to hand back: a layer of a data file, an envelope.
    bool factoryMethods(const QDBusMessage& message, const QDBusConnection& connection);
    void registerPath(const QString& path, std::unique_ptr<DispatchBusObject> object);

    AutomationObjects& objects_;
    QDBusConnection connection_;
    QString instanceName_;
    bool wellKnown_ = false;
    std::map<QString, std::unique_ptr<DispatchBusObject>> paths_;
    // An object published on demand, and the clients it was handed to.
    struct Held {
        kv::com::ComPtr<IDispatch> object;
        IUnknown* identity = nullptr;
        std::set<QString> owners;
        // Let go with its document; the path answers that it is gone.
        bool gone = false;
        // Handed out by an object of the document (a frame's display, say):
        // it goes with the document as that object does.
        bool ofDocument = false;
    };
    // Exported objects by identity, and the objects behind their paths.
    std::map<IUnknown*, QString> exported_;
    std::map<QString, Held> held_;
    QString caller_;
    QString callee_;
    bool answersPrompts_ = false;
    int runningCalls_ = 0;
    Prompts prompts_;
    std::map<QString, int> nextNumber_;
    std::set<QString> clients_;
    bool hadClient_ = false;
    bool endWhenUnused_ = false;
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer idle_;
    // BeforeExit callbacks: cookie of the application's connection point by client.
    std::multimap<QString, uint32_t> exitSinks_;
};

}  // namespace kv::automation
