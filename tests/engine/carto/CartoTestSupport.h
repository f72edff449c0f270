#pragma once
// Small helpers of the map tests: registered classes, a map drawn into an
// image, symbols by colour.
#include <QImage>
#include <functional>
#include <utility>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/ScreenDisplay.h"
#include "platform/com/Dispatch.h"

namespace kv::test {

// A dispatch sink recording (dispid, argument) pairs.
template <class Events>
class EventLog : public kv::com::ComObject<Events> {
public:
    std::vector<std::pair<DISPID, IUnknown*>> calls;

    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* p, kv::com::Variant*, EXCEPINFO*,
                   uint32_t*) override
    {
        IUnknown* arg = nullptr;
        if (p && p->cArgs == 1) arg = p->rgvarg[0].unknownValue().get();
        calls.emplace_back(id, arg);
        if (onCall) onCall(id);
        return S_OK;
    }
    std::function<void(DISPID)> onCall;
};

void registerClassesOnce();

// Draws the map onto a w x h picture of the extent (white background).
// (display: the screen display to draw with, a new one when none)
QImage drawMap(IMap* map, int w, int h, const WKSEnvelope& extent, ICancelTracker* tracker = nullptr,
               IDisplayTransformation** usedTransformation = nullptr, kv::engine::ScreenDisplay* display = nullptr);

kv::com::ComPtr<ISymbol> fillSymbol(uint32_t colorref, bool outline = false);
kv::com::ComPtr<ISymbol> squareMarker(uint32_t colorref, double size);
kv::com::ComPtr<kv::engine::FeatureLayer> featureLayer(const std::string& file, ISymbol* symbol = nullptr);

// A tracker that answers true a given number of times, then false; it counts
// the questions.
class CountingTracker : public kv::com::ComObject<ICancelTracker> {
public:
    explicit CountingTracker(int allowed) : allowed_(allowed) {}
    int asked = 0;
    void setCancelOnClick(bool) override {}
    void setProcessMessages(bool) override {}
    void setCheckTime(int32_t) override {}
    void reset() override { asked = 0; }
    void cancel() override { allowed_ = 0; }
    bool cancelled() override { return asked > allowed_; }
    bool continueDrawing() override { return ++asked <= allowed_; }

private:
    int allowed_;
};

// The whole world in degrees, the extent most map tests draw.
inline const WKSEnvelope kWorld{-180, -90, 180, 90};

// Device position of a map point in a picture drawn by drawMap.
QPoint devicePoint(int w, int h, const WKSEnvelope& extent, double x, double y);

}  // namespace kv::test
