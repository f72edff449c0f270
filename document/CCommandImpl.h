#pragma once
// The program's own command objects: a base with caption, tooltip and message
// from string identifiers and the hook they were created on, and the two
// commands that step through the active frame's extent history.
#include <string>

#include "engine/control/ICommands.h"
#include "platform/com/ComObject.h"
#include "resources/ids/Ids.h"

class CZoomExtents;

class CCommandImpl : public kv::com::ComObject<IToolbarItem, IKvCommand> {
public:
    explicit CCommandImpl(int stringId);

    // IToolbarItem: the hook gets a reference; the one held before goes.
    void attach(IUnknown* hook) override;
    void detach() override;

    std::string caption() override { return caption_; }
    std::string tooltip() override { return tooltip_; }
    std::string message() override { return message_; }
    bool enabled() override { return true; }
    bool checked() override { return false; }
    int32_t bitmap() override { return bitmap_; }
    std::string name() override { return {}; }
    std::string category() override { return {}; }
    void onCreate(IUnknown* hook) override { attach(hook); }

    HRESULT GetTypeInfoCount(uint32_t* n) override;
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** out) override;
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override;
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override;

    IUnknown* hook() const { return hook_.get(); }

protected:
    int32_t bitmap_ = 0;
    std::string caption_, tooltip_, message_;
    kv::com::ComPtr<IUnknown> hook_;
};

// Previous Extent (ID_PREVIOUS_EXTENT).
class CMyCmdZoomPrev : public CCommandImpl {
public:
    CMyCmdZoomPrev() : CCommandImpl(kv::ids::ID_PREVIOUS_EXTENT) {}
    void setHistory(CZoomExtents* history) { history_ = history; }
    CZoomExtents* history() const { return history_; }
    void detach() override;
    bool enabled() override;
    void click(IUnknown* target) override;

private:
    CZoomExtents* history_ = nullptr;
};

// Next Extent (ID_NEXT_EXTENT).
class CMyCmdZoomNext : public CCommandImpl {
public:
    CMyCmdZoomNext() : CCommandImpl(kv::ids::ID_NEXT_EXTENT) {}
    void setHistory(CZoomExtents* history) { history_ = history; }
    CZoomExtents* history() const { return history_; }
    void detach() override;
    bool enabled() override;
    void click(IUnknown* target) override;

private:
    CZoomExtents* history_ = nullptr;
};
