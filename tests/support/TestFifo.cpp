/*
 * Makes a named pipe and watches over it from a thread until the object is destroyed. The
 * destructor sets the flag, joins the thread and only then removes the pipe.
 */
#include "tests/support/TestFifo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::test {

TestFifo::TestFifo(std::string path) : path_(std::move(path))
{
    ::unlink(path_.c_str());
    if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make the pipe " << path_;
    watchdog_ = std::thread([this] {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(milliseconds(50));
            // Three seconds from construction, not from the reader's arrival; after that it tries
            // again about every 50 ms, so later readers are released too.
            if (steady_clock::now() - start < seconds(3)) continue;
            // Succeeds only while a reader has the pipe open (or is opening it).
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released_ = true;
                ::close(fd);
            }
        }
    });
}

TestFifo::~TestFifo()
{
    done_ = true;
    watchdog_.join();
    ::unlink(path_.c_str());
}

}  // namespace kv::test
