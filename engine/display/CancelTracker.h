#pragma once
// The cancel tracker of drawings. cancel() may come from another thread or
// from a window event handled while polling.
#include <atomic>

#include <QElapsedTimer>

#include "engine/display/ICancelTracker.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class CancelTracker : public kv::com::ComObject<ICancelTracker> {
public:
    CancelTracker() { timer_.start(); }

    void setCancelOnClick(bool on) override { cancelOnClick_ = on; }
    void setProcessMessages(bool on) override { processMessages_ = on; }
    void setCheckTime(int32_t ms) override { checkTime_ = ms < 0 ? 0 : ms; }
    void reset() override;
    void cancel() override { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() override { return cancelled_.load(std::memory_order_relaxed); }
    bool continueDrawing() override;

    bool cancelOnClick() const { return cancelOnClick_; }
    // The cancel as a bare flag, for code that looks at one (a job's GEOS
    // interrupt, a sort); raising it cancels.
    std::atomic<bool>& flag() { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
    bool cancelOnClick_ = false;
    bool processMessages_ = true;
    int32_t checkTime_ = 500;
    QElapsedTimer timer_;
};

}  // namespace kv::engine
