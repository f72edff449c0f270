/*
 * Runs a callback into an extension inside a catch-all, logs whatever it throws as a warning and
 * turns the outcome into a plain true or false.
 */
#include "app/ExtensionCalls.h"

#include <QDebug>

#include "platform/com/ComError.h"

namespace kv::app {

bool CallExtension(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "An extension failed:" << QString::fromStdString(kv::com::errorText(e))
                             << QString::fromStdString(kv::com::errorDetails(e));
    } catch (...) {
        qWarning().noquote() << "An extension failed with an unknown error.";
    }
    return false;
}

}  // namespace kv::app
