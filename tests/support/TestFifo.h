#pragma once
// A named pipe for tests of readers that must refuse one. While it lives, a
// reader stuck on the pipe is let go after a few seconds (the writing end is
// opened and closed, so the reader sees an empty pipe), so a reader without
// the check fails its test instead of hanging the run.
#include <atomic>
#include <string>
#include <thread>

namespace kv::test {

class TestFifo {
public:
    explicit TestFifo(std::string path);
    ~TestFifo();
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;

    const std::string& path() const { return path_; }
    // True once a stuck reader had to be let go.
    bool releasedAReader() const { return released_; }

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread watchdog_;
};

}  // namespace kv::test
