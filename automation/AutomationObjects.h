#pragma once
// The program's automation objects: the application object for the run,
// the document object of the open document and the map view object of its
// view, each made on first request and bound to its owner; and the firing of
// the program's events on them (with a copy to the bus when one listens).
#include <functional>
#include <vector>

#include <QPointer>

#include "automation/ApplicationObject.h"
#include "automation/AutomationEvents.h"
#include "automation/CKvDoc.h"
#include "automation/CKvDefaultGraphicsStyle.h"
#include "automation/CKvLayout.h"
#include "automation/CKvLegend.h"
#include "automation/CKvMap.h"
#include "automation/CKvStatusBar.h"
#include "engine/carto/IMap.h"

#include "document/CKestrava3Doc.h"

class CKestrava3View;

namespace kv::automation {

class AutomationObjects {
public:
    AutomationObjects();
    ~AutomationObjects();
    AutomationObjects(const AutomationObjects&) = delete;
    AutomationObjects& operator=(const AutomationObjects&) = delete;

    // The objects of the running program.
    static AutomationObjects& program();

    kv::com::ComPtr<ApplicationObject> application() const { return application_; }
    // The objects of the main window's parts, made with the application
    // object and kept while it lives.
    kv::com::ComPtr<CKvStatusBar> statusBarObject() const { return statusBar_; }
    kv::com::ComPtr<CKvLegend> legend() const { return legend_; }
    kv::com::ComPtr<CKvLayout> layout() const { return layout_; }
    kv::com::ComPtr<CKvDefaultGraphicsStyle> defaultGraphicsStyle() const { return defaultGraphicsStyle_; }
    // Those four as the bus publishes them at fixed paths.
    std::vector<kv::com::ComPtr<IDispatch>> fixedObjects() const;
    // The document the objects follow: by default the running application's.
    void setDocumentSource(std::function<CKestrava3Doc*()> source) { documentSource_ = std::move(source); }
    CKestrava3Doc* document() const;
    // The document's object and its view's, none without them.
    kv::com::ComPtr<CKvDoc> documentObject();
    kv::com::ComPtr<CKvMap> mapViewObject();

    // Fires an event by name with the map and layer the program passed;
    // unknown names are ignored.
    void fire(const char* name, IMap* map, IMapLayer* layer);
    void fireArgs(const char* name, std::vector<kv::com::Variant> args);
    // Fires an event whose arguments are numbers, each as the event types
    // it (16 or 32 bits); a count that does not match is not fired.
    void fireValues(const char* name, const std::vector<int>& values);
    // Every event fired, after its sinks had it (the bus sends signals).
    std::function<void(const EventInfo&, const std::vector<kv::com::Variant>&)> published;
    // The open document is reset or closed (the bus lets go of its objects).
    std::function<void()> documentClosing;

private:
    kv::com::ComPtr<ApplicationObject> application_;
    kv::com::ComPtr<CKvStatusBar> statusBar_;
    kv::com::ComPtr<CKvLegend> legend_;
    kv::com::ComPtr<CKvLayout> layout_;
    kv::com::ComPtr<CKvDefaultGraphicsStyle> defaultGraphicsStyle_;
    std::function<CKestrava3Doc*()> documentSource_;
    QPointer<CKestrava3Doc> boundDoc_;
    kv::com::ComPtr<CKvDoc> docObject_;
    QPointer<CKestrava3View> boundView_;
    kv::com::ComPtr<CKvMap> viewObject_;
};

}  // namespace kv::automation
