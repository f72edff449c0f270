#pragma once
// A layer that takes its time to draw nothing: it asks its tracker every half
// millisecond until released, stopped, or `checks` questions are over; when
// deaf it asks nothing until released, as a read no cancel reaches. It is its
// own draw copy (it holds nothing a drawing reads).
#include <QCoreApplication>
#include <QThread>

#include <atomic>

#include "engine/carto/IMapLayer.h"
#include "engine/display/IBackgroundDraw.h"
#include "platform/com/ComObject.h"

namespace kv::test {

class SlowLayer : public kv::com::ComObject<IMapLayer, IBackgroundDraw> {
public:
    explicit SlowLayer(int checks = -1) : checks_(checks) {}
    std::atomic<int> draws{0};
    std::atomic<int> stoppedEarly{0};
    std::atomic<bool> onWorker{false};
    std::atomic<bool> release{false};
    std::atomic<bool> deaf{false};
    std::atomic<bool> inside{false};  // drawing now

    void draw(int32_t phase, IDisplay*, ICancelTracker* tracker) override
    {
        if (!(phase & kDrawPhaseGeography)) return;
        // Which thread draws is known before the drawing is counted: a test
        // that waits for the count reads it at once.
        onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        ++draws;
        inside = true;
        for (int i = 0; !release && (checks_ < 0 || i < checks_); ++i) {
            if (!deaf && tracker && !tracker->continueDrawing()) {
                ++stoppedEarly;
                break;
            }
            QThread::usleep(500);
        }
        inside = false;
    }
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation*) override
    {
        return kv::com::ComPtr<IUnknown>(static_cast<IMapLayer*>(this));
    }
    std::string name() override { return "slow"; }
    void setName(const std::string&) override {}
    bool changed() override { return false; }
    void setChanged(bool) override {}
    std::string title() override { return "slow"; }
    void setTitle(const std::string&) override {}
    bool visible() override { return true; }
    void setVisible(bool) override {}
    double maximumScale() override { return 0; }
    void setMaximumScale(double) override {}
    double minimumScale() override { return 0; }
    void setMinimumScale(double) override {}
    kv::com::ComPtr<IUnknown> displayFilter() override { return {}; }
    void setDisplayFilter(IUnknown*) override {}

private:
    int checks_;
};

}  // namespace kv::test
