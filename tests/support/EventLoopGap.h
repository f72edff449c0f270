#pragma once
// How long the event loop of this thread went unserved: a 1 ms timer runs
// while the object lives, and the longest time between its firings is kept
// (the longest a click or a repaint would have waited).
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace kv::test {

class EventLoopGap {
public:
    EventLoopGap()
    {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] { served(); });
        tick_.start();
    }
    // The longest gap so far, in milliseconds, up to now.
    double longestMs()
    {
        served();
        return double(longest_) / 1e6;
    }

private:
    void served()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace kv::test
