#pragma once
// A web server on 127.0.0.1 for tests of what reads over the network. It
// counts the connections it accepts, and either answers every request with
// one body (HEAD and byte ranges too, so GDAL's network files read it) or
// never answers, holding each connection open until it ends.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {

class TestHttpServer {
public:
    enum class Mode { Answer,
                      Silent };
    explicit TestHttpServer(Mode mode, std::string body = {});
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>", the place the program names for it.
    std::string place() const;
    // "http://127.0.0.1:<port>/<path>".
    std::string url(const std::string& path) const;
    int connections() const { return connections_.load(); }

private:
    void run();
    void answer(int fd);

    Mode mode_;
    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> done_{false};
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace kv::test
