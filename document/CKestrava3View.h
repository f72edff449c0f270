#pragma once
// The map view: owns the document's map frames (one active, shown by the
// map display), follows the layers added to and removed from every map, and
// tells the open tool windows about it through the private messages.
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "document/CMapFrameData.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowTimers.h"

class CKestrava3Doc;

class CKestrava3View : public kv::framework::View {
    Q_OBJECT
public:
    enum : int { kLayerChangeTimer = 2031, kSelectionCountTimer = 142, kTimerDelayMs = 250 };

    explicit CKestrava3View(QWidget* parent = nullptr);
    ~CKestrava3View() override;

    CKestrava3Doc* document() const;

    // What the hosted map control shows: its current map and its display.
    kv::com::ComPtr<IMap> controlMap() const { return controlMap_; }
    void setControlMap(IMap* map);
    kv::com::ComPtr<IDisplay> controlDisplay() const { return controlDisplay_; }

    // Frame list.
    kv::com::ComPtr<IMap> GetActiveMap();
    kv::com::ComPtr<IMap> GetMapFrameMap(int index) const;
    // -99: the active frame (an invalid active index raises E_INVALIDARG).
    CMapFrameData* GetMapFrame(int index) const;
    int FindMapFrameIndex(IMap* map) const;
    static CMapFrameData* FindMapFrameById(CKestrava3View* view, int32_t id);
    bool IsActiveMap(IMap* map) const;
    int AddMapFrame(IMap* map, bool newFrame);
    int ActivateMapFrame(IMap* map, bool notify);
    int RemoveMapFrame(IMap* map);
    int MoveMapFrame(IMap* map, IMap* target);
    void ResetMapFrames(int keep);
    int SyncActiveFrame(int mode);
    void SyncFrameDeviceFrames();
    // Numbers the frames 1..n for one save (layout elements refer to them).
    void AssignMapIds();
    void SerializeMapFramesXml(XmlNode maps, bool loading);
    void ResetForNewDocument();
    int frameCount() const { return static_cast<int>(frames_.size()); }
    int activeIndex() const { return activeIndex_; }
    void setActiveIndex(int i) { activeIndex_ = i; }

    // Layer events and notifications.
    void BroadcastToWindows(unsigned message);
    void OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested);
    void OnLayerRemoved(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested);
    void OnLayerSelectionChanged(IMapLayer* layer);
    void OnTimer(int id);
    kv::framework::WindowTimers& timers() { return timers_; }

    bool movingLayers = false;
    // Receivers of 0x7EF and 0x7F3 (tool windows register themselves) and
    // the overview windows, which get every message of the family.
    std::vector<QPointer<QObject>> layerChangeWindows;
    std::vector<QPointer<QObject>> activeMapWindows;
    std::vector<QPointer<QObject>> overviewWindows;
    // Receivers of the selection count (Select By Features, Selection Options).
    std::vector<QPointer<QObject>> selectionWindows;

private:
    CMapFrameData* activeEntry() const;
    void bindControlMap();

    std::vector<std::unique_ptr<CMapFrameData>> frames_;
    int activeIndex_ = 0;
    CMapFrameData* activeFrame_ = nullptr;
    kv::com::ComPtr<IMap> controlMap_;
    kv::com::ComPtr<IDisplay> controlDisplay_;
    kv::framework::WindowTimers timers_;
    int32_t nextMapId_ = 1;
};
