// A shared library without the server entry points.
extern "C" __attribute__((visibility("default"))) int notAServer() { return 1; }
