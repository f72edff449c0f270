/*
 * Serves one fixed body over HTTP on the loopback address from a single background thread. The
 * constructor opens the listener and starts the thread, which takes connections one after another
 * and either answers each or, in silent mode, keeps it open without a reply. The request path is
 * not looked at, so every URL gets the same body.
 */
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>

namespace kv::test {

TestHttpServer::TestHttpServer(Mode mode, std::string body) : mode_(mode), body_(std::move(body))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname then reads it back for port_.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "the test server cannot listen";
        return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the listener is ready. After a failure above there is no thread, hence
    // the joinable check in the destructor.
    thread_ = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer()
{
    done_ = true;
    // Joined before the sockets are closed, because the thread uses listener_ and held_ without a
    // lock.
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

std::string TestHttpServer::place() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TestHttpServer::url(const std::string& path) const { return "http://" + place() + "/" + path; }

void TestHttpServer::run()
{
    while (!done_) {
        pollfd p{listener_, POLLIN, 0};
        // The short timeout lets the loop notice done_ when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        if (mode_ == Mode::Silent) {
            held_.push_back(fd);
            continue;
        }
        answer(fd);
        ::close(fd);
    }
}

void TestHttpServer::answer(int fd)
{
    // One request per connection: the head, read until its blank line.
    std::string request;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until && !done_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
    }
    const bool head = request.starts_with("HEAD ");
    // Both ends are inclusive, as in the Range header.
    size_t from = 0, to = body_.empty() ? 0 : body_.size() - 1;
    bool ranged = false;
    if (const size_t r = request.find("Range: bytes="); r != std::string::npos) {
        // 13 is the length of "Range: bytes=".
        const char* p = request.data() + r + 13;
        const char* end = request.data() + request.size();
        auto [afterFrom, e1] = std::from_chars(p, end, from);
        if (e1 == std::errc() && afterFrom < end && *afterFrom == '-') {
            size_t last = to;
            auto [afterTo, e2] = std::from_chars(afterFrom + 1, end, last);
            (void)afterTo;
            // The end is cut to the body: for 10 bytes, "4-99" sends bytes 4 to 9 and "4-" does
            // the same, as no number follows. A range without a start, or one starting past the
            // end, gets the whole body with status 200.
            if (e2 == std::errc()) to = std::min(last, to);
            ranged = from <= to && from < body_.size();
        }
    }
    const std::string part = ranged ? body_.substr(from, to - from + 1) : body_;
    std::string reply = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
    if (ranged)
        reply += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                 std::to_string(body_.size()) + "\r\n";
    reply += "Content-Length: " + std::to_string(part.size()) + "\r\n\r\n";
    // A HEAD reply still states the length the body would have.
    if (!head) reply += part;
    for (size_t sent = 0; sent < reply.size();) {
        // send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a client that
        // has left into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

}  // namespace kv::test
