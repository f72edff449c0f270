/*
 * Pushes a handler onto GDAL's error handler stack in the constructors and pops it in the
 * destructor, so scopes must nest.
 */
#include "engine/geometry/GdalErrorScope.h"

namespace kv::engine {

GdalErrorScope::GdalErrorScope(LastError last)
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    if (last == LastError::Clear) CPLErrorReset();
}

GdalErrorScope::GdalErrorScope(CPLErrorHandler handler, void* userData) { CPLPushErrorHandlerEx(handler, userData); }

GdalErrorScope::~GdalErrorScope() { CPLPopErrorHandler(); }

}  // namespace kv::engine
