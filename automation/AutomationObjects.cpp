/*
 * Owns the automation objects handed to clients and sends the program's events to their sinks. The
 * application object and the four fixed objects live as long as this one, while the document and
 * map view objects are made on demand and replaced when the program's document or view changes.
 * Events enter through fire or fireValues, which build arguments from the event's signature, and
 * end in fireArgs, which picks the sinks and then calls the published hook.
 */
#include "automation/AutomationObjects.h"

#include "app/CKestrava3App.h"
#include "automation/ObjectFaces.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::Variant;

AutomationObjects::AutomationObjects()
    : application_(kv::com::make<ApplicationObject>(this)),
      statusBar_(kv::com::make<CKvStatusBar>()),
      legend_(kv::com::make<CKvLegend>()),
      layout_(kv::com::make<CKvLayout>()),
      defaultGraphicsStyle_(kv::com::make<CKvDefaultGraphicsStyle>())
{
}

std::vector<ComPtr<IDispatch>> AutomationObjects::fixedObjects() const
{
    return {ComPtr<IDispatch>(statusBar_), ComPtr<IDispatch>(legend_), ComPtr<IDispatch>(layout_),
            ComPtr<IDispatch>(defaultGraphicsStyle_)};
}

AutomationObjects::~AutomationObjects()
{
    // Comes first because clients may hold the application object longer than this one lives, and
    // it has only a plain pointer back here; after this its members throw instead of following
    // that pointer.
    application_->detach();
    application_->events().clear();
    if (docObject_) docObject_->events().clear();
    if (viewObject_) viewObject_->events().clear();
}

AutomationObjects& AutomationObjects::program()
{
    // Made on the first call, so nothing is set up until automation is first used.
    static AutomationObjects objects;
    return objects;
}

CKestrava3Doc* AutomationObjects::document() const
{
    // A documentSource_, when set, decides alone: even a null from it is final and the running
    // application is not asked.
    if (documentSource_) return documentSource_();
    CKestrava3App* app = CKestrava3App::theApp();
    return app ? dynamic_cast<CKestrava3Doc*>(app->document()) : nullptr;
}

ComPtr<CKvDoc> AutomationObjects::documentObject()
{
    CKestrava3Doc* doc = document();
    if (!doc) return {};
    // The object is reused while the document is the same, so clients asking repeatedly share one
    // object and one set of sinks.
    if (!docObject_ || boundDoc_ != doc) {
        // Another document: the old object keeps its clients' references
        // but is no longer the document's and gets no events.
        if (docObject_) {
            docObject_->unbind();
            docObject_->events().clear();
        }
        docObject_ = kv::com::make<CKvDoc>(doc, application_.get());
        boundDoc_ = doc;
    }
    return docObject_;
}

ComPtr<CKvMap> AutomationObjects::mapViewObject()
{
    CKestrava3Doc* doc = document();
    CKestrava3View* view = doc ? doc->mapView() : nullptr;
    if (!view) return {};
    if (!viewObject_ || boundView_ != view) {
        // Sinks connected to the old view's object don't carry over; a client has to connect again
        // to the new one.
        if (viewObject_) viewObject_->events().clear();
        viewObject_ = kv::com::make<CKvMap>(view);
        boundView_ = view;
    }
    return viewObject_;
}

void AutomationObjects::fire(const char* name, IMap* map, IMapLayer* layer)
{
    const EventInfo* info = findEvent(name);
    if (!info) return;
    const std::string_view sig = info->signature;
    std::vector<Variant> args;
    if (sig == "o") {
        // The layer events name the layer; the others the map.
        const std::string_view n = name;
        // LayerAdd passes the layer, but LayersChanged2, with the same signature "o", passes the
        // map.
        args.emplace_back(n == "LayerAdd" || n == "LayerRemove" ? faceOf(layer) : faceOf(map));
    } else if (sig == "oo") {
        args.emplace_back(faceOf(map));
        args.emplace_back(faceOf(layer));
    } else if (!sig.empty()) {
        return;  // events with other arguments come through fireArgs
    }
    fireArgs(name, std::move(args));
}

void AutomationObjects::fireValues(const char* name, const std::vector<int>& values)
{
    const EventInfo* info = findEvent(name);
    if (!info) return;
    const std::string_view sig = info->signature;
    // A count that doesn't fit drops the event: MouseDown ("nnii") needs exactly four values, sent
    // as short, short, int, int.
    if (sig.size() != values.size()) return;
    std::vector<Variant> args;
    for (size_t i = 0; i < values.size(); ++i)
        args.push_back(sig[i] == 'n' ? Variant(short(values[i])) : Variant(int(values[i])));
    fireArgs(name, std::move(args));
}

void AutomationObjects::fireArgs(const char* name, std::vector<Variant> args)
{
    const EventInfo* info = findEvent(name);
    if (!info) return;
    switch (info->source) {
    case EventSource::Application:
        deliverEvent(application_->events(), info->id, args, info->result);
        break;
    case EventSource::Document:
        // Asking through documentObject() first swaps in the object of the current document, so
        // sinks of an earlier one are not called.
        if (ComPtr<CKvDoc> doc = documentObject()) deliverEvent(doc->events(), info->id, args, info->result);
        break;
    case EventSource::MapView:
        if (ComPtr<CKvMap> view = mapViewObject()) deliverEvent(view->events(), info->id, args, info->result);
        break;
    }
    // Called even when no sink is connected or there is no document or view. BeforeExit normally
    // bypasses this path, since fireBeforeExit needs the Cancel value back and calls the hook
    // itself.
    if (published) published(*info, args);
}

}  // namespace kv::automation
