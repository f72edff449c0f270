#include "document/EventSink.h"

IUnknown* eventObjectArgument(DISPPARAMS* params)
{
    if (!params || params->cArgs < 1 || !params->rgvarg) return nullptr;
    // The last argument comes first; the events here carry one.
    return params->rgvarg[params->cArgs - 1].unknownValue().get();
}
