// kvregsvr: registers (or, with -u, unregisters) the classes of an in-process
// server library for the current user by calling its DllRegisterServer
// (DllUnregisterServer). The library is named by its path; it is loaded by
// its absolute path, which is what its registration records.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/com/ComError.h"
#include "platform/com/InprocServer.h"

// The library stays loaded until the tool ends: its own static data goes with
// the process rather than being unmapped while still referred to.
std::shared_ptr<kv::com::InprocServer>* keptServer = nullptr;

int main(int argc, char** argv)
{
    bool unregister = false;
    std::string library;
    int libraries = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-u" || arg == "/u") {
            unregister = true;
        } else {
            library = arg;
            ++libraries;
        }
    }
    if (libraries != 1) {
        std::fprintf(stderr, "usage: kvregsvr [-u] <server library>\n");
        return 2;
    }
    std::error_code ec;
    const std::string path = std::filesystem::absolute(library, ec).lexically_normal().string();
    try {
        auto server = kv::com::InprocServer::load(path);
        keptServer = new std::shared_ptr<kv::com::InprocServer>(server);
        const HRESULT hr = unregister ? server->unregisterServer() : server->registerServer();
        if (FAILED(hr)) {
            std::fprintf(stderr, "kvregsvr: %s of \"%s\" failed: %s\n", unregister ? "DllUnregisterServer" : "DllRegisterServer",
                         path.c_str(), kv::com::describeResult(hr).c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvregsvr: %s\n", kv::com::errorText(e).c_str());
        return 1;
    }
    std::printf("%s \"%s\"\n", unregister ? "Unregistered" : "Registered", path.c_str());
    return 0;
}
