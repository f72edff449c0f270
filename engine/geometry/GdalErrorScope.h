#pragma once
// A scope in which GDAL's messages on this thread go to one handler and
// nowhere else (by default GDAL's quiet one, which drops them); the handler
// below it comes back when the scope ends, also when an exception leaves it.
// Every GDAL handler the program installs for a while goes through this type,
// so that none is ever left behind on the thread's handler stack.
#include <cpl_error.h>

namespace kv::engine {

class GdalErrorScope {
public:
    // Whether GDAL's last error from before the scope still answers
    // CPLGetLastErrorMsg inside it, or is cleared so that only a message of
    // the calls made in the scope is found there.
    enum class LastError { Keep, Clear };

    // Quiet: the messages are dropped.
    explicit GdalErrorScope(LastError last = LastError::Keep);
    // The messages go to handler, which finds userData through
    // CPLGetErrorHandlerUserData.
    GdalErrorScope(CPLErrorHandler handler, void* userData);
    ~GdalErrorScope();
    GdalErrorScope(const GdalErrorScope&) = delete;
    GdalErrorScope& operator=(const GdalErrorScope&) = delete;
};

}  // namespace kv::engine
